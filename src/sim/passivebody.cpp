#include "sim/passivebody.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/attack.h"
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
  const WornSlots& worn = w.equipment[row];
  for (std::size_t k = 0; k < worn.size(); ++k) {
    if (!Empty(worn[k])) body.Worn[k] = passiveItem(w, worn[k]);
  }
  body.Carried = passiveStacks(w, w.carried[row]);
  if (body.Carried.size() > kPassiveStackCap) body.Carried.resize(kPassiveStackCap);
  if (heldWeaponOnly(w, body.ID, body.Worn)) body.Worn[0] = ItemInstance{};
  return body;
}

bool holdsNothing(const PassiveBody& body) {
  return body.Carried.empty() && std::all_of(body.Worn.begin(), body.Worn.end(),
                                             [](const ItemInstance& i) { return Empty(i); });
}

}  // namespace vellmark::sim
