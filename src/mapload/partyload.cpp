#include "mapload/partyload.h"

#include <algorithm>

#include "data/equipment.h"
#include "data/table.h"
#include "exact/exact.h"
#include "mapload/carry.h"
#include "mapload/carryhistory.h"
#include "mapload/loadout.h"
#include "mapload/memberitems.h"
#include "mapload/partypotions.h"
#include "sim/nativebasis.h"
#include "mapload/sourceactors.h"

namespace vellmark::mapload {

namespace {

// The snapshot's record, load, capacity, speed and movement taken from a human state.
void takeHumanLoad(sim::ActorLoadSnapshot& live, const data::HumanState& state) {
  live.Inventory.Source = humanSourceWithRuntime(state, live.Inventory.Source);
  live.Load = exact::wrapInt16(state.Load);
  live.Capacity = exact::wrapInt16(state.Capacity);
  live.Speed = exact::wrapInt16(state.Speed);
  live.Movement = {.Present = true,
                   .RawSpeed = exact::wrapInt16(state.Speed),
                   .NativeSpeed = live.Speed,
                   .Load = live.Load,
                   .Capacity = live.Capacity};
}

// The snapshot rebuilt through the human state its record holds; the state is returned.
Result<data::HumanState> humanPath(sim::ActorLoadSnapshot& live, const data::Table* table,
                                   bool refresh) {
  data::HumanState state = SourceHumanState(live.Inventory.Accumulator, live.Inventory.Source)
                               .WithRules(TableRules(table));
  state.Weight = static_cast<std::uint16_t>(live.Inventory.OwnWeight);
  state.Load = static_cast<std::uint16_t>(live.Load);
  state.Capacity = static_cast<std::uint16_t>(live.Capacity);
  if (refresh) {
    VM_CHECK(state.Derive());
    VM_TRY(const data::LoadRefresh refreshed, state.RefreshInventoryLoad());
    state = refreshed.state;
  }
  takeHumanLoad(live, state);
  return state;
}

// The member's hero and kept health and mana follow the state.
void humanHero(PartyMember& m, const data::HumanState& state) {
  m.Hero = state.Hero();
  if (m.Saved) {
    m.Saved->HP = state.Health;
    m.Saved->MaxHP = state.HealthMax;
    m.Saved->Mana = state.Mana;
    m.Saved->MaxMana = state.ManaMax;
  }
}

Status generalPath(sim::ActorLoadSnapshot& live, const data::Table* table, bool refresh,
                   bool mutation, const PartyMember& m, std::int32_t prior_load) {
  if (refresh) {
    if (live.Inventory.Present && live.Capacity == 0) {
      return errs::fail("source load refresh has zero capacity");
    }
    live.Load = sim::CurrentLoad(live.Inventory);
  }
  if (mutation) {
    VM_TRY(const SpawnValues shown, PartyDisplayWithTable(table, m));
    live.Capacity = shown.Derived.Capacity;
    live.Speed = shown.Derived.Speed;
    live.Movement = {};
    live.Load = sim::CurrentLoad(live.Inventory);
  } else if (live.Movement.Present) {
    if (live.Capacity != 0 && prior_load / live.Capacity == live.Load / live.Capacity) {
      live.Movement.Load = live.Load;
    } else {
      live.Movement = {};
    }
  }
  return {};
}

bool hole(const sim::ItemStack& s) {
  return sim::StackStateEqual(s, sim::ItemStack{});
}

}  // namespace

void applyHumanLoad(PartyMember* member, const data::HumanState& state) {
  if (!member->Carry || !member->Carry->LiveLoad) return;
  sim::ActorLoadSnapshot live = *member->Carry->LiveLoad;
  live.Inventory.OwnWeight = exact::wrapInt16(state.Weight);
  live.Inventory.Accumulator = state.InventoryWeight;
  takeHumanLoad(live, state);
  member->Carry->LiveLoad = std::move(live);
}

std::int32_t partyItemWeight(const data::Table* table, const ItemInstance& item) {
  if (item.WeightPresent) return item.Weight;
  if (item.Code == 0 || table == nullptr) return 0;
  auto weight = data::ItemCodeWeight(data::ItemCode{item.Code}, table->Shapes, table->Materials,
                                     table->Armors, table->Shields, table->Weapons);
  return weight && *weight ? **weight : 0;
}

PartyWeights partyWeightSums(const data::Table* table, const PartyMember& member) {
  PartyWeights sums;
  for (const ItemInstance& item : MemberItemEquipment(table, member)) {
    sums.Worn += partyItemWeight(table, item);
  }
  for (const ItemInstance& item : MemberCarriedItems(table, member)) {
    sums.Carried += partyItemWeight(table, item);
  }
  return sums;
}

Status updatePartyLoad(PartyMember& member, const data::Table* table, bool refresh, bool mutation,
                       bool reconcile, const PartyMember& prior) {
  // All on a copy: the history, the load and the order are kept together or not at all.
  PartyMember m = member;
  VM_CHECK(updateNativePartyHistory(&m, table, mutation, prior));
  const bool prior_live = prior.Carry && prior.Carry->LiveLoad;
  if (prior_live && m.Carry) {
    sim::ActorLoadSnapshot live = *prior.Carry->LiveLoad;
    const std::uint8_t source = live.Inventory.Source.Class;
    if (source != 0 && mutation) {
      return errs::fail("source equipment or skill mutation requires its ordered producer");
    }
    const PartyWeights before = partyWeightSums(table, prior);
    const PartyWeights after = partyWeightSums(table, m);
    live.Inventory.OwnWeight =
        exact::wrapInt16(live.Inventory.OwnWeight + after.Worn - before.Worn);
    live.Inventory.Accumulator =
        exact::wrapInt32(live.Inventory.Accumulator + after.Carried - before.Carried);
    constexpr std::uint8_t kHumanSource = 2;
    if (source == kHumanSource) {
      VM_TRY(const data::HumanState state, humanPath(live, table, refresh));
      humanHero(m, state);
    } else {
      VM_CHECK(generalPath(live, table, refresh, mutation, m, prior.Carry->LiveLoad->Load));
    }
    m.Carry->LiveLoad = std::move(live);
    if (reconcile) reconcilePartyStacks(m, table, prior);
  } else if (reconcile && prior.Carry && prior.Carry->OrderedStacks && m.Carry) {
    reconcilePartyStacks(m, table, prior);
  }
  member = std::move(m);
  return {};
}

void reconcilePartyStacks(PartyMember& member, const data::Table* table, const PartyMember& prior) {
  std::vector<ItemInstance> rest = MemberCarriedItems(table, member);
  std::vector<sim::ItemStack> stacks;
  if (prior.Carry && prior.Carry->OrderedStacks) {
    for (const sim::ItemStack& want : *prior.Carry->OrderedStacks) {
      std::uint32_t taken = 0;
      for (auto it = rest.begin(); it != rest.end() && taken < want.Count;) {
        if (*it == want.Item) {
          it = rest.erase(it);
          ++taken;
        } else {
          ++it;
        }
      }
      if (taken > 0) stacks.push_back({.Item = want.Item, .Count = taken});
    }
  }
  const bool live = member.Carry && member.Carry->LiveLoad;
  for (ItemInstance& item : rest) {
    auto same = std::find_if(stacks.begin(), stacks.end(),
                             [&](const sim::ItemStack& s) { return s.Item == item; });
    if (same != stacks.end()) {
      ++same->Count;
      continue;
    }
    std::size_t at = stacks.size();
    if (live) at = std::min<std::uint64_t>(at, member.Carry->LiveLoad->Inventory.InsertIndex);
    stacks.insert(stacks.begin() + static_cast<std::ptrdiff_t>(at),
                  {.Item = std::move(item), .Count = 1});
  }
  if (!member.Carry) return;
  projectCarryStacks(*member.Carry, stacks);
  member.Carry->OrderedStacks = std::move(stacks);
}

Status UpdatePartyLoadOrdered(PartyMember& member, const data::Table* table, bool refresh,
                              bool mutation, std::span<const sim::ItemStack> stacks,
                              const PartyMember& prior) {
  PartyMember m = clonePartyMember(member);
  std::vector<sim::ItemStack> ordered;
  std::uint64_t total = 0;
  for (const sim::ItemStack& s : stacks) {
    if (hole(s)) {
      ordered.push_back(s);
      continue;
    }
    total += s.Count;
    if (s.Count == 0 || s.Item.Code == 0 || total > kMaxOrderedItems) {
      return errs::fail("party: invalid explicit ordered container");
    }
    ordered.push_back(s);
  }
  if (m.Carry) {
    projectCarryStacks(*m.Carry, ordered);
    m.Carry->OrderedStacks = std::move(ordered);
  } else {
    Carry projection;
    projectCarryStacks(projection, ordered);
    m.CarriedItems = std::move(projection.ItemInstances);
    m.Carried = std::move(projection.Items);
  }
  VM_CHECK(updatePartyLoad(m, table, refresh, mutation, false, prior));
  member = std::move(m);
  return {};
}

Status ValidatePartyLoad(const PartyMember& member) {
  if (!member.Carry) return {};
  const Carry& c = *member.Carry;
  if (c.NativeHistory) {
    const NativeCarryHistory& h = *c.NativeHistory;
    if (auto err = sim::Validate(h.Basis)) return errs::fail(*err);
    if ((!h.Class.Present && h.Class.Fighter) ||
        (c.LiveLoad && c.LiveLoad->Inventory.Source.Class != 0)) {
      return errs::fail("party: conflicting native history");
    }
  }
  const std::vector<sim::ItemStack> none;
  const std::vector<sim::ItemStack>& stacks = c.OrderedStacks ? *c.OrderedStacks : none;
  if (c.LiveLoad) {
    if (auto err = sim::Validate(*c.LiveLoad)) return errs::fail(*err);
    if (!c.LiveLoad->Inventory.ContainerPresent && !stacks.empty()) {
      return errs::fail("party: absent container has items");
    }
  } else if (!c.OrderedStacks) {
    return {};
  }
  std::uint64_t total = 0;
  for (const sim::ItemStack& s : stacks) {
    if (hole(s)) continue;
    if (s.Count == 0 || s.Item.Code == 0) return errs::fail("party: invalid ordered stack");
    total += s.Count;
    if (total > kMaxOrderedItems) return errs::fail("party: ordered container exceeds bound");
  }
  const std::vector<ItemInstance> carried = MemberCarriedItems(nullptr, member);
  if (total != carried.size()) {
    return errs::fail("party: ordered container count differs from projection");
  }
  std::size_t at = 0;
  for (const sim::ItemStack& s : stacks) {
    if (hole(s)) continue;
    for (std::uint32_t i = 0; i < s.Count; ++i) {
      if (!(carried[at++] == s.Item)) {
        return errs::fail("party: ordered container differs from projection");
      }
    }
  }
  return {};
}

}  // namespace vellmark::mapload
