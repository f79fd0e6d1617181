#include "mapload/sourcetown.h"

#include <algorithm>
#include <vector>

#include "mapload/itemnames.h"
#include "mapload/memberitems.h"
#include "mapload/originalhuman.h"
#include "mapload/partyload.h"
#include "mapload/sourceactors.h"
#include "mapload/spellbooks.h"
#include "sim/headlessops.h"
#include "sim/items_ops.h"
#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::mapload {

TownEquipped SourceTownEquipment(const data::Table* table, const PartyMember& member, int carried,
                                 int slot, bool to_pack, const shopitem::ItemInstance& item,
                                 std::span<const sim::SourceEquipmentOperation> ops) {
  const auto refused = [&] { return TownEquipped{clonePartyMember(member), {}, false}; };
  if (ops.size() > 1 || !member.Carry || !member.Carry->LiveLoad ||
      member.Carry->LiveLoad->Inventory.Source.Class == 0 || !ValidatePartyLoad(member)) {
    return refused();
  }
  sim::SourceEquipmentOperation op = ops.empty() ? sim::SourceEquipmentOperation{} : ops[0];
  const bool in_use = op.Topology != nullptr || op.Receipt != nullptr || !op.PackAliases.empty();
  sim::SourceEquipmentReceipt scratch;
  sim::SourceEquipmentReceipt* const caller = op.Receipt;
  if (caller != nullptr) op.Receipt = &scratch;

  sim::Entity unit;
  unit.ID = 1;
  unit.HP = 1;
  unit.MaxHP = 1;
  unit.Book = member.Book;
  unit.KnownSpells = member.KnownSpells;
  sim::Stock stock;
  stock.ID = 1;
  stock.LoadState = member.Carry->LiveLoad;
  stock.OrderedStacks = member.Carry->OrderedStacks;
  stock.ItemInstances = MemberCarriedItems(table, member);
  const WornList worn = MemberItemEquipment(table, member);
  std::ranges::copy(worn, stock.EquippedItems.begin());
  shopitem::ItemInstance incoming = item;
  if (in_use) {
    // The caller names its objects by its own identities; registry ones mean nothing here.
    if (stock.OrderedStacks) {
      for (sim::ItemStack& s : *stock.OrderedStacks) s.Item.ObjectID = 0;
    }
    for (shopitem::ItemInstance& i : stock.ItemInstances) i.ObjectID = 0;
    for (shopitem::ItemInstance& i : stock.EquippedItems) i.ObjectID = 0;
    incoming.ObjectID = 0;
  }
  auto made = sim::NewStockedSpelledWorld(0, 1, 1, 0, {&unit, 1}, {}, {}, {}, {}, {stock},
                                          SpellRules(table));
  if (!made) return refused();
  sim::World& w = *made;
  sim::BindSourceDerive(
      w, [](std::int32_t accumulator, const rules::Rules& rules, const sim::SourceActor& record) {
        return deriveSourceActor(record, accumulator, rules);
      });
  std::vector<std::uint16_t> codes;
  for (const shopitem::ItemInstance& i : stock.ItemInstances) codes.push_back(i.Code);
  for (const shopitem::ItemInstance& i : stock.EquippedItems) codes.push_back(i.Code);
  codes.push_back(incoming.Code);
  DeclareCodeWeights(&w, table, codes);

  const std::span<const sim::SourceEquipmentOperation> pass{&op, 1};
  TownEquipped out;
  if (carried >= 0) {
    out.Done = sim::EquipSourceCarried(w, 1, carried, pass);
  } else if (item == shopitem::ItemInstance{}) {
    sim::SourceRemoved off = sim::UnequipSource(w, 1, slot, to_pack, pass);
    out.Done = off.ok;
    out.Taken = std::move(off.Item);
  } else {
    out.Done = sim::EquipSourceItem(w, 1, pass, incoming);
  }
  if (!out.Done) return refused();

  out.Member = clonePartyMember(member);
  PartyMember& m = out.Member;
  const sim::Entity& e = w.entities[0];
  Carry& c = *m.Carry;
  c.LiveLoad = sim::CurrentActorLoad(w, e);
  c.OrderedStacks = sim::CarriedStacks(w, 1).first;
  c.ItemInstances = sim::CarriedItems(w, 1).first;
  c.Items.clear();
  for (const shopitem::ItemInstance& i : c.ItemInstances) c.Items.push_back(i.Code);
  const sim::WornSlots now = sim::EquippedItems(w, 1).first;
  for (std::size_t i = 0; i < now.size(); ++i) {
    c.EquippedItems[i] = now[i];
    c.Equipped[i] = now[i].Code;
  }
  c.SkillXP = e.SkillXP;
  m.Hero = SourceHumanState(e.ActorLoad.Accumulator, sim::SourceNow(e)).Hero();
  m.Book = e.Book;
  m.KnownSpells = e.KnownSpells;
  if (m.Saved) {
    m.Saved->HP = e.HP;
    m.Saved->MaxHP = e.MaxHP;
    m.Saved->Mana = e.Mana;
    m.Saved->MaxMana = e.MaxMana;
  }
  RetireOriginalHuman(&m);
  if (caller != nullptr) *caller = scratch;
  return out;
}

}  // namespace vellmark::mapload
