// Action clocks: the tick at which a unit's current action ends, which regeneration reads to
// tell a resting unit from a busy one; and the footer of the core byte form that carries them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bytesio/bytesio.h"
#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;

// The spell moments that may stamp a clock.
enum class SpellMoment : std::uint8_t {
  BookCharged = 0,
  ScrollTurned = 1,
  BookPaymentAdmitted = 2,
  ScrollCharged = 3,
};

struct ActionClockRecord {
  EntityID id = 0;
  std::uint32_t end = 0;
  bool operator==(const ActionClockRecord&) const = default;
};

// Whether play may set a clock on the unit: only units that regenerate carry one.
bool regenerates(const Entity& e);

// Stamps the clock of unit `index` for a spell moment by the profile's cast-stamp rule.
void startSpellAction(World& w, std::size_t index, std::uint8_t moment);
// Gives every living unit without a clock an estimated one.
void initializeActionClocks(World& w);

// Appends the footer: a record for every unit with a known clock, then the record bytes' span.
void appendActionClocks(const World& w, bytesio::Writer& out);

struct SplitClocks {
  bytesio::ByteSpan rest;
  std::vector<ActionClockRecord> records;
};
// Peels the footer off the end of the core form's remaining bytes.
Result<SplitClocks> splitActionClocks(bytesio::ByteSpan form);
// Sets the clocks of the decoded units.
Status applyActionClocks(std::span<Entity> units, std::span<const ActionClockRecord> records);

}  // namespace vellmark::sim
