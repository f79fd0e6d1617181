#include "mapload/carry.h"

#include <algorithm>

#include "data/heroes.h"
#include "mapload/itemeffects.h"
#include "mapload/memberitems.h"
#include "mapload/sourceactors.h"
#include "mapload/sourceitems.h"
#include "sim/actors.h"
#include "sim/effectlist.h"
#include "sim/headlessops.h"
#include "sim/items_ops.h"
#include "sim/lifestate.h"
#include "sim/world.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint32_t kPartyPlayer = 1;
constexpr std::uint8_t kHumanSource = 2;

void clearKept(PartyMember& m) {
  m.Saved.reset();
  m.Kept.reset();
  m.OriginalHuman.reset();
}

Carry carryOf(const sim::World& w, const sim::Entity& e) {
  Carry c;
  const sim::WornSlots worn = sim::EquippedItems(w, e.ID).first;
  for (std::size_t i = 0; i < worn.size(); ++i) {
    c.EquippedItems[i] = worn[i];
    c.Equipped[i] = worn[i].Code;
  }
  c.SkillXP = e.SkillXP;
  c.LiveLoad = sim::CurrentActorLoad(w, e);
  if (e.ActorLoad.Source.Class == 0)
    c.NativeHistory = NativeCarryHistory{e.NativeBasis, e.NativeClass};
  if (c.LiveLoad) c.OrderedStacks = sim::CarriedStacks(w, e.ID).first;
  if (auto [items, found] = sim::CarriedItems(w, e.ID); found) {
    for (const sim::ItemInstance& item : items) c.Items.push_back(item.Code);
    c.ItemInstances = std::move(items);
  }
  return c;
}

// The member's skills, gains, lingering potion and book from the entity, its carry stored.
void carryMember(PartyMember& m, const sim::World& w, const sim::Entity& e, bool joiner) {
  Carry c = carryOf(w, e);
  data::Loadout loadout;
  ApplyItemEffects(&loadout, m.Profile.Fighter, c.EquippedItems);
  const std::array<std::int32_t, 6>& bonus = loadout.Mod.SkillBonus;
  for (std::size_t i = 0; i < 6; ++i) {
    if (e.NativeTraining.Present) {
      m.Hero.Skill[i] = e.NativeTraining.Levels[i];
    } else {
      const std::int32_t skill = e.Skill[i] - bonus[i];
      m.Hero.Skill[i] = i == 0 ? skill : std::max(skill, 0);
    }
  }
  m.MainSkill = e.MainSkill;
  data::StatBlock& stats = m.Hero.Stats;
  stats.Body += e.PotionStats[0];
  stats.Reaction += e.PotionStats[1];
  stats.Mind += e.PotionStats[2];
  stats.Spirit += e.PotionStats[3];
  m.PotionEffect.reset();
  for (const sim::ActiveEffect& effect : sim::ActiveEffects(w)) {
    if (effect.Target == e.ID && effect.Spell == 0) {
      m.PotionEffect = effect;
      break;
    }
  }
  m.KnownSpells = e.KnownSpells;
  m.Book = e.Book;
  if (!joiner && e.Book.State != 0) {
    m.SpellbookRestored = true;
    m.SpellbookPresent = e.Book.State == 2 || e.Book.State == 3;
  }
  const std::optional<sim::ActorLoadSnapshot> live = c.LiveLoad;
  m.Carry = std::move(c);
  setCarryHoldings(m);
  if (live && live->Inventory.Source.Class == kHumanSource) {
    m.Hero = SourceHumanState(live->Inventory.Accumulator, live->Inventory.Source).Hero();
  }
}

const sim::Entity* entityOf(const sim::World& w, sim::EntityID id) {
  const std::int64_t at = sim::indexOfEntity(w.entities, id);
  return at < 0 ? nullptr : &w.entities[static_cast<std::size_t>(at)];
}

}  // namespace

void projectCarryStacks(Carry& c, std::span<const sim::ItemStack> stacks) {
  c.Items.clear();
  c.ItemInstances.clear();
  for (const sim::ItemStack& s : stacks) {
    for (std::uint32_t i = 0; i < s.Count; ++i) {
      c.Items.push_back(s.Item.Code);
      c.ItemInstances.push_back(s.Item);
    }
  }
}

void SetCarriedFromCarry(PartyMember& m) {
  if (!m.Carry) return;
  m.Carried = m.Carry->Items;
  m.CarriedItems = m.Carry->ItemInstances;
}

void setCarryHoldings(PartyMember& m) {
  if (!m.Carry) return;
  m.Worn = m.Carry->Equipped;
  m.WornItems = m.Carry->EquippedItems;
  SetCarriedFromCarry(m);
}

Party CarryParty(std::span<const PartyMember> party, const sim::World* w,
                 std::span<const sim::EntityID> ids) {
  Party out = OwnParty(party);
  for (PartyMember& m : out) clearKept(m);
  if (w == nullptr) return out;
  const std::size_t n = std::min(out.size(), ids.size());
  for (std::size_t i = 0; i < n; ++i) {
    const sim::Entity* e = entityOf(*w, ids[i]);
    if (e == nullptr || !sim::Alive(*e)) continue;
    carryMember(out[i], *w, *e, false);
  }
  return out;
}

std::vector<sim::EntityID> rosterJoiners(const sim::World* w, std::span<const sim::EntityID> ids,
                                         const RosterMembers& roster) {
  std::vector<sim::EntityID> out;
  if (w == nullptr || roster.empty()) return out;
  for (const sim::EntityID id : sim::BoundarySurvivors(*w, kPartyPlayer)) {
    if (roster.contains(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) {
      out.push_back(id);
    }
  }
  return out;
}

CarriedRoster CarryRosterIDs(std::span<const PartyMember> party, const sim::World* w,
                             std::span<const sim::EntityID> ids, const RosterMembers& roster) {
  CarriedRoster out;
  out.Members = CarryParty(party, w, ids);
  const std::size_t n = std::min(out.Members.size(), ids.size());
  out.IDs.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
  if (w == nullptr || roster.empty()) return out;
  for (const sim::EntityID id : rosterJoiners(w, ids, roster)) {
    const sim::Entity* e = entityOf(*w, id);
    if (e == nullptr) continue;
    PartyMember m = roster.at(id);
    carryMember(m, *w, *e, true);
    out.Members.push_back(std::move(m));
    out.IDs.push_back(id);
  }
  out.Members = OwnParty(out.Members);
  return out;
}

Party CarryRoster(std::span<const PartyMember> party, const sim::World* w,
                  std::span<const sim::EntityID> ids, const RosterMembers& roster) {
  CarriedRoster r = CarryRosterIDs(party, w, ids, roster);
  for (std::size_t i = 0; i < r.Members.size(); ++i) {
    PartyMember& m = r.Members[i];
    if (!m.Carry) continue;
    Carry& c = *m.Carry;
    if (!c.OrderedStacks && w != nullptr && i < r.IDs.size()) {
      if (auto [stacks, found] = sim::CarriedStacks(*w, r.IDs[i]); found) c.OrderedStacks = stacks;
    }
    // The finished mission's object registry is gone: its identities mean nothing now.
    for (sim::ItemInstance& item : c.ItemInstances) item.ObjectID = 0;
    if (c.OrderedStacks) {
      for (sim::ItemStack& s : *c.OrderedStacks) s.Item.ObjectID = 0;
    }
    for (sim::ItemInstance& item : c.EquippedItems) item.ObjectID = 0;
    setCarryHoldings(m);
  }
  return std::move(r.Members);
}

PartyMember MaterializePartyCarry(const data::Table* table, const PartyMember& member) {
  PartyMember m = clonePartyMember(member);
  if (m.Carry) return m;
  const std::vector<ItemInstance> carried = MemberCarriedItems(table, member);
  WornList worn = MemberItemEquipment(table, member);
  Carry c;
  c.SkillXP = member.Hero.Recompute(data::Profile{}, data::Loadout{}).SkillXP;
  const std::vector<sim::ItemStack> stacks = sim::FoldItems(carried);
  projectCarryStacks(c, stacks);
  c.OrderedStacks = stacks;
  for (std::size_t i = 0; i < worn.size(); ++i) {
    c.EquippedItems[i] = SourceConstructedItem(table, std::move(worn[i]));
    c.Equipped[i] = c.EquippedItems[i].Code;
  }
  m.Carry = std::move(c);
  return m;
}

}  // namespace vellmark::mapload
