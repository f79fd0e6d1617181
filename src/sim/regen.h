// Regeneration of health and mana in hundredths of a point carried from pass to pass, in the
// native form (whole amounts at fixed ticks) or the smooth form (the same amounts spread over
// every tick), and the second game's slow loss of health by dying bodies.
#pragma once

#include <cstdint>
#include <functional>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct World;

// One value's new whole points and carried hundredths.
struct Regenerated {
  std::int32_t value = 0;
  std::uint8_t hundredths = 0;
  friend bool operator==(const Regenerated&, const Regenerated&) = default;
};

// One regeneration step of a value (scale 1 for mana, 2 for health). A span of 0 applies the
// whole amount; otherwise `phase` (0..span-1) takes its share, the shares adding up to the
// whole by the last phase.
Regenerated regenerate(std::int32_t value, std::int32_t maximum, std::int32_t period,
                       std::uint8_t hundredths, std::int32_t scale, std::int32_t regeneration,
                       std::int32_t multiplier, std::int32_t phase, std::int32_t span);
// The same computation in 128-bit arithmetic, which holds every product of 32-bit inputs.
Regenerated regenerateWide(std::int32_t value, std::int32_t maximum, std::int32_t period,
                           std::uint8_t hundredths, std::int32_t scale, std::int32_t regeneration,
                           std::int32_t multiplier, std::int32_t phase, std::int32_t span);

// A unit's health phase, span and whether its health regenerates now.
struct HealthTurn {
  std::int32_t phase = 0;
  std::int32_t span = 0;
  bool due = false;
};
using HealthChooser = std::function<HealthTurn(const Entity&)>;

// One regeneration step of every unit on the map. Refused, before anything changes, while a
// unit regenerates by the game's own current record, which is not available yet.
Status regenerateEach(World& w, std::int32_t mana_phase, std::int32_t mana_span,
                      const HealthChooser& health);
// One tick's regeneration at the world's tick (second game), body loss included.
Status regenPass(World& w);
// Dying bodies on the map lose one health.
void regenBodyLoss(World& w);
// The first game's regeneration at phase 12 of the session clock: mana at every call, health
// when the full cycle count is a multiple of 4.
Status regenerateSessionPhase(World& w, std::uint32_t full_cycles);
// The first game's smooth step, every session tick.
Status regenerateActorsSmooth(World& w, std::uint32_t sub_tick, std::uint32_t full_cycles);

}  // namespace vellmark::sim
