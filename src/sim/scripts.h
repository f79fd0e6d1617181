// Mission scripts as the rest of the simulation sees them: the script pass, single instants and
// conditions, the second game's check and instant rows, script casts, and the services of other
// topics that checks and instants call.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct ScriptCheck;
struct ScriptInstant;
struct ScriptPair;
struct ScriptTrigger;
struct ScriptTrace;
struct CastObservation;

// A dialect row: a check row yields a value or none; an instant row acts on the world.
using ScriptCheckFn = Result<std::optional<std::int32_t>> (*)(World&, const ScriptCheck&);
using ScriptInstantFn = Status (*)(World&, CastObservation*, const ScriptInstant&);

// The second game's rows by operation code; a code absent keeps the common operation.
struct ScriptRowMaps {
  std::unordered_map<std::int32_t, ScriptCheckFn> check;
  std::unordered_map<std::int32_t, ScriptInstantFn> instant;
};

// Built once at start-up by the package tables.
ScriptRowMaps secondGameScriptRows();

// The script pass of phase 6.
Status scriptPassObserved(World& w, ScriptTrace* trace, CastObservation* observer);
// Whether a trigger's conditions hold now; records the pairs into the trace's run entry.
bool triggerHolds(const World& w, ScriptTrace* trace, std::int64_t run, const ScriptTrigger& t);
struct PairValues {
  std::int32_t left = 0;
  std::int32_t right = 0;
  bool holds = false;
};
PairValues pairHolds(const World& w, const ScriptPair& p);
// One condition for dialogue replies: only registers owned by the program's checks.
bool ConditionHolds(const World& w, const ScriptPair& p);
// Runs one instant of the program now, without an observer (player command 72).
Status runScriptInstant(World& w, std::int32_t index);
// Whether this world can run the instant.
bool scriptInstantRuns(const World& w, const ScriptInstant& in);
// Whether the trigger of that latch is blocked by an unresolvable group.
bool ScriptTriggerBlocked(const World& w, std::int32_t latch);

// One check into its register (or silence, recorded in the trace).
Status runCheck(World& w, std::int32_t index, ScriptTrace* trace, const ScriptCheck& c);
// One instant.
Status runInstantObserved(World& w, CastObservation* observer, const ScriptInstant& in);

// The unit record a check looks at: a unit in the world, or a reduced record of one that left.
std::optional<Entity> scriptEntity(const World& w, EntityID id, bool present);
std::optional<Entity> departedEntity(const World& w, EntityID id);
bool scriptDead(const Entity& e);
bool scriptListed(const Entity& e);
// Whether a group member still counts as standing, by the game's unit-counting rule.
bool scriptMemberStands(const World& w, const Entity& e);
bool scriptVIPDead(const Entity& e);

// Unit properties: 6 health, 15 defence, 16 absorption.
Status setUnitProperty(World& w, std::size_t row, std::int32_t property, std::int32_t value);

// Resolves the script casts queued since the last tick and empties the queue; casts queued
// meanwhile wait for the next tick.
Status stepScriptCasts(World& w, CastObservation* observer);
namespace detail {
struct ScriptCast;
}
struct ScriptCast;
Status resolveScriptCast(World& w, const detail::ScriptCast& c, CastObservation* observer);
// A widened copy of the script-cast queue, in queue order.
std::vector<ScriptCast> ScriptCasts(const World& w);
// Queues a cast from a cell at the instant's unit.
Status castAtUnit(World& w, const ScriptInstant& in);

// Services of other topics that checks and instants call. Each fails with a worded error until
// its topic is built, unless the world holds none of that topic's state.

// A game-form group by selector: its members' unit rows, or none when no group has the
// selector; an error when a member of the chosen group is not bound to a unit.
struct ScriptGroup {
  // Rows of the members; -1 for a member the unit list no longer holds.
  std::vector<std::int64_t> members;
  bool found = false;
  bool unbound = false;
};
Result<ScriptGroup> resolveScriptGroup(const World& w, std::uint32_t selector);
// Whether a trigger reads a group-count check, or runs an instant, whose group does not resolve.
Result<bool> savedTriggerBlocked(const World& w, const ScriptTrigger& t);
// The group command of group AI (instant 6).
Status cmdGroupOrder(World& w, const ScriptInstant& in);
// Hands a unit over to a player (instants 19 and 22).
Status handOver(World& w, std::size_t row, std::uint32_t player);
// Keeps the unit's game-form player reference right when it changes owner, and the key a unit of
// the player carries (0 for none), leaving the unit `skip` out of the count.
void handOverReference(World& w, std::size_t row, std::uint32_t player);
std::uint32_t playerReferenceKey(const World& w, std::uint32_t player, EntityID skip);
// Movement: moving a cell's occupants, spell traps and area effect times.
Status teleportCellOccupants(World& w, CastObservation* observer, std::int32_t from_x,
                             std::int32_t from_y, std::int32_t to_x, std::int32_t to_y);
Status setCellTail(World& w, const ScriptInstant& in);
Status setCellEffectTime(World& w, std::int32_t x, std::int32_t y, std::int32_t spell,
                         std::int32_t time);
// Items: give a new item, destroy one, drop everything, give everything.
Status giveScriptItem(World& w, CastObservation* observer, const ScriptInstant& in);
Status destroyScriptItem(World& w, const ScriptInstant& in);
Status dropScriptItems(World& w, std::size_t row);
Status giveAllItems(World& w, std::size_t giver, std::size_t receiver);
Status moveScriptItem(World& w, const ScriptInstant& in);
// Whether spell `spell` can target the unit.
Result<bool> spellIDTargetable(const World& w, std::size_t row, std::uint16_t spell);
// The restoration of a unit whose health rose from `before`.
Status restoreAfterHealthGain(World& w, std::size_t row, std::int32_t before);
// Script casts: the relocation a cell event carries, spell targeting, landing an area spell at a
// cell and applying a point spell to a unit (the cells it hit: prismatic victims).
struct SpellRule;
struct ScriptCastVictim {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const ScriptCastVictim&) const = default;
};
Status relocateOnCellEvent(World& w, CastObservation* observer, const detail::ScriptCast& c);
Result<bool> spellTargetable(const World& w, std::size_t row, const SpellRule& rule);
Result<bool> landScriptArea(World& w, const SpellRule& rule, const detail::ScriptCast& c,
                            std::int32_t x, std::int32_t y, CastObservation* observer);
// None: the point spell refused the target.
Result<std::optional<std::vector<ScriptCastVictim>>> landScriptPoint(World& w,
                                                                     const SpellRule& rule,
                                                                     const detail::ScriptCast& c,
                                                                     std::size_t target);

}  // namespace vellmark::sim
