// Spell casting as the tick and the clocks use it: book and scroll casts, automatic casts,
// manual casts, cast recovery and the building casters.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Command;
struct CastObservation;
struct BookCast;
struct ScrollCast;
struct SpellRule;

using UnitSet = std::set<EntityID>;

// The caster's book cast (bookCasts is sorted by caster), or none.
const BookCast* bookCastOf(const World& w, EntityID caster);
// The caster's scroll cast when it is not queued, or none.
const ScrollCast* unqueuedScrollOf(const World& w, EntityID caster);

UnitSet manualActionInterruptions(const World& w, const std::vector<Command>& commands);
Result<UnitSet> stepBookCasts(World& w, CastObservation* observer, const UnitSet& interrupted);
Result<UnitSet> stepScrollCasts(World& w, CastObservation* observer, const UnitSet& interrupted);
Status stepAutoCasts(World& w, const UnitSet& skip);
// Every alive unit outside `cast` loses one tick of cast wait.
void ageCastRecovery(World& w, const UnitSet& cast);
Status drainControlSpirit(World& w);
// Queues a raise on the struck unit's cell for a weapon carrying the control-spirit arm; true
// when queued.
Result<bool> queueControlSpirit(World& w, std::size_t caster, std::size_t hint);
// Lands a weapon spell of the holder on the victim at `power`; true when it landed.
Result<bool> weaponSpellApply(World& w, std::size_t holder, std::size_t victim, std::int32_t power,
                              CastObservation* observer, const SpellRule& rule);
Status presentAdmittedCasts(World& w, CastObservation* observer);
Status buildingCasterAct(World& w, std::size_t caster);
Status summonCapPass(World& w);
// Manual casts and scrolls of the commands; true when the cast started.
Result<bool> beginManualCast(World& w, std::size_t index, const Command& c);
Result<bool> beginScroll(World& w, std::size_t index, const Command& c);
// True when the unit reads no scroll or its scroll was cancelled.
Result<bool> cancelScroll(World& w, std::size_t index);
Status dropCastApproach(World& w, std::size_t index);
Status readBook(World& w, std::size_t index, std::int32_t stack);

// What the attack cycle asks of spells.
// The spell the unit strikes with now, when it strikes with one.
Result<std::optional<SpellRule>> weaponSpell(const World& w, std::size_t unit);
// The unit's range of attack in cells: its automatic spell's when it can cast it, else its reach.
Result<std::int32_t> attackRange(const World& w, std::size_t unit);
// The strike of a weapon-spell cycle.
Status releaseWeaponSpell(World& w, std::size_t unit, std::size_t victim, CastObservation* observer,
                          const SpellRule& rule);
// Another victim within `reach` for the weapon spell, when there is one.
Result<std::optional<EntityID>> autoCastTargetWithin(const World& w, std::size_t unit,
                                                     std::int32_t reach, std::int32_t level,
                                                     const SpellRule& rule);
// The effect a weapon carries onto its victim after a blow; `alive`: the victim still lives.
Status weaponRiderApply(World& w, std::size_t attacker, std::size_t victim, bool alive,
                        CastObservation* observer);
// Brings the unit's spell book in line with its skills after a level rose.
Status RefreshBook(World& w, std::size_t unit);
// Brings the book's slot of a spell just cast in line with the caster's skills.
Status refreshAppliedBook(World& w, std::size_t unit, std::uint16_t spell);
// A creature's (or mage's) engage cast at the target; true when a cast started.
Result<bool> creatureEngageCast(World& w, std::size_t unit, EntityID target);
// The rule the unit's book casts for the spell; none when the world has no such rule or the
// book cannot cast it.
Result<std::optional<SpellRule>> bookSpell(const World& w, std::uint16_t spell, std::size_t unit);
// Starts a book cast by the unit at a cell (kind 12) or a unit (kind 6); true when it started.
Result<bool> castOrder(World& w, std::size_t unit, std::uint8_t kind, std::uint32_t player,
                       std::uint32_t group, std::int32_t x, std::int32_t y, std::uint16_t spell);
// Sets the player's automatic healing; false when refused, the world unchanged.
Result<bool> SetAutoHealing(World& w, std::uint32_t slot, std::int32_t value);
// Drops the unit's retained book cast.
Status dropRetainedCast(World& w, std::size_t unit);

}  // namespace vellmark::sim
