// Skills: experience in six slots, trained levels that rise with it, and the effective levels
// that add what worn items give.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::rules {
class Rules;
}

namespace vellmark::sim {

struct World;
struct Entity;
struct SkillAwardProfile;

// The experience a unit earns from an amount: the second game's integer rule (row 0) and the
// first game's rule in binary64 (row 1).
std::int64_t mindGain(std::uint8_t row, std::int64_t amount, std::int32_t mind);
std::int64_t binaryMindGain(std::int64_t amount, std::int32_t mind);

// Whether `xp` experience raises a skill of level `level`, by the profile's raise rule.
bool skillRaises(const World& w, std::int64_t xp, std::int32_t level);

// The level held with `xp` experience under the profile's raise rule.
std::int32_t heldLevel(const World& w, std::int32_t xp);
// The same for game `game` (1 the second, any other the first) under `rules`.
std::int32_t HeldSkillLevel(std::uint8_t game, const rules::Rules& rules, std::int32_t xp);

// Sets a unit's six skill levels and refreshes its spell book; false, with the world unchanged,
// for an absent unit, one with a game-form record, or a book that cannot be refreshed.
bool SetSkillLevels(World& w, EntityID id, const std::array<std::int32_t, 6>& levels);
// Raises a native unit's skills 1 to 5 to the given levels (never lowering one, never past the
// rules' ceiling); a rise of its weapon skill lifts its hit and damage bases with it.
bool RepairNativeSkillLevels(World& w, EntityID id, const std::array<std::int32_t, 6>& levels);

// The bonus of the unit's worn items to skill slot `slot`.
std::int32_t wornSkillBonus(const World& w, std::size_t unit, std::int32_t slot);
// The trained levels: the kept ones, else `Skill` less the bonuses (slots 1 to 5 at least 0).
std::array<std::int32_t, 6> TrainedSkills(const Entity& e,
                                          const std::array<std::int32_t, 6>& bonus);
Result<std::int32_t> trainedSkill(const World& w, std::size_t unit, std::int32_t slot);
void writeTrainedSkill(World& w, std::size_t unit, std::int32_t slot, std::int32_t level);
// Whether the unit's kept training no longer gives its effective skills.
bool NativeTrainingNeedsProducer(const World& w, std::size_t unit);

// Awards experience in school `school` to the unit for a blow on, or the death of, `victim`;
// true when a level rose (at most one per award).
Result<bool> awardSkill(World& w, std::size_t unit, std::int32_t school, std::int64_t amount,
                        std::optional<std::size_t> victim);

}  // namespace vellmark::sim
