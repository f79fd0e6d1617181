// The carried resume state of the core byte form: the game's own state a world rebuilt from a
// game save keeps and the simulation does not model (the session record's raw head and middle,
// game-form cell records, spell effects in tree form, projectiles, monster diaries).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"
#include "sim/diary.h"
#include "sim/effects.h"

namespace vellmark::sim {

struct World;

struct CarriedResumeSection {
  std::array<std::uint8_t, 48> head{};
  std::array<std::uint8_t, 400> mid{};
  std::vector<SavedCellRecord> cellRecords;
  std::vector<SavedSpellEffect> spellEffects;
  SavedProjectiles projectiles;
  std::vector<SavedDiary> diaries;
};

// What the writer checks before the block is written.
std::optional<Error> carriedResumeStateFault(const World& w);
std::optional<Error> savedCellRecordOrderFault(const std::vector<SavedCellRecord>& records);
// Appends the block: its payload (none when everything is empty) and the payload's length.
std::vector<std::uint8_t> appendCarriedResumeState(const World& w, std::vector<std::uint8_t> form);
struct SplitResume {
  std::span<const std::uint8_t> rest;
  CarriedResumeSection section;
};
Result<SplitResume> splitCarriedResumeState(std::span<const std::uint8_t> form);
// Stores a decoded block in a decoded world, folding the diaries by the world's knowledge.
void applyCarriedResumeState(World& w, CarriedResumeSection section);

}  // namespace vellmark::sim
