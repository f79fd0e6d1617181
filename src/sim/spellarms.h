// What the casting code asks of a spell's arm row: the arm of a spell, the second game's arm
// assignment, arm-based target tests, captions and the landing magnitude of sight effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/spells.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SpellCharacteristics;

// The arm of the first rule with that ID (its Arm, or its ID when Arm is 0); the id itself
// when no rule has it.
std::uint16_t SpellArmOf(const World& w, std::uint32_t spell);
// The second game's arms by spell id; 0xFFFF outside 1..29.
void AssignSecondGameArms(std::vector<SpellRule>& spells);
// Whether the unit carries an attached effect of the arm.
bool HasEffectArm(const World& w, EntityID unit, std::uint16_t arm);
// Whether the spell acts on dead bodies.
bool spellIDTakesBody(const World& w, std::int64_t spell);
// Whether an automatic, support or creature cast of the arm may aim at the unit.
bool autoCastArmAdmits(const World& w, std::uint16_t arm, const Entity& target);
// The figure shown with a spell: (caption kind, value); kind 0 shows none.
std::pair<std::uint8_t, std::int32_t> SpellCaptionOf(const SpellRule& rule,
                                                     const SpellCharacteristics& c);
// The magnitude a sight effect lands with on the unit.
std::int32_t landingMagnitude(const World& w, std::size_t unit, std::uint8_t kind,
                              std::int32_t magnitude, const SpellRule& rule);
std::int32_t sourceSightCut(const World& w, std::size_t unit, std::uint8_t kind,
                            std::int32_t magnitude, const SpellRule& rule);
// Lands a one-time change; true when it applied, or when the unit has no game-form record.
Result<bool> landEffectDelta(World& w, std::size_t unit, std::uint8_t kind, std::int32_t magnitude,
                             const SpellRule& rule);
// Whether the spell's effect row is blank: a second-game blank-curse arm with no effect kind.
bool blankEffectRowOf(bool arm_rows, const std::vector<SpellRule>& spells, std::uint16_t spell);
bool blankEffectRow(const World& w, std::uint16_t spell);

}  // namespace vellmark::sim
