// Automatic casts: the tick's automatic-cast step, the moment a unit may cast on its own, its
// candidate spells and their targets; support casting under the players' autocast settings; the
// automatic-healing policies; and the two byte-form sections of settings and policies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/perception.h"
#include "sim/spells.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct ComputerSupport;

// The observers one target search asks about sight, built at its first sight test.
struct AutoSightCache {
  std::optional<ObserverSet> set;
};

// Whether the unit is free to cast on its own now.
bool autoCastMoment(const World& w, std::size_t unit);
// The unit's automatic cast or, failing one, its support cast.
Status autoCast(World& w, std::size_t unit);
// The spells the unit tries, in order: at most its automatic spell and a heal.
std::vector<SpellRule> autoCastOrder(const World& w, std::size_t unit);
// The best target for the row within the unit's range of it.
Result<std::optional<EntityID>> autoCastTarget(const World& w, std::size_t unit,
                                               const SpellRule& row);
// Whether a buff at that power would improve what the target already carries.
bool autoCastImproves(const World& w, std::size_t target, std::int32_t power, const SpellRule& row);
// A computer caster of a game that heals only its own side refuses the target.
bool computerHealRefuses(const World& w, const Entity& caster, const Entity& target);
// Whether the caster's side sees the target for an automatic choice.
bool autoChoiceSees(const World& w, std::size_t caster, std::size_t target, AutoSightCache& cache);

// The combat tests of automatic and support casts.
bool inCombat(const World& w, std::size_t unit);
bool engaged(const World& w, std::size_t unit);
bool victimInReach(const World& w, std::size_t unit);
bool hostileInReach(const World& w, std::size_t unit);
Result<bool> supportAllowed(const World& w, std::size_t unit);

// Autocast settings: bits 0..2 the target classes (own, allied, neutral), bits 3..5 the level.
std::uint8_t autoCastLevel(std::uint8_t setting);
std::uint8_t autoCastTargets(std::uint8_t setting);
std::uint8_t autoCastLevelNumber(std::uint8_t setting);
std::uint8_t autoCastWithLevel(std::uint8_t setting, std::uint8_t level);
// The slot's setting: the stored one when it has a level, else the game's default.
std::uint8_t AutoCast(const World& w, std::uint32_t slot);
bool AutoCastStored(const World& w, std::uint32_t slot);
// Stores the slot's setting; false, the world unchanged, when refused.
bool SetAutoCast(World& w, std::uint32_t slot, std::int32_t setting);
// The level bits of the spell's arm.
std::uint8_t AutoCastLevelOfSpell(const World& w, std::uint16_t spell);

// Support casting.
Status supportCast(World& w, std::size_t unit);
Result<bool> autoCastAt(World& w, std::size_t caster, std::size_t target, std::uint16_t arm,
                        bool no_recast);
// The row the caster would cast of the arm at the target, when it would.
std::optional<SpellRule> autoCastAdmits(const World& w, std::size_t caster, std::size_t target,
                                        std::uint16_t arm);
std::vector<std::size_t> autoCastCandidates(const World& w, std::size_t caster,
                                            std::uint8_t setting, bool include_hostiles);
bool autoCastNeutral(const World& w, const Entity& a, const Entity& b);
std::vector<std::size_t> areaListOrder(const World& w, std::size_t caster,
                                       std::vector<std::size_t> candidates, std::int32_t range,
                                       bool ground_slot_only);
Status supportDraw(World& w, std::size_t caster, const std::vector<std::size_t>& candidates,
                   const ComputerSupport& policy);

// Automatic healing.
std::pair<std::uint32_t, bool> AutoHealing(const World& w, std::uint32_t slot);
bool ImportAutoHealing(World& w, std::uint32_t slot, std::uint32_t percent);
bool globalHealAllowed(const World& w, std::size_t unit);
// The restorative spell an automatic cast would heal with, and whether it may.
std::pair<SpellRule, bool> unarmedHeal(const World& w, std::size_t unit);
// The known restorative spell of lowest identity the book casts; none when there is none.
std::optional<SpellRule> knownRestorative(const World& w, std::size_t unit);
bool affordsAutoHeal(const Entity& unit, const SpellRule& row);
void inheritAutoHealing(World& w, std::size_t unit);

// Byte-form sections 121 (settings) and 96 (healing policies).
Result<std::vector<std::uint8_t>> appendAutoCastSettings(const World& w,
                                                         std::vector<std::uint8_t> form);
Status unmarshalAutoCastSettings(World& w, std::span<const std::uint8_t> form, bool proven);
Result<std::vector<std::uint8_t>> appendAutoHealing(const World& w, std::vector<std::uint8_t> form);
Status unmarshalAutoHealing(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
