#include "sim/structureuse.h"

#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/attack.h"
#include "sim/buildingvisit.h"
#include "sim/casting.h"
#include "sim/claims.h"
#include "sim/facing.h"
#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/items_registry.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/orders.h"
#include "sim/routecore.h"
#include "sim/scripts.h"
#include "sim/source.h"
#include "sim/strikewindow.h"
#include "sim/tick.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint16_t kHealthWell = 15;
constexpr std::uint16_t kManaWell = 16;
constexpr std::uint8_t kGroupMove = 4;
constexpr std::uint8_t kBookChargingPaid = 4;
constexpr std::uint8_t kShopClass = 1;
// The game-form actor class whose potions go through its own record.
constexpr std::uint8_t kFighterSource = 2;
constexpr std::size_t kStatHealth = 8;
constexpr std::size_t kStatMana = 11;
constexpr std::uint16_t kHealthPotion = 6;
constexpr std::uint16_t kManaPotion = 9;

bool switchKind(std::uint16_t kind) {
  return kind == 28 || kind == 29 || kind == 76 || kind == 77;
}

// Where a unit stands to use a structure, and how far from there it may be: wider footprints
// are used from further away.
struct UseReach {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t reach = 0;
};

UseReach useReach(const Structure& s) {
  if (s.Width == 1 || s.Width == 2) return {s.Col, s.Row, 1};
  if (s.Width == 3 || s.Width == 4) return {s.Col + 1, s.Row + 1, 2};
  return {s.Col + 2, s.Row + 2, 3};
}

// A well restores the unit and spends one use. Changes that a game-form record or the object
// registry may refuse run on a copy of the world and are committed only when accepted.
Status useWell(World& w, std::size_t row, std::size_t index) {
  const Structure& s = w.structures[index];
  if (s.UseAmount <= 0 || static_cast<std::int16_t>(s.Field42) <= 0) return {};
  if (!sourceMutationReady(w, row)) return {};
  const bool on_copy = w.savedObjects.has_value() || w.entities[row].ActorLoad.Source.Class != 0;
  World work;
  if (on_copy) work = w;
  World& c = on_copy ? work : w;
  Entity& e = c.entities[row];
  const Structure used = c.structures[index];
  const bool health = used.Kind == kHealthWell;
  if (e.ActorLoad.Source.Class == kFighterSource) {
    if (!sourcePotion(c, row, health ? kHealthPotion : kManaPotion, used.UseAmount)) return {};
  } else if (health) {
    std::int64_t hp = std::min<std::int64_t>(e.MaxHP, std::int64_t{e.HP} + used.UseAmount);
    if (e.Undying) hp = std::max<std::int64_t>(hp, -32768);
    e.HP = exact::wrapInt32(hp);
    if (e.ActorLoad.Source.Class != 0) {
      e.ActorLoad.Source.Stats[kStatHealth] = static_cast<std::uint16_t>(e.HP);
    }
  } else if (e.MaxMana > 0) {
    e.Mana =
        exact::wrapInt32(std::min<std::int64_t>(e.MaxMana, std::int64_t{e.Mana} + used.UseAmount));
    if (e.ActorLoad.Source.Class != 0) {
      e.ActorLoad.Source.Stats[kStatMana] = static_cast<std::uint16_t>(e.Mana);
    }
  }
  // A unit without mana still spends the use.
  c.structures[index].Field42 = static_cast<std::uint16_t>(used.Field42 - 1);
  if (!on_copy) return {};
  if (c.savedObjects.has_value() && validateSavedObjects(c)) return {};
  w = std::move(work);
  return {};
}

}  // namespace

std::vector<StructureUse> StructureUses(const World& w) {
  return w.structureUses;
}

StructureUseSlot structureUseIndex(const World& w, EntityID entity) {
  const auto it = std::ranges::lower_bound(w.structureUses, entity, {}, &StructureUse::Entity);
  return {static_cast<std::size_t>(it - w.structureUses.begin()),
          it != w.structureUses.end() && it->Entity == entity};
}

bool usesStructure(const World& w, std::size_t row) {
  return structureUseIndex(w, w.entities[row].ID).found;
}

void cancelStructureUse(World& w, EntityID entity) {
  const StructureUseSlot at = structureUseIndex(w, entity);
  if (at.found)
    w.structureUses.erase(w.structureUses.begin() + static_cast<std::ptrdiff_t>(at.index));
}

bool validStructureUse(const World& w, std::size_t row, std::uint32_t structure) {
  if (row >= w.entities.size()) return false;
  const std::int64_t s = indexOfStructure(w.structures, structure);
  if (s < 0 || !StructureUsable(w, w.structures[static_cast<std::size_t>(s)])) return false;
  const Entity& e = w.entities[row];
  return Alive(e) && !e.OffMap && !stoneCursed(w, row);
}

Result<bool> beginStructureUse(World& w, std::size_t row, std::uint32_t structure) {
  if (!validStructureUse(w, row, structure)) return false;
  VM_TRY(bool scroll_cancelled, cancelScroll(w, row));
  if (!scroll_cancelled) return false;
  if (orderState(w, w.entities[row]).book != kBookChargingPaid) VM_CHECK(clearActorCast(w, row));
  const EntityID id = w.entities[row].ID;
  invalidateActorMotion(w, id, "structure use supersedes original movement");
  clearOrder(w, row);
  Entity& e = w.entities[row];
  clearAttackBetweenCycles(e);
  clearTurn(e);
  e.GroupSpeed = 0;
  // A new group order ends any earlier use; the game-form command group lives in the group
  // table, so a world without one has none to make.
  cancelStructureUse(w, id);
  if (w.savedGroups) {
    const std::size_t one[] = {row};
    VM_CHECK(commandSavedGroup(w, one, kGroupMove, w.entities[row].X, w.entities[row].Y));
  }
  const StructureUseSlot at = structureUseIndex(w, id);
  const StructureUse use{id, structure};
  if (at.found) {
    w.structureUses[at.index] = use;
  } else {
    w.structureUses.insert(w.structureUses.begin() + static_cast<std::ptrdiff_t>(at.index), use);
  }
  if (w.savedGroups) VM_CHECK(syncSavedActorCommand(w, row));
  return true;
}

Status pruneStructureUses(World& w) {
  std::erase_if(w.structureUses, [&](const StructureUse& u) {
    const std::int64_t e = indexOfEntity(w.entities, u.Entity);
    const std::int64_t s = indexOfStructure(w.structures, u.Structure);
    if (e < 0 || s < 0) return true;
    const Entity& unit = w.entities[static_cast<std::size_t>(e)];
    return !Alive(unit) || unit.OffMap ||
           !StructureUsable(w, w.structures[static_cast<std::size_t>(s)]);
  });
  return {};
}

Result<bool> advanceStructureUse(World& w, RouteScratch& scratch, std::size_t row) {
  const StructureUseSlot at = structureUseIndex(w, w.entities[row].ID);
  if (!at.found) return false;
  const std::int64_t si = indexOfStructure(w.structures, w.structureUses[at.index].Structure);
  if (si < 0 || !StructureUsable(w, w.structures[static_cast<std::size_t>(si)])) {
    VM_CHECK(finishStructureUse(w, row));
    return false;
  }
  const auto index = static_cast<std::size_t>(si);
  const UseReach r = useReach(w.structures[index]);
  const Entity& e = w.entities[row];
  if (detail::chebyshev(e.X, e.Y, r.x, r.y) > r.reach) {
    if (e.HasTarget && detail::chebyshev(e.TargetX, e.TargetY, r.x, r.y) <= r.reach &&
        open(w, scratch, false, row, e.TargetX, e.TargetY)) {
      return false;
    }
    if (approachCell(w, scratch, row, r.x, r.y, r.reach, nullptr)) return false;
    VM_CHECK(finishStructureUse(w, row));
    restAt(w, scratch, row);
    return true;
  }
  if (!restAt(w, scratch, row)) return true;
  if (turnToCell(w, row, r.x, r.y)) return true;
  VM_CHECK(finishStructureUse(w, row));
  VM_CHECK(applyStructureUse(w, row, index));
  return true;
}

Status finishStructureUse(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  cancelStructureUse(w, e.ID);
  VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
  if (o == nullptr) return {};
  const std::uint16_t cell = packCell(e.X, e.Y);
  o->Raw[raw::kDestination] = static_cast<std::uint8_t>(cell & 0xFF);
  o->Raw[raw::kDestination + 1] = static_cast<std::uint8_t>(cell >> 8);
  std::fill_n(o->Raw.begin() + raw::kClaim, 4, std::uint8_t{0});
  if (const std::optional<std::size_t> g = savedGroupOf(w, e.ID)) {
    const std::size_t one[] = {row};
    setGroupWords(w, *g, one, GroupWordUpdate{.mask = words::kGoal, .x = e.X, .y = e.Y});
  }
  return {};
}

Status applyStructureUse(World& w, std::size_t row, std::size_t index) {
  const Structure s = w.structures[index];
  if (const std::int32_t slot = pointerSlot(s); slot > 0) return runStructureAction(w, slot);
  const BuildingKind* b = buildingKindOf(w.game, s.Kind);
  if (w.visits && b != nullptr && b->visitClass != 0) {
    if (std::ranges::find(w.visitors, w.entities[row].ID) != w.visitors.end()) {
      enterBuilding(w, row, b->visitClass, s);
    }
    return {};
  }
  if (b != nullptr && b->visitClass == kShopClass && useShop(w, row, s)) return {};
  if (switchKind(s.Kind)) {
    w.structures[index].Field42 = s.Field42 == 0 ? 1 : 0;
    return {};
  }
  if (s.Kind == kHealthWell || s.Kind == kManaWell) return useWell(w, row, index);
  return {};
}

Status runStructureAction(World& w, std::int32_t slot) {
  if (!w.script) return {};
  // The script stays alive while its instant runs, whatever the instant does to the world.
  const ScriptRef keep = w.script;
  for (const ScriptInstant& in : keep->Instants()) {
    if (in.Slot == slot) return runInstantObserved(w, w.castObservation, in);
  }
  return {};
}

void RestoreStructureUseMetadata(World& w, std::span<const Structure> structures) {
  for (const Structure& given : structures) {
    const std::int64_t i = indexOfStructure(w.structures, given.ID);
    if (i < 0) continue;
    Structure& s = w.structures[static_cast<std::size_t>(i)];
    if (s.Kind == 0) {
      s.Kind = given.Kind;
      s.UseAmount = given.UseAmount;
    } else if (s.Kind == given.Kind && pointerSlot(s) == 0 && pointerSlot(given) > 0) {
      s.UseAmount = given.UseAmount;
    }
  }
}

std::optional<Error> structureUseFault(const World& w) {
  for (const Structure& s : w.structures) {
    if (s.UseAmount < 0 || (s.Kind == 0 && s.UseAmount != 0)) {
      return gofmt::errorf("sim: invalid structure-use metadata %d", s.ID);
    }
  }
  std::int64_t previous = -1;
  for (const StructureUse& u : w.structureUses) {
    const std::int64_t e = indexOfEntity(w.entities, u.Entity);
    const std::int64_t s = indexOfStructure(w.structures, u.Structure);
    const bool ok = e >= 0 && s >= 0 && Alive(w.entities[static_cast<std::size_t>(e)]) &&
                    !w.entities[static_cast<std::size_t>(e)].OffMap &&
                    Usable(w.structures[static_cast<std::size_t>(s)]) &&
                    static_cast<std::int64_t>(u.Entity) > previous;
    if (!ok)
      return gofmt::errorf("sim: invalid structure-use actor/target %d/%d", u.Entity, u.Structure);
    previous = u.Entity;
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
