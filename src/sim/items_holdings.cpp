// Holdings containers (fold, append, expand), purses, item weights and a unit's load.
#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

std::vector<ItemStack> appendItems(std::vector<ItemStack> stacks,
                                   std::span<const ItemInstance> items) {
  for (const ItemInstance& item : items) stacks.push_back(ItemStack{.Item = item, .Count = 1});
  return stacks;
}

std::vector<ItemStack> appendCodes(std::vector<ItemStack> stacks,
                                   std::span<const std::uint16_t> codes) {
  for (std::uint16_t code : codes) {
    if (code != 0) stacks.push_back(ItemStack{.Item = {.Code = code}, .Count = 1});
  }
  return stacks;
}

std::vector<ItemStack> foldContainer(std::span<const ItemStack> stacks) {
  std::vector<ItemStack> out;
  for (const ItemStack& s : stacks) {
    if (s.Count == 0) continue;
    ItemStack* partner = nullptr;
    if (s.Item.ObjectID == 0) {
      for (ItemStack& o : out) {
        if (o.Item.ObjectID == 0 && o.Item.NativeRecord == s.Item.NativeRecord &&
            SameUnit(kJoinRule, o.Item, s.Item)) {
          partner = &o;
          break;
        }
      }
    }
    // A count that would wrap keeps its own stack rather than lose units.
    if (partner != nullptr && partner->Count <= UINT32_MAX - s.Count) {
      partner->Count += s.Count;
    } else {
      out.push_back(s);
    }
  }
  return out;
}

std::vector<ItemStack> foldCodes(std::span<const std::uint16_t> codes) {
  // Items that carry only a code are one unit exactly when their codes agree, so the fold of
  // their one-item stacks needs no item comparison; a count never wraps, as it stays below the
  // number of codes. The stacks' codes are searched in a list of their own, which is compact.
  // A pack's codes come in runs, one run a stack, so the stack of the previous code is tried
  // before the list is searched.
  std::vector<std::uint16_t> held;
  std::vector<std::uint32_t> counts;
  std::size_t last = 0;
  for (std::uint16_t code : codes) {
    if (code == 0) continue;
    if (!held.empty() && held[last] == code) {
      ++counts[last];
      continue;
    }
    const auto at = std::ranges::find(held, code);
    if (at != held.end()) {
      last = static_cast<std::size_t>(at - held.begin());
      ++counts[last];
    } else {
      last = held.size();
      held.push_back(code);
      counts.push_back(1);
    }
  }
  std::vector<ItemStack> out(held.size());
  for (std::size_t i = 0; i < held.size(); ++i)
    out[i] = {.Item = {.Code = held[i]}, .Count = counts[i]};
  return out;
}

std::vector<ItemStack> FoldItems(std::span<const ItemInstance> items) {
  return foldContainer(appendItems({}, items));
}

std::vector<ItemInstance> expandItems(std::span<const ItemStack> stacks) {
  std::vector<ItemInstance> out;
  for (const ItemStack& s : stacks) {
    // No reservation from the counts: they are the caller's, and may be large.
    for (std::uint32_t i = 0; i < s.Count; ++i) out.push_back(s.Item);
  }
  return out;
}

bool hasNullOrderedSlot(std::span<const ItemStack> stacks) {
  return std::ranges::any_of(stacks, [](const ItemStack& s) { return s == ItemStack{}; });
}

std::uint32_t Purse(const World& w, std::uint32_t slot) {
  return slot < w.purses.size() ? w.purses[slot] : 0;
}

bool SetPurse(World& w, std::uint32_t slot, std::uint32_t value) {
  if (slot >= w.purses.size()) return false;
  w.purses[slot] = value;
  return true;
}

std::optional<Error> itemWeightFault(std::uint16_t code, bool present, std::int16_t weight) {
  if (!present && weight != 0) return errorf("absent item weight has residue %d", weight);
  if (present && code == 0) return Error("empty item has explicit weight");
  return std::nullopt;
}

Result<std::vector<ItemWeight>> normaliseItemWeights(std::span<const ItemWeight> rows) {
  std::vector<ItemWeight> sorted;
  for (const ItemWeight& r : rows) {
    if (r.Code == 0) continue;
    const SourceEquipment& c = r.Constructor;
    if (c.Spell != SourceItemSpell{} || c.EffectsUnsupported) {
      return errs::fail(Error("sim: item constructor carries instance-only state"));
    }
    sorted.push_back(r);
  }
  std::ranges::stable_sort(sorted, {}, &ItemWeight::Code);
  std::vector<ItemWeight> out;
  for (const ItemWeight& r : sorted) {
    if (out.empty() || out.back().Code != r.Code) {
      out.push_back(r);
      continue;
    }
    ItemWeight& kept = out.back();
    if (kept.Weight != r.Weight) {
      return errs::fail(errorf("sim: item code %d is declared at weight %d and at weight %d",
                               r.Code, kept.Weight, r.Weight));
    }
    if (r.Constructor.Class == 0) continue;
    if (kept.Constructor.Class != 0 && kept.Constructor != r.Constructor) {
      return errs::fail(errorf("sim: item code %d has conflicting constructors", r.Code));
    }
    kept.Constructor = r.Constructor;
  }
  return out;
}

namespace {

Result<std::vector<ItemWeight>> mergedRows(std::span<const ItemWeight> held,
                                           std::span<const ItemWeight> added) {
  std::vector<ItemWeight> all(held.begin(), held.end());
  all.insert(all.end(), added.begin(), added.end());
  return normaliseItemWeights(all);
}

const ItemWeight* rowOf(std::span<const ItemWeight> rows, std::uint16_t code) {
  const auto it = std::ranges::lower_bound(rows, code, {}, &ItemWeight::Code);
  return it == rows.end() || it->Code != code ? nullptr : &*it;
}

}  // namespace

Status DeclareItemWeights(World& w, std::span<const ItemWeight> rows) {
  auto table = mergedRows(w.itemWeights, rows);
  if (!table) return errs::fail(std::move(table.error()));
  w.itemWeights = std::move(*table);
  for (std::size_t i = 0; i < w.entities.size(); ++i) recomputeLoad(w, i);
  return {};
}

Status BindMergeOperands(World& w, std::span<const ItemWeight> rows) {
  auto table = mergedRows(w.mergeOperands.Rows, rows);
  if (!table) return errs::fail(std::move(table.error()));
  w.mergeOperands.Rows = std::move(*table);
  return {};
}

std::int32_t itemWeightOf(const World& w, std::uint16_t code) {
  const ItemWeight* row = rowOf(w.itemWeights, code);
  if (row == nullptr) return 0;
  // A constructed code keeps its weight in the 16 bits of the game-form record.
  if (row->Constructor.Class != 0) return static_cast<std::int16_t>(row->Weight & 0xFFFF);
  return row->Weight;
}

SourceEquipment itemConstructor(const World& w, std::uint16_t code) {
  if (const ItemWeight* row = rowOf(w.itemWeights, code); row && row->Constructor.Class != 0) {
    return row->Constructor;
  }
  if (const ItemWeight* row = rowOf(w.mergeOperands.Rows, code)) return row->Constructor;
  return {};
}

ItemInstance constructItemWith(std::span<const ItemWeight> rows, const ItemInstance& item) {
  if (item.WeightPresent || item.SourceEquipment.Class != 0) return item;
  const ItemWeight* row = rowOf(rows, item.Code);
  if (row == nullptr || row->Constructor.Class == 0) return item;
  ItemInstance out = item;
  out.SourceEquipment = row->Constructor;
  out.Weight = static_cast<std::int16_t>(row->Weight & 0xFFFF);
  out.WeightPresent = true;
  out.Kind = row->Constructor.Class == 1 ? 2 : 1;
  return out;
}

std::int32_t unitWeight(const World& w, const ItemInstance& item) {
  return item.WeightPresent ? item.Weight : itemWeightOf(w, item.Code);
}

std::int32_t containerWeight(const World& w, std::size_t row) {
  std::uint32_t sum = 0;  // wraps as the game's 32-bit sum does
  if (row >= w.carried.size()) return 0;
  for (const ItemStack& s : w.carried[row]) {
    sum += static_cast<std::uint32_t>(unitWeight(w, s.Item)) * s.Count;
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t wornWeight(const World& w, std::size_t row) {
  std::uint32_t sum = 0;
  if (row >= w.equipment.size()) return 0;
  for (const ItemInstance& item : w.equipment[row]) {
    if (item.Code != 0) sum += static_cast<std::uint32_t>(unitWeight(w, item));
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t loadOf(const World& w, std::size_t row) {
  const std::int32_t pack = containerWeight(w, row);
  if (pack >= 64000) return 32000;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(wornWeight(w, row)) +
                                   static_cast<std::uint32_t>(pack / 2));
}

void recomputeLoad(World& w, std::size_t index) {
  if (index >= w.entities.size()) return;
  Entity& e = w.entities[index];
  if (e.ActorLoad.Present) return;
  e.Load = loadOf(w, index);
  e.HumanMovement = {};
}

}  // namespace vellmark::sim
