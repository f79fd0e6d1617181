// Worn items: putting an item from the pack into a worn slot and back, the item state a worn
// exchange gives the unit, the worn-item holder that builds and drops item spell records, and
// stock items received at mission start.
#include <algorithm>

#include "exact/exact.h"
#include "sim/combat.h"
#include "sim/death.h"
#include "sim/effectpass.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/lifestate.h"
#include "sim/nativemodifier.h"
#include "sim/notyet.h"
#include "sim/sourceequip.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::holdsRegistered;
using detail::itemRefused;
using detail::mirrorSourceStat;
using detail::packRow;
using detail::refusalIsNoChange;
using detail::setWeaponPair;
using detail::wornRow;

namespace {

bool wornSlot(std::int64_t s) {
  return s >= 1 && s <= kWornSlots;
}

std::size_t slotIndex(std::int64_t s) {
  return static_cast<std::size_t>(s - 1);
}

const ItemEffect* firstEffect(const ItemInstance& item, std::uint8_t kind) {
  for (const ItemEffect& fx : item.Effects) {
    if (fx.Kind == kind) return &fx;
  }
  return nullptr;
}

std::int64_t effectSum(const ItemInstance& item, std::uint8_t a, std::uint8_t b) {
  std::int64_t sum = 0;
  for (const ItemEffect& fx : item.Effects) {
    if (fx.Kind == a || fx.Kind == b) sum += effectValue(fx);
  }
  return sum;
}

void clearItemPair(Entity& e) {
  if (e.WeaponSpellSource != 1) return;
  e.WeaponSpell = 0;
  e.WeaponSpellLevel = 0;
  e.WeaponSpellSource = 0;
}

std::int32_t clampHealth(std::int64_t v, bool undying) {
  if (undying && v < detail::kUndyingFloor) v = detail::kUndyingFloor;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- The worn-item holder ----

std::pair<ItemInstance, bool> TakeOffWorn(WornHolder& holder, std::int64_t slot,
                                          const ItemInstance& item) {
  ItemInstance c = Clone(item);
  if (!wornSlot(slot)) return {std::move(c), false};
  if (!holder.KeepsWeaponSpell() && c.SourceEquipment.Class == 1 &&
      c.SourceEquipment.Spell.Present) {
    const bool ok = holder.DropWeaponSpell(slot, c);
    return {std::move(c), ok};
  }
  return {std::move(c), true};
}

std::pair<ItemInstance, bool> WearWorn(WornHolder& holder, std::int64_t slot,
                                       const ItemInstance& item) {
  ItemInstance c = Clone(item);
  if (!wornSlot(slot) || holder.KeepsWeaponSpell()) return {std::move(c), false};
  if (Empty(c) || c.SourceEquipment.Spell.Present) return {std::move(c), false};
  const bool ok = holder.BuildWeaponSpell(slot, c);
  return {std::move(c), ok};
}

bool WorldWornHolder::KeepsWeaponSpell() const {
  return w.game.weaponSpell == 1;
}

bool WorldWornHolder::DropWeaponSpell(std::int64_t, ItemInstance& item) {
  return replaceObjectSpell(w, item, SourceItemSpell{});
}

bool WorldWornHolder::BuildWeaponSpell(std::int64_t, ItemInstance& item) {
  const ItemEffect* fx = firstEffect(item, kEffectWeaponSpell);
  if (fx == nullptr) return false;
  const auto spell = static_cast<std::uint8_t>(fx->Operand & 0xFF);
  if (spell == 0) return false;
  const SpellRule* rule = firstSpellRow(w.spells, spell);
  if (rule == nullptr) return false;
  SourceEquipment e = item.SourceEquipment;
  if (e.Class == 0) e = itemConstructor(w, item.Code);
  if (e.Class != 1) return false;
  e.Spell = SourceItemSpell{.Present = true,
                            .ID = static_cast<std::uint8_t>(rule->ID & 0xFF),
                            .Range = rule->MaxRange,
                            .Defensive = static_cast<std::uint8_t>(rule->Defensive ? 1 : 0),
                            .ManaCost = exact::wrapUint16(rule->ManaCost)};
  if (item.ObjectID != 0) {
    // A registered item's spell record is the registry's: it changes there first.
    if (!w.savedObjects) return false;
    const ItemStack held = stackForItem(w.savedObjects, item);
    const Status changed = w.savedObjects->mutate([&](SavedObjects& r) -> Status {
      SavedItemObject* object = r.item(item.ObjectID);
      if (object == nullptr || !StackStateEqual(object->Value, held)) {
        return errs::fail(Error("sim: stale worn Weapon"));
      }
      object->Value.Item.SourceEquipment = e;
      return putItemSpell(r, item.ObjectID, e.Spell);
    });
    if (!changed) return false;
  }
  item.SourceEquipment = e;
  return true;
}

// ---- Item state of a worn exchange ----

void learnItemSpells(World& w, std::size_t row, const ItemInstance& added) {
  for (const ItemEffect& fx : added.Effects) {
    if (fx.Kind != kEffectLearnedSpell) continue;
    LearnBookSpell(w.entities[row], static_cast<std::uint16_t>(fx.Operand & 0xFFFF), w.spells);
  }
}

Status applyEquipmentItemState(World& w, std::size_t row, const ItemInstance& removed,
                               const ItemInstance& added, bool observe) {
  // The game's own stat blocks follow the worn items first.
  applyNativeEquipmentChange(w, row, removed, added);
  Entity& e = w.entities[row];
  const std::int32_t before_hp = e.HP;
  const std::int32_t max_mana = e.MaxMana;
  e.HP = clampHealth(std::int64_t{e.HP} + effectSum(added, kEffectHealth, kEffectHealthBonus) -
                         effectSum(removed, kEffectHealth, kEffectHealthBonus),
                     e.Undying);
  mirrorSourceStat(e, detail::kHealthStat, e.HP);
  if (observe && effectSum(removed, kEffectHealth, kEffectHealth) >
                     effectSum(added, kEffectHealth, kEffectHealth)) {
    observeLoss(w, row, before_hp);
  }
  if (max_mana > 0) {
    Entity& m = w.entities[row];
    m.Mana = clampHealth(std::int64_t{m.Mana} + effectSum(added, kEffectMana, kEffectManaBonus) -
                             effectSum(removed, kEffectMana, kEffectManaBonus),
                         false);
    mirrorSourceStat(m, detail::kManaStat, m.Mana);
    learnItemSpells(w, row, added);
  }
  return {};
}

// ---- Equipping ----

void wearWorn(World& w, std::size_t row, std::int64_t slot) {
  if (row >= w.entities.size() || !wornSlot(slot)) return;
  const std::optional<SavedObjects> registry = w.savedObjects;
  ItemInstance& at = wornRow(w, row)[slotIndex(slot)];
  const ItemInstance old = at;
  WorldWornHolder holder{w, row};
  auto [worn, built] = WearWorn(holder, slot, old);
  if (!built) return;
  wornRow(w, row)[slotIndex(slot)] = std::move(worn);
  if (w.savedObjects && validateSavedObjects(w)) {
    w.savedObjects = registry;
    wornRow(w, row)[slotIndex(slot)] = old;
  }
}

namespace {

// The plain path of equipping, on a working copy: every step must succeed for the change to
// stand, so a displaced item never ends neither worn nor carried.
Status equipHere(World& c, std::size_t r, std::size_t p, std::int64_t s, std::int64_t d,
                 std::span<const ItemInstance> preferred) {
  const LoadBefore before = beginLoadMutation(c, r);
  if (c.entities[r].ActorLoad.Present)
    c.entities[r].ActorLoad.InsertIndex = static_cast<std::uint32_t>(p);
  const ItemStack stack = packRow(c, r)[p];
  const ItemInstance added = Instance(stack);
  WornSlots& worn = wornRow(c, r);
  ItemInstance old = worn[slotIndex(s)];
  ItemInstance other = d != 0 ? worn[slotIndex(d)] : ItemInstance{};
  worn[slotIndex(s)] = Clone(added);
  VM_CHECK(applyEquipmentItemState(c, r, old, added, true));
  if (s == 1) setWeaponPair(c.entities[r], added);
  WorldWornHolder holder{c, r};
  auto [taken, taken_ok] = TakeOffWorn(holder, s, old);
  if (!taken_ok) return errs::fail(itemRefused());
  auto& pack = packRow(c, r);
  if (stack.Count == 1) {
    if (Empty(taken)) {
      pack.erase(pack.begin() + static_cast<std::ptrdiff_t>(p));
    } else {
      pack[p] = ItemStack{std::move(taken), 1};
    }
  } else {
    pack[p].Count -= 1;
    if (!Empty(taken) && !addCarried(c, r, {}, ItemStack{std::move(taken), 1})) {
      return errs::fail(itemRefused());
    }
  }
  if (!Empty(other)) {
    wornRow(c, r)[slotIndex(d)] = ItemInstance{};
    VM_CHECK(applyEquipmentItemState(c, r, other, ItemInstance{}, true));
    if (d == 1) clearItemPair(c.entities[r]);
    auto [off, off_ok] = TakeOffWorn(holder, d, other);
    if (!off_ok || !addCarried(c, r, {}, ItemStack{std::move(off), 1})) {
      return errs::fail(itemRefused());
    }
  }
  if (!c.entities[r].ActorLoad.Present && !hasNullOrderedSlot(packRow(c, r))) {
    packRow(c, r) = foldContainer(packRow(c, r));
  }
  if (!finishLoadMutation(c, r, before)) return errs::fail(itemRefused());
  VM_CHECK(clearFelled(c, r));
  if (s == 1) wearWorn(c, r, 1);
  if (!preferred.empty() && StackStateEqual(ItemStack{added, 1}, ItemStack{preferred.front(), 1})) {
    wornRow(c, r)[slotIndex(s)] = Clone(preferred.front());
  }
  return {};
}

Status unequipHere(World& c, std::size_t r, std::int64_t s) {
  const LoadBefore before = beginLoadMutation(c, r);
  ItemInstance item = wornRow(c, r)[slotIndex(s)];
  wornRow(c, r)[slotIndex(s)] = ItemInstance{};
  VM_CHECK(applyEquipmentItemState(c, r, item, ItemInstance{}, true));
  if (s == 1) clearItemPair(c.entities[r]);
  WorldWornHolder holder{c, r};
  auto [off, off_ok] = TakeOffWorn(holder, s, item);
  if (!off_ok || !addCarried(c, r, {}, ItemStack{std::move(off), 1})) {
    return errs::fail(itemRefused());
  }
  if (!finishLoadMutation(c, r, before)) return errs::fail(itemRefused());
  return clearFelled(c, r);
}

// A registry, when the world keeps one, must still agree with the world after a change.
bool registryRefuses(const World& w) {
  return w.savedObjects && validateSavedObjects(w);
}

}  // namespace

void detail::setWeaponPair(Entity& e, const ItemInstance& weapon) {
  const CastSpellOf cast = CastSpell(weapon);
  if (cast.found) {
    e.WeaponSpell = cast.spell;
    e.WeaponSpellLevel = cast.level;
    e.WeaponSpellSource = 1;
  } else {
    clearItemPair(e);
  }
}

Status equip(World& w, std::size_t row, std::int64_t p, std::int64_t s, std::int64_t d,
             std::span<const ItemInstance> preferred) {
  if (row >= w.entities.size()) return {};
  if (w.entities[row].ActorLoad.Source.Class != 0) {
    return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
      if (!sourceEquipCommandTraced(c, row, p, nullptr) || registryRefuses(c)) {
        return errs::fail(itemRefused());
      }
      return clearFelled(c, row);
    }));
  }
  if (holdsRegistered(w, row)) {
    if (p < 0) return {};
    VM_CHECK(refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
      if (!equipSavedNative(c, row, static_cast<std::size_t>(p), s, d) || registryRefuses(c)) {
        return errs::fail(itemRefused());
      }
      return clearFelled(c, row);
    })));
    if (s == 1) wearWorn(w, row, 1);
    return {};
  }
  if (!sourceMutationReady(w, row)) return {};
  const auto& pack = packRow(w, row);
  if (p < 0 || p >= static_cast<std::int64_t>(pack.size())) return {};
  const ItemStack& stack = pack[static_cast<std::size_t>(p)];
  if (stack.Item.Code == 0 || stack.Count == 0) return {};
  if (!wornSlot(s) || d < 0 || d > kWornSlots || d == s) return {};
  return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) {
    return equipHere(c, row, static_cast<std::size_t>(p), s, d, preferred);
  }));
}

Status unequip(World& w, std::size_t row, std::int64_t s) {
  if (row >= w.entities.size()) return {};
  if (w.entities[row].ActorLoad.Source.Class != 0) {
    return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
      if (!sourceUnequipCommandTraced(c, row, s, true, nullptr).ok || registryRefuses(c)) {
        return errs::fail(itemRefused());
      }
      return clearFelled(c, row);
    }));
  }
  if (holdsRegistered(w, row)) {
    return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
      if (!unequipSavedNative(c, row, s) || registryRefuses(c)) return errs::fail(itemRefused());
      return clearFelled(c, row);
    }));
  }
  if (!sourceMutationReady(w, row) || !wornSlot(s)) return {};
  const ActorLoad& load = w.entities[row].ActorLoad;
  if (load.Present && !load.ContainerPresent) return {};
  if (Empty(wornRow(w, row)[slotIndex(s)])) return {};
  return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) { return unequipHere(c, row, s); }));
}

Result<bool> ReceiveStockItem(World& w, EntityID id, std::int64_t s, std::int64_t d, bool use,
                              std::span<const ItemInstance> preferred, const ItemInstance& x) {
  const std::int64_t idx = indexOfEntity(w.entities, id);
  if (idx < 0 || Empty(x) || w.savedObjects ||
      w.entities[static_cast<std::size_t>(idx)].ActorLoad.Present) {
    return false;
  }
  const auto row = static_cast<std::size_t>(idx);
  const PackPlace q = addCarriedUnmerged(w, row, ItemStack{Clone(x), 1});
  if (!q.ok) return false;
  if (use) {
    if (x.Kind == kKindPotion) {
      VM_TRY(bool drunk, usePotion(w, row, static_cast<std::int64_t>(q.position)));
      (void)drunk;
    } else if (s > 0) {
      VM_CHECK(equip(w, row, static_cast<std::int64_t>(q.position), s, d, preferred));
    }
  }
  packRow(w, row) = foldContainer(packRow(w, row));
  recomputeLoad(w, row);
  return true;
}

std::pair<std::array<std::uint16_t, kWornSlots>, bool> Equipped(const World& w, EntityID id) {
  std::array<std::uint16_t, kWornSlots> codes{};
  const std::int64_t idx = indexOfEntity(w.entities, id);
  if (idx < 0) return {codes, false};
  if (static_cast<std::size_t>(idx) < w.equipment.size()) {
    const WornSlots& worn = w.equipment[static_cast<std::size_t>(idx)];
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = worn[i].Code;
  }
  return {codes, true};
}

std::pair<WornSlots, bool> EquippedItems(const World& w, EntityID id) {
  const std::int64_t idx = indexOfEntity(w.entities, id);
  if (idx < 0) return {WornSlots{}, false};
  if (static_cast<std::size_t>(idx) >= w.equipment.size()) return {WornSlots{}, true};
  WornSlots out = w.equipment[static_cast<std::size_t>(idx)];
  for (ItemInstance& i : out) i = Clone(i);
  return {out, true};
}

Status reclassAfterEquipment(World& w, std::size_t index) {
  if (!w.equipmentClass || index >= w.entities.size()) return {};
  Entity& e = w.entities[index];
  if (e.ClientClassFixed) return {};
  const WornSlots none{};
  const WornSlots& worn = index < w.equipment.size() ? w.equipment[index] : none;
  e.Class = w.equipmentClass(e, worn);
  return {};
}

}  // namespace vellmark::sim
