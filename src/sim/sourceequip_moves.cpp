// Equip and unequip for units that keep a game-form record: every step keeps the record, load,
// effects and weapon spell in step, and can be traced for a caller that replays the move.
#include <algorithm>

#include "exact/exact.h"
#include "sim/deathroll.h"
#include "sim/items_internal.h"
#include "sim/items_registry.h"
#include "sim/source.h"
#include "sim/sourceequip_trace.h"
#include "sim/spells.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

using Kind = SourceEquipmentPlaceKind;

struct Attached {
  std::uint32_t ticket = 0;
  ItemInstance displaced;
  bool ok = false;
};

bool packRefused(const Entity& e) {
  return e.ActorLoad.Present && !e.ActorLoad.ContainerPresent;
}

// Registered items are not handled here yet: the object registry keeps no items, so a world
// with one is refused before any step.
bool registryFree(const World& w) {
  return !w.savedObjects;
}

// The rows a table gives an item that has no game-form data yet; a registry row would be
// completed too, which waits on the registry.
bool bindConstructedRow(const World& w, const ItemInstance& item) {
  return item.ObjectID == 0 || registryFree(w);
}

// A weapon's spell effect names a spell of the table, which the worn value then carries.
bool sourcePrepareWeaponTraced(World& w, ItemInstance& item, SourceEquipmentTrace* trace,
                               std::uint32_t ticket) {
  const auto fx = std::ranges::find(item.Effects, std::uint8_t{41}, &ItemEffect::Kind);
  if (fx == item.Effects.end()) return true;
  const std::uint32_t id = fx->Operand & 0xFF;
  const auto rule =
      std::ranges::find(w.spells, id, [](const SpellRule& s) -> std::uint32_t { return s.ID; });
  if (rule == w.spells.end()) return false;
  const SourceItemSpell spell{.Present = true,
                              .ID = static_cast<std::uint8_t>(rule->ID & 0xFF),
                              .Range = rule->MaxRange,
                              .Defensive = static_cast<std::uint8_t>(rule->Defensive ? 1 : 0),
                              .ManaCost = exact::wrapUint16(rule->ManaCost)};
  item.SourceEquipment.Spell = spell;
  return sourceTraceSpell(w, trace, ticket, spell);
}

bool sourcePutCarriedTraced(World& w, std::size_t row, SourceEquipmentTrace* trace,
                            std::uint32_t ticket, const ItemInstance& item) {
  std::int64_t count = 1;
  if (trace != nullptr && trace->topology) {
    if (!sourceTopologyPutCarried(w, row, *trace, ticket, item)) return false;
    count = trace->topology->countOf(ticket);
  } else if (trace != nullptr) {
    const PackPlace placed = addCarriedUnmerged(w, row, ItemStack{item, 1});
    if (!placed.ok) return false;
    trace->put(ticket, Kind::Pack, static_cast<std::int32_t>(placed.position));
  } else if (!addCarried(w, row, {}, ItemStack{item, 1})) {
    return false;
  }
  ActorLoad& load = w.entities[row].ActorLoad;
  load.Accumulator = exact::wrapInt32(load.Accumulator + count * item.Weight);
  (void)syncSavedPack(w, row);
  return true;
}

SourceRemoved sourceRemoveEquipmentTraced(World& w, std::size_t row, std::int64_t slot,
                                          SourceEquipmentTrace* trace, std::uint32_t ticket) {
  const auto at = static_cast<std::size_t>(slot - 1);
  ItemInstance item = w.equipment[row][at];
  const SourceSlotChoice choice = sourceEquipmentSlot(item, SourceNow(w.entities[row]));
  if (!choice.Allowed || choice.Slot != slot) return {};
  const std::int32_t weight = item.Weight;
  switch (item.SourceEquipment.Class) {
    case 1:
      if (!sourceEquipmentEffects(w, row, -1, item.Effects)) return {};
      if (!sourceWeaponFields(w, row, -1, item)) return {};
      sourceWeaponRemoved(w, row, item);
      if (!sourceEquipmentLoad(w, row, -weight)) return {};
      // The weapon's spell belongs to its wearer; the item leaves without it.
      item.SourceEquipment.Spell = {};
      if (!sourceTraceSpell(w, trace, ticket, SourceItemSpell{})) return {};
      break;
    case 2:
      if (!sourceEquipmentLoad(w, row, -weight)) return {};
      sourceEquipmentDefence(w, row, -1, item);
      w.equipment[row][at] = ItemInstance{};
      if (!sourceEquipmentEffects(w, row, -1, item.Effects)) return {};
      break;
    default:
      if (!sourceEquipmentLoad(w, row, -weight)) return {};
      sourceEquipmentDefence(w, row, -1, item);
      if (!sourceEquipmentEffects(w, row, -1, item.Effects)) return {};
      break;
  }
  w.equipment[row][at] = ItemInstance{};
  if (trace != nullptr && trace->topology) trace->topology->worn[at] = 0;
  Entity& e = w.entities[row];
  if (slot == 1 && e.WeaponSpellSource == 1) {
    e.WeaponSpell = 0;
    e.WeaponSpellLevel = 0;
    e.WeaponSpellSource = 0;
  }
  return {std::move(item), true};
}

// Takes slot c off to the pack, if it holds anything.
bool clearToPack(World& w, std::size_t row, std::int64_t c, SourceEquipmentTrace* trace) {
  if (Empty(w.equipment[row][static_cast<std::size_t>(c - 1)])) return true;
  const std::uint32_t t = traceTake(trace, Kind::Worn, static_cast<std::int32_t>(c - 1), false);
  SourceRemoved off = sourceRemoveEquipmentTraced(w, row, c, trace, t);
  return off.ok && sourcePutCarriedTraced(w, row, trace, t, off.Item);
}

Attached sourceAttachEquipmentTraced(World& w, std::size_t row, SourceEquipmentTrace* trace,
                                     std::uint32_t ticket, const ItemInstance& incoming) {
  ItemInstance item = constructItemWith(w.itemWeights, incoming);
  const SourceSlotChoice choice = sourceEquipmentSlot(item, SourceNow(w.entities[row]));
  if (!choice.Allowed) return {};
  const std::int64_t s = choice.Slot;
  const auto at = static_cast<std::size_t>(s - 1);
  if (!bindConstructedRow(w, item)) return {};
  if (s == 1 && !sourcePrepareWeaponTraced(w, item, trace, ticket)) return {};
  Attached out;
  if (!Empty(w.equipment[row][at])) {
    out.ticket = traceTake(trace, Kind::Worn, static_cast<std::int32_t>(at), false);
    SourceRemoved old = sourceRemoveEquipmentTraced(w, row, s, trace, out.ticket);
    if (!old.ok) return {};
    out.displaced = std::move(old.Item);
  }
  if (s == 1 && sourceNeedsBothHands(item)) {
    if (!clearToPack(w, row, 2, trace)) return {};
  } else if (s == 2 && !Empty(w.equipment[row][0]) && sourceNeedsBothHands(w.equipment[row][0])) {
    if (!clearToPack(w, row, 1, trace)) return {};
  }
  if (item.ObjectID != 0 && !registryFree(w)) return {};
  if (trace != nullptr && trace->topology) {
    const auto& spells = trace->topology->spells;
    if (const auto it = spells.find(trace->topology->occurrenceOf(ticket)); it != spells.end()) {
      item.SourceEquipment.Spell = it->second;
    }
  }
  w.equipment[row][at] = item;
  tracePut(trace, ticket, Kind::Worn, static_cast<std::int32_t>(at));
  if (item.SourceEquipment.Class == 1) {
    detail::setWeaponPair(w.entities[row], item);
    if (!sourceWeaponFields(w, row, 1, item)) return {};
    sourceWeaponWorn(w, row, item);
  } else {
    sourceEquipmentDefence(w, row, 1, item);
  }
  if (!sourceEquipmentLoad(w, row, item.Weight)) return {};
  if (!sourceEquipmentEffects(w, row, 1, item.Effects)) return {};
  out.ok = true;
  return out;
}

std::optional<std::size_t> sourceActorRow(const World& w, EntityID actor) {
  const std::optional<std::size_t> row = detail::rowOf(w, actor);
  if (!row || w.entities[*row].ActorLoad.Source.Class == 0) return std::nullopt;
  return row;
}

}  // namespace

bool sourceEquipCommandTraced(World& w, std::size_t row, std::int64_t p,
                              SourceEquipmentTrace* trace) {
  if (!registryFree(w) || !sourceMutationReady(w, row) || packRefused(w.entities[row])) {
    return false;
  }
  std::vector<ItemStack>& pack = w.carried[row];
  if (p < 0 || p >= static_cast<std::int64_t>(pack.size())) return false;
  const auto at = static_cast<std::size_t>(p);
  if (trace != nullptr && !trace->validAliases(pack, p)) return false;
  const ItemInstance item = constructItemWith(w.itemWeights, pack[at].Item);
  if (!sourceEquipmentSlot(item, SourceNow(w.entities[row])).Allowed) return false;
  ActorLoad& load = w.entities[row].ActorLoad;
  load.Accumulator = exact::wrapInt32(std::int64_t{load.Accumulator} - item.Weight);
  load.InsertIndex = static_cast<std::uint32_t>(at);
  const bool split = pack[at].Count >= 2;
  if (split && trace != nullptr) {
    // The other positions that show this stack lose the item too.
    for (const std::int32_t a : trace->aliases) {
      pack[static_cast<std::size_t>(a)].Count -= 1;
      load.Accumulator = exact::wrapInt32(std::int64_t{load.Accumulator} - item.Weight);
    }
  }
  ItemInstance taken = pack[at].Item;
  if (split) {
    pack[at].Count -= 1;
  } else {
    pack.erase(pack.begin() + p);
  }
  const std::uint32_t t = traceTake(trace, Kind::Pack, static_cast<std::int32_t>(p), split);
  if (split) taken = CloneSplitItemValue(w.spells, taken);
  taken = constructItemWith(w.itemWeights, taken);
  (void)syncSavedPack(w, row);
  Attached on = sourceAttachEquipmentTraced(w, row, trace, t, taken);
  if (!on.ok) return false;
  if (!Empty(on.displaced) && !sourcePutCarriedTraced(w, row, trace, on.ticket, on.displaced)) {
    return false;
  }
  return sourceEquipmentLoad(w, row, 0);
}

SourceRemoved sourceUnequipCommandTraced(World& w, std::size_t row, std::int64_t slot, bool to_pack,
                                         SourceEquipmentTrace* trace) {
  if (!registryFree(w) || !sourceMutationReady(w, row) || slot < 1 || slot > kWornSlots ||
      packRefused(w.entities[row])) {
    return {};
  }
  const std::uint32_t t = traceTake(trace, Kind::Worn, static_cast<std::int32_t>(slot - 1), false);
  SourceRemoved off = sourceRemoveEquipmentTraced(w, row, slot, trace, t);
  if (!off.ok) return {};
  if (to_pack) {
    if (!sourcePutCarriedTraced(w, row, trace, t, off.Item)) return {};
  } else {
    tracePut(trace, t, Kind::External, 0);
  }
  if (!sourceEquipmentLoad(w, row, 0)) return {};
  return off;
}

bool EquipSourceCarried(World& w, EntityID actor, std::int64_t position,
                        std::span<const SourceEquipmentOperation> ops) {
  OpenedSourceOperation open = sourceEquipmentOperation(w, actor, nullptr, ops);
  if (!open.ok) return false;
  const std::optional<std::size_t> row = sourceActorRow(w, actor);
  if (!row) return false;
  SourceMutation m = sourceMutationCopy(w, *row);
  if (!sourceEquipCommandTraced(m.world(), *row, position, open.trace.get())) return false;
  m.commit(w);
  open.op.publish(open.trace.get(), 0);
  return true;
}

bool EquipSourceItem(World& w, EntityID actor, std::span<const SourceEquipmentOperation> ops,
                     const ItemInstance& item) {
  OpenedSourceOperation open = sourceEquipmentOperation(w, actor, &item, ops);
  if (!open.ok || !open.op.PackAliases.empty()) return false;
  const std::optional<std::size_t> row = sourceActorRow(w, actor);
  if (!row || !sourceMutationReady(w, *row)) return false;
  // An item held by the registry comes in through its external handle, which waits on the
  // registry keeping items.
  if (item.ObjectID != 0 || !registryFree(w)) return false;
  SourceMutation m = sourceMutationCopy(w, *row);
  World& c = m.world();
  SourceEquipmentTrace* trace = open.trace.get();
  const std::uint32_t t = traceTake(trace, Kind::External, 0, false);
  Attached on = sourceAttachEquipmentTraced(c, *row, trace, t, item);
  if (!on.ok) return false;
  if (!Empty(on.displaced) && !sourcePutCarriedTraced(c, *row, trace, on.ticket, on.displaced)) {
    return false;
  }
  if (!sourceEquipmentLoad(c, *row, 0)) return false;
  m.commit(w);
  open.op.publish(trace, 0);
  return true;
}

SourceRemoved UnequipSource(World& w, EntityID actor, std::int64_t slot, bool to_pack,
                            std::span<const SourceEquipmentOperation> ops) {
  OpenedSourceOperation open = sourceEquipmentOperation(w, actor, nullptr, ops);
  if (!open.ok || !open.op.PackAliases.empty()) return {};
  const std::optional<std::size_t> row = sourceActorRow(w, actor);
  if (!row) return {};
  SourceMutation m = sourceMutationCopy(w, *row);
  SourceRemoved off = sourceUnequipCommandTraced(m.world(), *row, slot, to_pack, open.trace.get());
  if (!off.ok) return {};
  // Items with a registry identity never get this far, so nothing is reserved outside.
  m.commit(w);
  open.op.publish(open.trace.get(), 0);
  return off;
}

namespace {

constexpr std::array<std::int64_t, kWornSlots> kDropOrder = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::uint32_t kClosedInsertIndex = 10000;

bool terminalLootSteps(World& w, std::size_t index, std::int32_t x, std::int32_t y, bool found) {
  if (!sourceMutationReady(w, index) || packRefused(w.entities[index])) return false;
  const bool suppressed = w.entities[index].SuppressCorpseLoot || w.entities[index].SuppressRewards;
  if (!found && !suppressed) return true;
  for (const std::int64_t slot : kDropOrder) {
    const ItemInstance& item = w.equipment[index][static_cast<std::size_t>(slot - 1)];
    if (Empty(item)) continue;
    if (slot >= 3 && w.entities[index].ActorLoad.Source.Class != 2) continue;
    if (slot == 1) {
      const SourceEquipment& s = item.SourceEquipment;
      if (!s.Definition.Present) return false;
      // A weapon the body is not suited to give up stays in its hand.
      if (s.Class == 1 && s.Definition.Suitable == 0) continue;
    }
    SourceRemoved off = sourceRemoveEquipmentTraced(w, index, slot, nullptr, 0);
    if (!off.ok || !sourcePutCarriedTraced(w, index, nullptr, 0, off.Item)) return false;
  }
  // Registered packs are disposed of or dropped through the registry, which keeps no items yet.
  if (w.savedObjects) return false;
  if (suppressed) {
    w.carried[index].clear();
    w.entities[index].ActorLoad.InsertIndex = kClosedInsertIndex;
    w.entities[index].ActorLoad.Accumulator = 0;
  }
  if (found) {
    const DeathLoot loot = deathRoll(w, index);
    if (loot.present && !sourcePutCarriedTraced(w, index, nullptr, 0, loot.item)) return false;
    const auto gold = static_cast<std::uint32_t>(loot.gold);
    if (gold != 0 || !w.carried[index].empty()) {
      std::vector<ItemInstance> items = expandItems(w.carried[index]);
      if (deathSackRefuses(w, x, y)) items.clear();
      if ((gold != 0 || !items.empty()) && !pourSack(w, x, y, gold, items)) return false;
    }
  }
  w.carried[index].clear();
  Entity& e = w.entities[index];
  e.ActorLoad.ContainerPresent = true;
  e.ActorLoad.InsertIndex = kClosedInsertIndex;
  e.ActorLoad.Accumulator = 0;
  e.ActorLoad.Source = SourceNow(e);
  (void)syncSavedPack(w, index);
  if (e.CurrentProfileBasis != 0) return true;
  e.Load = CurrentLoad(e.ActorLoad);
  e.ActorLoad.Source = SourceNow(e);
  if (!deriveSource(w, index)) return false;
  Entity& d = w.entities[index];
  if (d.Decay != 0) d.Defence >>= 1;
  d.ActorLoad.Source = SourceNow(d);
  return true;
}

}  // namespace

bool sourceTerminalLoot(World& w, std::size_t index, std::int32_t x, std::int32_t y, bool found) {
  // The drop reports no damage: the observation is set aside while it runs.
  DamageObservation* const observed = w.damageObservation;
  w.damageObservation = nullptr;
  const bool ok = terminalLootSteps(w, index, x, y, found);
  w.damageObservation = observed;
  return ok;
}

}  // namespace vellmark::sim
