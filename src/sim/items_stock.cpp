// Holdings as exchange records: building every unit's pack and worn slots from stocks, reading
// a unit's holdings out and replacing them.
#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/items_registry.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

std::optional<Error> orderedStockFault(std::span<const ItemStack> ordered,
                                       std::span<const ItemInstance> items) {
  std::size_t next = 0;
  for (const ItemStack& st : ordered) {
    if (st.Item.Code == 0 || st.Count == 0) {
      if (st != ItemStack{}) return Error("invalid null ordered stock slot");
      continue;
    }
    if (items.size() - next < st.Count) {
      return Error("ordered container quantity exceeds stock projection");
    }
    const ItemStack unit{st.Item, 1};
    for (std::uint32_t k = 0; k < st.Count; ++k, ++next) {
      if (!StackStateEqual(unit, ItemStack{items[next], 1})) {
        return errorf("ordered container disagrees with stock instance %d", next);
      }
    }
  }
  if (next != items.size()) return Error("ordered container omits stock units");
  return std::nullopt;
}

namespace {

// The pack's items of one stock, checked against its codes; code-0 items are dropped.
Result<std::vector<ItemInstance>> stockItems(const Stock& s) {
  std::vector<ItemInstance> items = s.ItemInstances;
  for (const ItemInstance& it : items) {
    if (auto err = itemWeightFault(it.Code, it.WeightPresent, it.Weight)) return errs::fail(*err);
  }
  if (!items.empty() && !s.Items.empty()) {
    const bool agree = std::ranges::equal(
        items, s.Items, [](const ItemInstance& it, std::uint16_t code) { return it.Code == code; });
    if (!agree) {
      return errs::fail(
          errorf("sim: stock for entity %d has conflicting item representations", s.ID));
    }
  }
  if (items.empty()) {
    for (std::uint16_t code : s.Items) {
      if (code != 0) items.push_back(ItemInstance{.Code = code});
    }
  }
  std::erase_if(items, [](const ItemInstance& it) { return it.Code == 0; });
  return items;
}

Result<WornSlots> stockWorn(const Stock& s) {
  WornSlots worn = s.EquippedItems;
  for (const ItemInstance& it : worn) {
    if (auto err = itemWeightFault(it.Code, it.WeightPresent, it.Weight)) return errs::fail(*err);
  }
  const bool items = std::ranges::any_of(worn, [](const ItemInstance& it) { return !Empty(it); });
  const bool codes = std::ranges::any_of(s.Equipped, [](std::uint16_t c) { return c != 0; });
  if (items && codes) {
    for (int slot = 0; slot < kWornSlots; ++slot) {
      if (worn[slot].Code != s.Equipped[slot]) {
        return errs::fail(
            errorf("sim: stock for entity %d has conflicting equipment representations", s.ID));
      }
    }
  }
  if (!items) {
    for (int slot = 0; slot < kWornSlots; ++slot)
      worn[slot] = ItemInstance{.Code = s.Equipped[slot]};
  }
  return worn;
}

// Whether the item carries more than its code.
bool beyondCode(const ItemInstance& it) {
  return it != ItemInstance{.Code = it.Code};
}

std::optional<std::size_t> rowOf(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

}  // namespace

Result<Holdings> normaliseHoldings(std::span<const Entity> units, std::span<const Stock> stock) {
  Holdings h;
  h.carried.assign(units.size(), {});
  h.equipment.assign(units.size(), WornSlots{});
  std::vector<bool> ordered(units.size(), false);
  for (const Stock& s : stock) {
    const std::int64_t at = indexOfEntity(units, s.ID);
    if (at < 0) {
      return errs::fail(errorf("sim: stock names entity %d, which this world does not hold", s.ID));
    }
    const auto row = static_cast<std::size_t>(at);
    VM_TRY(std::vector<ItemInstance> items, stockItems(s));
    if (s.OrderedStacks) {
      if (auto err = orderedStockFault(*s.OrderedStacks, items)) {
        return errs::fail(errorf("sim: entity %d: %w", s.ID, *err));
      }
      ordered[row] = true;
      h.carried[row].insert(h.carried[row].end(), s.OrderedStacks->begin(), s.OrderedStacks->end());
    } else {
      h.carried[row] = appendItems(std::move(h.carried[row]), items);
    }
    VM_TRY(WornSlots worn, stockWorn(s));
    for (int slot = 0; slot < kWornSlots; ++slot) {
      if (worn[slot].Code != 0) h.equipment[row][slot] = std::move(worn[slot]);
    }
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!ordered[i]) h.carried[i] = foldContainer(h.carried[i]);
  }
  for (const Stock& s : stock) {
    if (!s.LoadState) continue;
    if (auto err = Validate(*s.LoadState)) return errs::fail(*err);
    const auto row = static_cast<std::size_t>(indexOfEntity(units, s.ID));
    if (!s.LoadState->Inventory.ContainerPresent && !h.carried[row].empty()) {
      return errs::fail("sim: absent stock container carries items");
    }
  }
  return h;
}

std::pair<std::vector<std::uint16_t>, bool> Carried(const World& w, EntityID id) {
  const auto row = rowOf(w, id);
  if (!row) return {{}, false};
  std::vector<std::uint16_t> codes;
  for (const ItemStack& st : w.carried[*row]) codes.insert(codes.end(), st.Count, st.Item.Code);
  return {std::move(codes), true};
}

std::pair<std::vector<ItemInstance>, bool> CarriedItems(const World& w, EntityID id) {
  const auto row = rowOf(w, id);
  if (!row) return {{}, false};
  return {expandItems(w.carried[*row]), true};
}

std::vector<Stock> Stocks(const World& w) {
  std::vector<Stock> out;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    const std::vector<ItemStack>& pack = w.carried[i];
    const WornSlots& worn = w.equipment[i];
    const bool wears =
        std::ranges::any_of(worn, [](const ItemInstance& it) { return it.Code != 0; });
    if (pack.empty() && !wears && !e.ActorLoad.Present) continue;
    Stock s{.ID = e.ID, .LoadState = CurrentActorLoad(w, e)};
    if (!pack.empty()) s.OrderedStacks = pack;
    std::vector<ItemInstance> items = expandItems(pack);
    for (const ItemInstance& it : items) s.Items.push_back(it.Code);
    if (std::ranges::any_of(items, beyondCode)) s.ItemInstances = std::move(items);
    for (int slot = 0; slot < kWornSlots; ++slot) s.Equipped[slot] = worn[slot].Code;
    if (std::ranges::any_of(worn, beyondCode)) s.EquippedItems = worn;
    out.push_back(std::move(s));
  }
  return out;
}

bool ReplaceStock(World& w, const Stock& stock) {
  const auto found = rowOf(w, stock.ID);
  if (!found) return false;
  const std::size_t row = *found;
  const auto registered = [](const ItemInstance& it) { return it.ObjectID != 0; };
  if (std::ranges::any_of(w.carried[row],
                          [&](const ItemStack& st) { return registered(st.Item); }) ||
      std::ranges::any_of(w.equipment[row], registered)) {
    return false;
  }
  const ActorLoad& load = w.entities[row].ActorLoad;
  if (!stock.LoadState && load.Source.Class != 0) return false;
  const Entity lone[] = {Entity{.ID = stock.ID}};
  auto holdings = normaliseHoldings(lone, std::span(&stock, 1));
  if (!holdings) return false;
  std::vector<ItemStack>& pack = holdings->carried[0];
  if (!stock.LoadState) {
    if (load.Present && !load.ContainerPresent && !pack.empty()) return false;
    if (!sourceMutationReady(w, row)) return false;
  } else {
    // normaliseHoldings has checked the snapshot and its container against the new pack.
  }
  const LoadBefore before = beginLoadMutation(w, row);
  // Only a registry or a game-form record can refuse after the change begins.
  const bool copy = w.savedObjects.has_value() || load.Source.Class != 0;
  World work;
  World& target = copy ? (work = w) : w;
  target.carried[row] = std::move(pack);
  target.equipment[row] = std::move(holdings->equipment[0]);
  if (!stock.LoadState) {
    if (!finishLoadMutation(target, row, before)) return false;
  } else if (!RestoreActorLoad(target, stock.ID, *stock.LoadState)) {
    return false;
  }
  if (target.savedObjects && validateSavedObjects(target)) return false;
  if (copy) w = std::move(work);
  return true;
}

}  // namespace vellmark::sim
