#include "sim/passivebody.h"

#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/attack.h"
#include "sim/terminalactors.h"
#include "sim/world.h"

namespace vellmark::sim {

PassiveBody Clone(const PassiveBody& body) {
  return body;
}

ItemInstance passiveItem(const World& w, const ItemInstance& item) {
  ItemInstance out = item;
  out.ObjectID = 0;
  out.NativeRecord.reset();
  if (!out.WeightPresent) {
    out.Weight = exact::wrapInt16(itemWeightOf(w, out.Code));
    out.WeightPresent = true;
  }
  out.SourceEquipment.Definition = SourceWeaponDefinition{};
  out.SourceEquipment.EffectsUnsupported = false;
  return out;
}

std::vector<ItemStack> passiveStacks(const World& w, std::span<const ItemStack> stacks) {
  std::vector<ItemStack> out;
  for (const ItemStack& s : stacks) {
    const ItemInstance item = passiveItem(w, s.Item);
    std::uint32_t left = s.Count;
    while (left > 0) {
      const std::uint32_t piece = std::min(left, kPassiveStackCap);
      out.push_back({.Item = item, .Count = piece});
      left -= piece;
    }
  }
  return out;
}

Entity passiveEntity(Entity e) {
  e.attackNotice = AttackNotice{};
  e.AreaHitCount = 0;
  e.NativeBasis = NativeActorBasis{};
  e.KillCreditSource = 0;
  e.HasKillCredit = false;
  clearAllOrders(e);
  e.HasEscortTarget = false;
  e.EscortTarget = 0;
  e.Pursuit.Held = false;
  e.Pursuit.Victim = 0;
  if (e.HeldOrder.Kind == 2) e.HeldOrder = HeldOrder{};
  return e;
}

bool heldWeaponOnly(const World& w, EntityID id, const WornSlots& worn) {
  if (Empty(worn[0])) return false;
  if (!std::all_of(worn.begin() + 1, worn.end(), [](const ItemInstance& i) { return Empty(i); })) {
    return false;
  }
  const auto dead = std::find_if(w.originalDead.begin(), w.originalDead.end(),
                                 [&](const OriginalDeadRecord& r) { return r.ID == id; });
  return dead != w.originalDead.end() && dead->Source.Class == 1;
}

PassiveBody passiveHoldings(const World& w, std::size_t row) {
  PassiveBody body;
  body.ID = w.entities[row].ID;
  if (row < w.equipment.size()) {
    const WornSlots& worn = w.equipment[row];
    for (std::size_t k = 0; k < worn.size(); ++k) {
      if (!Empty(worn[k])) body.Worn[k] = passiveItem(w, worn[k]);
    }
  }
  if (row < w.carried.size()) body.Carried = passiveStacks(w, w.carried[row]);
  if (body.Carried.size() > kPassiveStackCap) body.Carried.resize(kPassiveStackCap);
  if (heldWeaponOnly(w, body.ID, body.Worn)) body.Worn[0] = ItemInstance{};
  return body;
}

bool holdsNothing(const PassiveBody& body) {
  return body.Carried.empty() && std::all_of(body.Worn.begin(), body.Worn.end(),
                                             [](const ItemInstance& i) { return Empty(i); });
}

bool passiveItemForm(const ItemInstance& item) {
  return item.ObjectID == 0 && !item.NativeRecord && item.Code != 0 && item.WeightPresent &&
         !ValidateWeight(item) && item.SourceEquipment.Definition == SourceWeaponDefinition{} &&
         !item.SourceEquipment.EffectsUnsupported;
}

bool passiveBodyOwner(const World& w, EntityID id) {
  if (const CurrentTerminalActor* t = terminalActorOf(w, id)) return !LeavesNoBody(*t);
  const OriginalDeadRecord* d = originalDeadOf(w, id);
  return d != nullptr && d->Current.Stage != 0;
}

void sortPassiveBodies(World& w) {
  std::ranges::stable_sort(w.passiveBodies, {}, &PassiveBody::ID);
}

std::vector<PassiveBody> PassiveBodies(const World& w) {
  return w.passiveBodies;
}

namespace {

// Puts the body in place of any body of its identity, keeping the list sorted; a body that holds
// nothing only takes the old one away.
void replaceBody(World& w, PassiveBody body) {
  std::erase_if(w.passiveBodies, [&](const PassiveBody& b) { return b.ID == body.ID; });
  if (holdsNothing(body)) return;
  w.passiveBodies.push_back(std::move(body));
  sortPassiveBodies(w);
}

}  // namespace

Status RestorePassiveBodies(World* w, std::span<const PassiveBody> bodies) {
  if (w == nullptr) return errs::fail("sim: passive body restore has no world");
  std::vector<PassiveBody> previous = w->passiveBodies;
  for (const PassiveBody& given : bodies) {
    PassiveBody body = Clone(given);
    for (ItemInstance& item : body.Worn) {
      if (!Empty(item)) item = passiveItem(*w, item);
    }
    body.Carried = passiveStacks(*w, body.Carried);
    if (body.Body) body.Body = passiveEntity(*body.Body);
    replaceBody(*w, std::move(body));
  }
  if (auto err = passiveBodiesFault(*w)) {
    w->passiveBodies = std::move(previous);
    return errs::fail(std::move(*err));
  }
  return {};
}

void retainPassiveBody(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!passiveBodyOwner(w, e.ID)) return;
  PassiveBody body = passiveHoldings(w, row);
  if (holdsNothing(body)) return;
  if (e.MapUnitID == 0 && e.SourceBinding.Class == 0) body.Body = passiveEntity(e);
  replaceBody(w, std::move(body));
}

std::optional<Error> passiveBodiesFault(const World& w) {
  if (w.passiveBodies.size() > w.originalDead.size() + w.currentTerminalActors.size()) {
    return Error("sim: more passive bodies than terminal rows");
  }
  for (std::size_t k = 0; k < w.passiveBodies.size(); ++k) {
    const PassiveBody& b = w.passiveBodies[k];
    if ((k > 0 && b.ID <= w.passiveBodies[k - 1].ID) || indexOfEntity(w.entities, b.ID) >= 0 ||
        !passiveBodyOwner(w, b.ID) || holdsNothing(b) || b.Carried.size() > kPassiveStackCap) {
      return gofmt::errorf("sim: invalid passive body %d", b.ID);
    }
    if (b.Body) {
      const bool owned = std::ranges::any_of(
          w.currentTerminalActors, [&](const auto& r) { return r.ID == b.ID && r.MapUnitID == 0; });
      if (!owned || b.Body->ID != b.ID || b.Body->MapUnitID != 0 ||
          b.Body->SourceBinding.Class != 0) {
        return gofmt::errorf("sim: passive body %d has no departed native owner", b.ID);
      }
    }
    for (const ItemInstance& item : b.Worn) {
      if (!Empty(item) && !passiveItemForm(item)) {
        return gofmt::errorf("sim: invalid passive worn item on %d", b.ID);
      }
    }
    for (const ItemStack& s : b.Carried) {
      if (s.Count == 0 || s.Count > kPassiveStackCap || !passiveItemForm(s.Item)) {
        return gofmt::errorf("sim: invalid passive carried item on %d", b.ID);
      }
    }
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
