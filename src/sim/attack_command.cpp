// A player's attack order on a unit or a structure, as the step applies it.
#include <algorithm>

#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/creaturecasts.h"
#include "sim/facing.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/orders.h"
#include "sim/playercommands.h"
#include "sim/spells.h"
#include "sim/structures.h"
#include "sim/structureuse.h"
#include "sim/tick.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kCommandAttackUnit = 4;
constexpr std::uint8_t kGroupOrderHold = 4;

// Whether the unit knows a restorative spell its book accepts.
bool knowsRestorative(const World& w, const Entity& e) {
  return std::any_of(w.spells.begin(), w.spells.end(), [&](const SpellRule& r) {
    return r.Restorative && knowsBookSpell(e, r.ID) && BookRuleFor(e, r).second;
  });
}

// A player's healer: mana, no weapon spell, an automatic spell that does not damage, and a
// restorative spell it knows. Two such healers given one target in the same orders would
// both wait on it, so only one of them takes the order.
Result<bool> stafflessHealer(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.Owner != 1 || e.MaxMana < 1) return false;
  VM_TRY(std::optional<SpellRule> weapon, weaponSpell(w, row));
  if (weapon) return false;
  if (const SpellRule* automatic = firstSpellRow(w.spells, e.AutoSpell); automatic != nullptr) {
    const auto [rule, accepted] = BookRuleFor(e, *automatic);
    if (accepted && rule.Damaging) return false;
  }
  return knowsRestorative(w, e);
}

bool targetTakenByAnother(const Command& c, std::span<const Command> commands) {
  return std::any_of(commands.begin(), commands.end(), [&](const Command& o) {
    return o.Kind == kCommandAttackUnit && o.Entity != c.Entity && o.X == c.X;
  });
}

// Units whose state belongs to a group command, or that are bound to a game-form group
// holding its ground, leave that command when they are ordered to attack.
bool leavesGroupCommand(const World& w, const Entity& e) {
  switch (e.ActorState) {
    case 2:
    case 8:
    case 12:
    case 17:
    case 22:
    case 23:
      return true;
    default:
      break;
  }
  const std::optional<std::size_t> g = savedGroupOf(w, e.ID);
  return g && w.savedGroups->Groups[*g].AI[ai::kOrder] == kGroupOrderHold;
}

}  // namespace

Status applyAttackOrder(World& w, std::size_t i, const Command& c,
                        const std::vector<Command>& commands, UnitSet& manual) {
  const bool unit_target = c.Kind == kCommandAttackUnit;
  const auto target = static_cast<EntityID>(c.X);
  {
    const Entity& e = w.entities[i];
    if (!Alive(e) || stoneCursed(w, i) || orderState(w, e).scroll != 0) return {};
  }
  std::int64_t victim = -1;
  if (unit_target) {
    victim = indexOfEntity(w.entities, target);
    if (victim < 0 || static_cast<std::size_t>(victim) == i) return {};
    VM_TRY(bool healer, stafflessHealer(w, i));
    if (healer && targetTakenByAnother(c, commands)) return {};
  } else if (indexOfStructure(w.structures, target) < 0) {
    return {};
  }
  VM_TRY(bool cancelled, cancelScroll(w, i));
  (void)cancelled;
  VM_CHECK(dropCastApproach(w, i));

  const EntityID id = w.entities[i].ID;
  if (unit_target && candidateCost(w, i, static_cast<std::size_t>(victim), 0) == kNoEngagement) {
    // Out of reach: the unit stands, looks around where it is and faces the target.
    if (castHolds(w, i)) return {};
    cancelStructureUse(w, id);
    clearOrder(w, i);
    clearAllOrders(w.entities[i]);
    const std::size_t rows[] = {i};
    VM_CHECK(commandGroup(w, rows, 0, 0, 0));
    VM_CHECK(acquireInPlace(w, i));
    VM_CHECK(syncSavedActorCommand(w, i));
    VM_CHECK(syncSavedPost(w, i));
    turnToActor(w, i, static_cast<std::size_t>(victim));
    manual.insert(id);
    return {};
  }
  if (!attachAttack(w, i, target, unit_target ? 0 : 1, true)) return {};
  cancelStructureUse(w, id);
  if (leavesGroupCommand(w, w.entities[i])) {
    const std::size_t rows[] = {i};
    VM_CHECK(commandGroup(w, rows, 0, 0, 0));
  }
  VM_CHECK(publishEngagementOrder(w, i));
  manual.insert(id);
  return {};
}

}  // namespace vellmark::sim
