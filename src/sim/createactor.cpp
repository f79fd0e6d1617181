// Units made during a mission: spell summons, raised bodies, refilled outposts, returning heroes
// and the summon cheat all come through createActor.
#include <algorithm>
#include <set>

#include "gofmt/gofmt.h"
#include "sim/actors.h"
#include "sim/facing.h"
#include "sim/identities.h"
#include "sim/movers.h"
#include "sim/presence.h"
#include "sim/traversal.h"

namespace vellmark::sim {

namespace {

constexpr std::uint64_t kIdentityLimit = 0x10000000;
constexpr std::uint64_t kStackCountLimit = 65535;

// The first source key from identity * 16 + 0x50000000, in steps of 16, that no living unit's
// binding and no retained dead record uses; 0 when the steps wrap to 0.
std::uint32_t freeSourceKey(const World& w, EntityID id) {
  std::set<std::uint32_t> used;
  for (const Entity& e : w.entities) {
    if (Alive(e)) used.insert(e.SourceBinding.Identity);
  }
  for (const OriginalDeadRecord& d : w.originalDead) used.insert(d.Source.Identity);
  std::uint32_t key = id * 16u + 0x50000000u;
  while (key != 0 && used.contains(key)) key += 16u;
  return key;
}

// Step 5: a unit that does not keep its state starts fresh, off the map, with no order.
Status resetCreated(const World& w, Entity& e) {
  SourceActor& source = e.ActorLoad.Source;
  if (e.Owner != 0 && source.Class != 0) source.HasOwner = true;
  if (e.ActorState == 0) e.ActorState = 11;
  e.OffMap = true;
  e.HasTarget = false;
  e.Stall = 0;
  e.Walk = WalkRefresh{};
  e.PendingOrder = PendingOrder{};
  e.PendingAttackTarget = 0;
  e.PendingAttackTargetKind = 0;
  e.HasPendingAttackTarget = false;
  e.AttackTarget = 0;
  e.AttackTargetKind = 0;
  e.HasAttackTarget = false;
  e.AttackPhase = 0;
  e.AttackCountdown = 0;
  SourceBinding& b = e.SourceBinding;
  if (source.Class == 0) {
    b = SourceBinding{};
    return {};
  }
  b.ArchiveIndex = 0;
  b.GroupIndex = 0;
  b.GroupSelector = 0;
  b.GroupOwnerKey = 0;
  b.GroupOwnerSlot = 0;
  b.GroupOwnerResolved = false;
  b.Class = e.Humanoid ? 5 : 4;
  b.Identity = freeSourceKey(w, e.ID);
  if (b.Identity == 0) return errs::fail("sim: actor creation source key space exhausted");
  return {};
}

// Step 6: the bounds on what the new unit brings.
Status holdingsFault(const World& w, std::span<const ItemStack> stacks, const WornSlots& worn) {
  std::uint64_t total = 0;
  for (const ItemStack& s : stacks) {
    total += s.Count;
    if (s.Count > kStackCountLimit || total > kHoldingBound) {
      return errs::fail("sim: created actor holdings exceed bounded quantity");
    }
  }
  if (!cheatHoldingCapacity(w, stacks, &worn, false)) {
    return errs::fail("sim: created actor holdings exceed bounded item/effect values");
  }
  return {};
}

// Steps 8 to 17 on the working copy; the new unit's identity is `id`.
Status buildOnCopy(World& copy, Entity unit, const Holdings& holdings, const CellChooser& choose,
                   std::int32_t anchor_x, std::int32_t anchor_y, const ActorCreationProfile& opts) {
  const EntityID id = unit.ID;
  const bool source = unit.ActorLoad.Source.Class != 0;
  if (opts.inherited || source) unit.SourceBinding.RuntimeID = allocateRuntimeID(copy);
  const std::size_t row = entityInsertPosition(copy.entities, id);
  const auto at = static_cast<std::ptrdiff_t>(row);
  if (!opts.inherited) {
    const auto facing = static_cast<std::uint8_t>(constructorFacingDraw(copy.rng, id) + 64);
    unit.Facing = facing;
    unit.DesiredFacing = facing;
  }
  copy.entities.insert(copy.entities.begin() + at, std::move(unit));
  VM_CHECK(constructMover(copy, row));
  copy.routes.insert(copy.routes.begin() + at, std::vector<Cell>{});
  copy.carried.insert(copy.carried.begin() + at, holdings.carried.front());
  copy.equipment.insert(copy.equipment.begin() + at, holdings.equipment.front());

  const std::optional<Cell> cell = choose(copy, row);
  if (!cell || (!opts.inherited && !placeAt(copy, row, cell->X, cell->Y))) {
    return errs::fail("sim: created actor found no free cell");
  }
  if (opts.inherited) enterTraversal(copy, row, false);
  copy.entities[row].PostX = cell->X;
  copy.entities[row].PostY = cell->Y;
  if (!opts.inherited && source && !deriveSource(copy, row)) {
    return errs::fail("sim: created source actor cannot derive owned state");
  }
  if (!opts.inherited && !opts.ungrouped) {
    const SummonOwner owner = cheatSummonOwner(copy, copy.entities[row].Owner, anchor_x, anchor_y);
    VM_CHECK(groupCreatedActor(copy, row, cell->X, cell->Y, owner.container, owner.reference,
                               opts.guards));
  }
  if (!opts.transient) {
    auto form = MarshalBinaryInto(copy, {});
    if (!form) return errs::fail(std::move(form.error()));
  }
  return {};
}

}  // namespace

CellChooser nearestFreeCell(std::int32_t x, std::int32_t y) {
  return [x, y](const World& w, std::size_t row) { return nearestOpenCell(w, row, x, y); };
}

std::uint64_t creationFloor(const World& w) {
  std::uint64_t floor = w.entityIDFloor;
  if (!w.entities.empty()) floor = std::max(floor, std::uint64_t{w.entities.back().ID} + 1);
  for (const OriginalDeadRecord& d : w.originalDead)
    floor = std::max(floor, std::uint64_t{d.ID} + 1);
  for (const CurrentTerminalActor& t : w.currentTerminalActors) {
    floor = std::max(floor, std::uint64_t{t.ID} + 1);
  }
  return floor;
}

Result<EntityID> createActor(World& w, std::span<const ItemStack> stacks, std::int32_t anchor_x,
                             std::int32_t anchor_y, const CellChooser& choose, bool keep_draws,
                             Entity unit, const WornSlots& worn,
                             std::optional<ActorCreationProfile> profile) {
  const ActorCreationProfile opts = profile.value_or(ActorCreationProfile{});
  const std::uint64_t id = opts.reuse != 0 || opts.keepsID ? opts.reuse : creationFloor(w);
  if (id >= kIdentityLimit) return errs::fail("sim: actor creation identity space exhausted");
  // Two units of one identity would break the sorted list every lookup relies on.
  if (indexOfEntity(w.entities, static_cast<EntityID>(id)) >= 0) {
    return errs::fail(gofmt::errorf("sim: created actor identity %d is held by a unit", id));
  }
  unit.ID = static_cast<EntityID>(id);
  unit.victimKinds = VictimKindList{};
  unit.deadRank = 0;
  unit.AreaHitCount = 0;
  if (opts.suppressRewards) unit.SuppressRewards = true;
  if (!opts.inherited) VM_CHECK(resetCreated(w, unit));

  VM_CHECK(holdingsFault(w, stacks, worn));
  const Entity lone[] = {unit};
  std::vector<Stock> stock;
  if (!stacks.empty() || worn != WornSlots{}) {
    stock.push_back(
        Stock{.ID = unit.ID, .ItemInstances = expandItems(stacks), .EquippedItems = worn});
  }
  VM_TRY(Holdings holdings, normaliseHoldings(lone, stock));

  World copy = w;
  Status built = buildOnCopy(copy, std::move(unit), holdings, choose, anchor_x, anchor_y, opts);
  if (!built) {
    if (keep_draws) w.rng.set(copy.rng.mode(), copy.rng.state);
    return std::unexpected(std::move(built.error()));
  }
  w = std::move(copy);
  return static_cast<EntityID>(id);
}

SummonOwner cheatSummonOwner(const World& w, std::uint32_t slot, std::int32_t x, std::int32_t y) {
  if (!w.savedGroups) return {};
  const SavedGroupState& table = *w.savedGroups;
  auto playerOf = [&](std::uint32_t id) -> const SavedGroupPlayer* {
    for (const SavedGroupPlayer& p : table.Players) {
      if (p.ID == id) return &p;
    }
    return nullptr;
  };
  for (const Entity& e : w.entities) {
    if (e.Owner != slot || e.OffMap || e.X != x || e.Y != y) continue;
    const SavedGroup* group = nullptr;
    for (const SavedGroup& g : table.Groups) {
      const bool member = std::ranges::any_of(
          g.Members, [&](const SavedGroupMember& m) { return m.Bound && m.Entity == e.ID; });
      if (member) {
        group = &g;
        break;
      }
    }
    if (group == nullptr || !table.PlayersPresent) continue;
    const SavedGroupPlayer* player = playerOf(group->ContainerID);
    if (player == nullptr || player->Slot != slot) continue;
    SummonOwner owner{.container = player->ID};
    if (group->Owner.Class == 1 && group->Owner.Owner == slot) owner.reference = group->Owner;
    return owner;
  }
  if (!table.PlayersPresent) return {};
  const SavedGroupPlayer* only = nullptr;
  for (const SavedGroupPlayer& p : table.Players) {
    if (p.Slot != slot) continue;
    if (only != nullptr) return {};
    only = &p;
  }
  return only != nullptr ? SummonOwner{.container = only->ID} : SummonOwner{};
}

}  // namespace vellmark::sim
