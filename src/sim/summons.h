// Summons: the summoned unit's key to its summoner, the placement of summoned and raised units,
// the identities that let a cast find its units again after a summon, and the summon cap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "sim/actors.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct SpellRule;
struct SpellCreature;

// Replaces the world's spell creatures with copies of the list.
void DeclareSpellCreatures(World& w, std::span<const SpellCreature> creatures);
// Copies of the world's spell creatures.
std::vector<SpellCreature> SpellCreatures(const World& w);
// The name of the creature a summon calls: its kind (0 to 2) at the level the astral skill gives.
std::string summonName(std::int32_t kind, std::int32_t astral);
// The first spell creature of the name; none when the world declares none of it.
const SpellCreature* spellCreatureNamed(const World& w, std::string_view name);
// Answers a summon landing: true when a creature was made.
Result<bool> castSummon(World& w, std::size_t caster);
// The placement chooser around (cx, cy) with spread `spread`.
CellChooser secondPlacement(std::int32_t cx, std::int32_t cy, std::int32_t spread);
// The caster's and target's identities when the rule summons (0xFFFFFFFF for an invalid index).
std::optional<std::array<EntityID, 2>> summonIDs(const World& w, std::int64_t caster,
                                                 std::int64_t target, const SpellRule& rule);
// The indices of noted identities (-1 for a unit gone); the given indices when none were noted.
std::array<std::int64_t, 2> summonIndices(const World& w,
                                          const std::optional<std::array<EntityID, 2>>& ids,
                                          std::int64_t caster, std::int64_t target);

// The summon-key section of the byte form: each summoned unit's position and key.
Result<std::vector<std::uint8_t>> appendSummonKeys(const World& w, std::vector<std::uint8_t> form);
Status unmarshalSummonKeys(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
