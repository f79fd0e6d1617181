// The announcer of scripted event messages: a map's script raises an event message by setting
// a latch, and the announcer, sampled after every tick, tells which messages are due.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "mapload/script.h"
#include "sim/world.h"

namespace vellmark::game {

struct Announcer {
  std::map<std::int32_t, std::vector<std::int32_t>> events;  // by latch, in raise order
  std::vector<std::int32_t> order;                           // latches by first raise
  std::map<std::int32_t, bool> prev;       // each latch's value at the last sample
  std::map<std::int32_t, bool> repeating;  // latches of triggers that fire more than once

  // The event messages due after the tick just stepped, in latch order.
  std::vector<std::int32_t> Sample(const sim::World& w);
};

// The announcer of a mission's script raises; latches already set now do not announce.
Announcer NewAnnouncer(const sim::World& w, std::span<const mapload::ScriptRaise> raises);

}  // namespace vellmark::game
