// Sack pickup: the order to pick up, arrival, taking the sack whole with the quest documents
// handed to their holder, completing the pickup, collecting sack after sack, and the cheat that
// empties every sack into one unit.
#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/casting.h"
#include "sim/cheats.h"
#include "sim/grouppass.h"
#include "sim/groupservices.h"
#include "sim/headlessops.h"
#include "sim/itempass.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/orders.h"
#include "sim/savedstate.h"
#include "sim/sight.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::rowOf;
using gofmt::errorf;

namespace {

constexpr std::uint8_t kPickupOrder = 2;
constexpr std::uint8_t kReleaseOrder = 3;
constexpr std::uint8_t kPickupDone = 2;
constexpr std::uint8_t kIdle = 11;
constexpr std::uint8_t kStanding = 12;
constexpr std::uint32_t kPursePlayer = 1;
constexpr std::size_t kGroupOrderByte = 32;

// The saved group that holds the unit as a bound member, if any.
const SavedGroup* boundGroupOf(const SavedGroupState& saved, EntityID id) {
  for (const SavedGroup& g : saved.Groups) {
    for (const SavedGroupMember& m : g.Members) {
      if (m.Bound && m.Entity == id) return &g;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<Command> OrderSackPickup(const World& w, EntityID taker, CellPoint cell) {
  if (!groundSackAt(w, cell.X, cell.Y)) return std::nullopt;
  const auto row = rowOf(w, taker);
  if (!row) return std::nullopt;
  const Entity& e = w.entities[*row];
  if (!Alive(e) || e.OffMap) return std::nullopt;
  return Command{.Kind = kCommandPickUp, .Entity = taker, .X = cell.X, .Y = cell.Y};
}

std::optional<Entity> collectTaker(const World& w, EntityID taker) {
  if (!w.game.orders.collectSacks) return std::nullopt;
  const auto row = rowOf(w, taker);
  if (!row) return std::nullopt;
  const Entity& e = w.entities[*row];
  if (!Alive(e) || e.OffMap || e.Owner != 1 || e.TypeID < 33 || e.TypeID > 63) {
    return std::nullopt;
  }
  return e;
}

std::optional<Command> OrderSackCollect(const World& w, EntityID taker) {
  const std::optional<Entity> e = collectTaker(w, taker);
  if (!e) return std::nullopt;
  if (auto c = OrderSackPickup(w, taker, {e->X, e->Y})) {
    c->Spell = 1;
    return c;
  }
  const std::int32_t reach = SightWord(*e, e->Humanoid) >> 8;
  const std::int32_t size = e->TokenSize == 0 ? 1 : e->TokenSize;
  auto qualifies = [&](std::int32_t x, std::int32_t y) {
    return !sackFault(w.bounds.Width, w.bounds.Height, Sack{.X = x, .Y = y}) &&
           terrainOpenSize(w, e->Domain, size, x, y) && OrderSackPickup(w, taker, {x, y});
  };
  for (std::int32_t r = 1; r <= reach; ++r) {
    for (std::int32_t j = -r; j <= r; ++j) {
      std::optional<CellPoint> found;
      std::vector<CellPoint> cells = {{e->X + j, e->Y + r}, {e->X + j, e->Y - r}};
      if (j > -r && j < r) {
        cells.push_back({e->X + r, e->Y + j});
        cells.push_back({e->X - r, e->Y + j});
      }
      for (const CellPoint& c : cells) {
        if (qualifies(c.X, c.Y)) found = c;
      }
      if (found) {
        return Command{
            .Kind = kCommandPickUp, .Entity = taker, .X = found->X, .Y = found->Y, .Spell = 1};
      }
    }
  }
  return std::nullopt;
}

SackPickup collectNext(const World& w, bool collect, SackPickup pickup) {
  if (!collect) return pickup;
  if (auto c = OrderSackCollect(w, pickup.Taker)) {
    pickup.Order = *c;
    pickup.Next = true;
  } else if (collectTaker(w, pickup.Taker)) {
    pickup.Order = Command{.Kind = 7, .Entity = pickup.Taker, .X = 3};
    pickup.Next = true;
  } else {
    pickup.Order = Command{};
    pickup.Next = false;
  }
  return pickup;
}

Result<bool> sackPickupArrived(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.Transit != 0) return false;
  const bool admitted = e.PendingOrder.Kind == kPickupOrder && e.PendingOrder.RowAdmitted;
  if (e.AttackPhase != 0 && !admitted) return false;
  if (ActorOrderProgress(w, e.ID) != 0) return false;
  // A unit the game's record still moves has arrived at the centre of its cell.
  const FinePosition fine = ActorFinePosition(w, e.ID);
  return !fine.found || (fine.x == 0x80 && fine.y == 0x80);
}

Result<bool> SackPickupArrived(const World& w, EntityID taker) {
  const auto row = rowOf(w, taker);
  if (!row) return false;
  return sackPickupArrived(w, *row);
}

void cancelSackPickup(World& w, std::size_t row) {
  if (row < w.entities.size() && w.entities[row].PendingOrder.Kind == kPickupOrder) {
    w.entities[row].PendingOrder = PendingOrder{};
  }
}

Result<bool> CompleteSackPickup(World& w, EntityID taker) {
  const auto row = rowOf(w, taker);
  if (!row) return false;
  {
    const Entity& e = w.entities[*row];
    if (!Alive(e) || e.OffMap || e.Owner >= kPlayerSlots) return false;
  }
  VM_TRY(bool cancelled, cancelScroll(w, *row));
  (void)cancelled;
  const std::size_t one[] = {*row};
  VM_CHECK(commandGroup(w, one, 0, 0, 0));
  clearOrder(w, *row);
  Entity& e = w.entities[*row];
  const bool admitted = e.PendingOrder.RowAdmitted;
  if (e.SourceBinding.GroupIndex != 0 && e.SourceBinding.GroupSelector != 0 && w.savedGroups) {
    const SavedGroup* g = boundGroupOf(*w.savedGroups, e.ID);
    if (g != nullptr && g->Authored) e.SourceBinding.GroupSelector = g->Selector;
  }
  releaseBetweenCycles(e, kReleaseOrder);
  if (admitted && e.PendingOrder.Kind == kReleaseOrder) e.PendingOrder.RowAdmitted = true;
  if (e.PendingOrder == PendingOrder{}) e.Retreat = RetreatContinuation{};
  e.GroupSpeed = 0;
  clearTurnUnlessCasting(w, *row);
  Entity& m = w.entities[*row];
  m.ActorState = kPickupDone;
  m.PostX = m.X;
  m.PostY = m.Y;
  if (SavedActorOrder* o = savedOrder(w, m.ID)) o->State = kPickupDone;
  VM_CHECK(syncSavedPost(w, *row));
  syncCurrentActorOrder(w, *row);
  VM_CHECK(normaliseSavedTargetOrders(w));
  return true;
}

Result<std::pair<SackPickupOutcome, SackPickup>> pickUpSack(World& w, EntityID taker,
                                                            const SackDocuments& documents,
                                                            const Sack& sack) {
  const SackPickup refused{.Taker = taker, .Sack = sack};
  SackPickup p = refused;
  p.Purse = PurseCredit{.Player = kPursePlayer, .Before = w.purses[kPursePlayer]};
  const bool other = documents.Held && documents.Holder != taker;
  p.Holders.push_back({.Holder = taker, .Before = CarriedStacks(w, taker).first});
  if (other) {
    p.Holders.push_back(
        {.Holder = documents.Holder, .Before = CarriedStacks(w, documents.Holder).first});
  }
  std::uint32_t d = 0;
  if (auto items = sackItems(sack)) {
    for (const ItemInstance& i : *items) d += i.Code == documents.Code ? 1 : 0;
  }
  if (d > 0 && (!documents.Held || !CarriedStacks(w, documents.Holder).second)) {
    return std::pair{kPickupRefused, refused};
  }
  // The take and the hand-over stand or fall together: a holder that cannot receive the
  // documents leaves the sack on the ground.
  Status st = detail::commitOrKeep(w, true, [&](World& c) -> Status {
    if (auto t = TakeSack(c, taker, sack.X, sack.Y); !t) return errs::fail(detail::itemRefused());
    if (d > 0 && other) {
      if (auto m = MoveCarried(c, taker, documents.Holder, documents.Code, d); !m) {
        return errs::fail(detail::itemRefused());
      }
    }
    VM_TRY(bool completed, CompleteSackPickup(c, taker));
    (void)completed;
    return {};
  });
  if (!st && errs::is(st.error(), detail::ErrItemRefused))
    return std::pair{kPickupRefused, refused};
  if (!st) return errs::fail(std::move(st.error()));
  for (ItemGrant& g : p.Holders) g.After = CarriedStacks(w, g.Holder).first;
  p.Purse.After = w.purses[kPursePlayer];
  return std::pair{kPickupTaken, p};
}

Result<std::pair<SackPickup, SackPickupOutcome>> PickUpSackUnderfoot(
    World& w, EntityID taker, const SackDocuments& documents) {
  const auto row = rowOf(w, taker);
  if (!row) return std::pair{SackPickup{}, kPickupNone};
  const Entity& e = w.entities[*row];
  const bool admitted = e.PendingOrder.Kind == kPickupOrder && e.PendingOrder.RowAdmitted;
  if (e.HasAttackTarget && e.AttackPhase != 0 && !admitted) {
    if (auto c = OrderSackPickup(w, taker, {e.X, e.Y})) {
      return std::pair{SackPickup{.Taker = taker, .Order = *c}, kPickupOrdered};
    }
    return std::pair{SackPickup{}, kPickupNone};
  }
  if (!Alive(e) || e.OffMap) return std::pair{SackPickup{}, kPickupNone};
  VM_TRY(bool arrived, sackPickupArrived(w, *row));
  if (!arrived) return std::pair{SackPickup{}, kPickupNotArrived};
  const std::optional<Sack> sack = groundSackAt(w, e.X, e.Y);
  if (!sack) return std::pair{SackPickup{}, kPickupNone};
  VM_TRY(auto taken, pickUpSack(w, taker, documents, publicSack(*sack)));
  return std::pair{taken.second, taken.first};
}

Result<std::vector<SackPickupSettled>> SettleSackPickup(World& w, const SackDocuments& documents) {
  std::vector<SackPickupSettled> out;
  const std::size_t n = w.entities.size();
  for (std::size_t i = 0; i < n && i < w.entities.size(); ++i) {
    if (w.entities[i].PendingOrder.Kind != kPickupOrder) continue;
    const Entity& e = w.entities[i];
    if (!Alive(e) || e.OffMap) {
      cancelSackPickup(w, i);
      continue;
    }
    const PendingOrder order = e.PendingOrder;
    const EntityID id = e.ID;
    const std::optional<Sack> sack = groundSackAt(w, order.X, order.Y);
    const bool on_cell = e.X == order.X && e.Y == order.Y;
    VM_TRY(bool arrived, sackPickupArrived(w, i));
    if (!arrived || (!on_cell && (sack || e.HasTarget))) continue;
    if (sack) {
      VM_TRY(auto taken, pickUpSack(w, id, documents, publicSack(*sack)));
      const auto row = rowOf(w, id);
      if (row) cancelSackPickup(w, *row);
      SackPickup p = taken.second;
      if (taken.first == kPickupTaken) p = collectNext(w, order.Collect, std::move(p));
      out.push_back({std::move(p), taken.first});
    } else {
      VM_TRY(bool completed, CompleteSackPickup(w, id));
      (void)completed;
      out.push_back({collectNext(w, order.Collect, SackPickup{.Taker = id}), kPickupNone});
    }
  }
  return out;
}

Status stepPickupCompletions(World& w) {
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    Entity& e = w.entities[i];
    if (e.ActorState != kPickupDone || !Alive(e) || e.PendingOrder.Kind == kReleaseOrder) {
      continue;
    }
    const SavedGroup* g = w.savedGroups ? boundGroupOf(*w.savedGroups, e.ID) : nullptr;
    if (e.Owner != 0 && (g == nullptr || g->AI[kGroupOrderByte] != 0)) {
      e.ActorState = kIdle;
    } else if (!e.OffMap) {
      e.ActorState = kStanding;
    }
    if (SavedActorOrder* o = savedOrder(w, e.ID)) o->State = e.ActorState;
  }
  return {};
}

Status CheatPickupAll(World& w, EntityID taker, const SackDocuments& documents,
                      const PickupAnnounce& announce) {
  SackDocuments widened = documents;
  if (!widened.Held) widened.Holder = taker;
  widened.Held = true;
  // Announced once every sack is taken, since a later refusal puts them all back.
  std::vector<SackPickup> taken_all;
  VM_CHECK(cheatPickupEach(w, taker, [&](World& c, const Sack& sack) -> Status {
    VM_TRY(auto taken, pickUpSack(c, taker, widened, publicSack(sack)));
    if (taken.first != kPickupTaken) {
      return errs::fail(errorf("sim: cheat pickup refused the sack at (%d,%d)", sack.X, sack.Y));
    }
    taken_all.push_back(std::move(taken.second));
    return {};
  }));
  if (announce) {
    for (const SackPickup& p : taken_all) announce(p);
  }
  return {};
}

std::optional<Error> pickupCompletionGroupsFault(std::span<const Entity> units,
                                                 std::span<const GroupAI> groups,
                                                 const std::optional<SavedGroupState>& saved) {
  for (const Entity& e : units) {
    if (e.ActorState != kPickupDone || e.Owner == 0) continue;
    bool valid = e.Owner < kPlayerSlots && e.CommandGroup != 0;
    if (valid && saved) {
      const SavedGroup* g = boundGroupOf(*saved, e.ID);
      valid = g != nullptr && g->AI[kGroupOrderByte] == 0;
    } else if (valid) {
      const std::uint32_t key = e.CommandGroup != 0 ? e.CommandGroup : e.Group;
      auto at = std::ranges::lower_bound(groups, std::pair{e.Owner, key}, {}, [](const GroupAI& g) {
        return std::pair{g.owner, g.group};
      });
      valid = at != groups.end() && at->owner == e.Owner && at->group == key && at->order == 0;
    }
    if (!valid) return errorf("sim: entity %d pickup completion requires group order zero", e.ID);
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
