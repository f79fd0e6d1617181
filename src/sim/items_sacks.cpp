// Ground sacks: one per cell, sorted by row then column, holding items and gold.
#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/identities.h"
#include "sim/items_registry.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

void rebuildCodes(Sack& s) {
  s.Items.clear();
  for (const ItemInstance& item : s.ItemInstances) s.Items.push_back(item.Code);
}

bool cellBefore(const Sack& s, std::int32_t x, std::int32_t y) {
  return s.Y != y ? s.Y < y : s.X < x;
}

std::vector<Sack>::const_iterator lowerSack(const std::vector<Sack>& sacks, std::int32_t x,
                                            std::int32_t y) {
  return std::lower_bound(sacks.begin(), sacks.end(), 0,
                          [&](const Sack& s, int) { return cellBefore(s, x, y); });
}

bool carriesMore(const ItemInstance& item) {
  return item != ItemInstance{.Code = item.Code};
}

}  // namespace

Sack makeSack(std::int32_t x, std::int32_t y, std::uint32_t gold,
              std::span<const ItemInstance> items) {
  Sack s{.X = x, .Y = y, .Gold = gold};
  s.ItemInstances.assign(items.begin(), items.end());
  rebuildCodes(s);
  return s;
}

Result<std::vector<ItemInstance>> sackItems(const Sack& s) {
  if (!s.Items.empty() && !s.ItemInstances.empty()) {
    bool same = s.Items.size() == s.ItemInstances.size();
    for (std::size_t i = 0; same && i < s.Items.size(); ++i) {
      same = s.Items[i] == s.ItemInstances[i].Code;
    }
    if (!same) {
      return errs::fail(errorf("sack at (%d,%d) has conflicting item representations", s.X, s.Y));
    }
  }
  if (!s.ItemInstances.empty()) return s.ItemInstances;
  std::vector<ItemInstance> out;
  for (std::uint16_t code : s.Items) out.push_back(ItemInstance{.Code = code});
  return out;
}

Result<std::vector<Sack>> normaliseSacks(std::int32_t width, std::int32_t height,
                                         std::vector<Sack> sacks) {
  std::vector<Sack> out;
  for (const Sack& in : sacks) {
    if (auto err = sackFault(width, height, in)) return errs::fail(std::move(*err));
    auto items = sackItems(in);
    if (!items) return errs::fail(std::move(items.error()));
    for (const ItemInstance& item : *items) {
      if (auto err = itemWeightFault(item.Code, item.WeightPresent, item.Weight)) {
        return errs::fail(std::move(*err));
      }
    }
    auto same =
        std::ranges::find_if(out, [&](const Sack& o) { return o.X == in.X && o.Y == in.Y; });
    if (same == out.end()) {
      Sack s = makeSack(in.X, in.Y, in.Gold, *items);
      s.ObjectID = in.ObjectID;
      out.push_back(std::move(s));
      continue;
    }
    if (same->ObjectID != 0 || in.ObjectID != 0) {
      return errs::fail(errorf("sack at (%d,%d) has conflicting object identities", in.X, in.Y));
    }
    same->Gold += in.Gold;
    same->ItemInstances.insert(same->ItemInstances.end(), items->begin(), items->end());
    rebuildCodes(*same);
  }
  std::ranges::stable_sort(out,
                           [](const Sack& a, const Sack& b) { return cellBefore(a, b.X, b.Y); });
  return out;
}

Sack publicSack(const Sack& s) {
  Sack out{.X = s.X, .Y = s.Y, .Gold = s.Gold, .ObjectID = s.ObjectID};
  for (const ItemInstance& item : s.ItemInstances) out.Items.push_back(item.Code);
  if (s.ItemInstances.empty()) out.Items = s.Items;
  if (std::ranges::any_of(s.ItemInstances, carriesMore)) out.ItemInstances = s.ItemInstances;
  return out;
}

std::vector<Sack> Sacks(const World& w) {
  std::vector<Sack> out;
  for (const Sack& s : w.sacks) out.push_back(publicSack(s));
  return out;
}

bool sackAt(const World& w, std::int32_t x, std::int32_t y) {
  const auto it = lowerSack(w.sacks, x, y);
  return it != w.sacks.end() && it->X == x && it->Y == y;
}

std::optional<Sack> groundSackAt(const World& w, std::int32_t x, std::int32_t y) {
  for (const Sack& s : w.sacks) {
    if (s.X == x && s.Y == y) return publicSack(s);
  }
  return std::nullopt;
}

Status pourSack(World& w, std::int32_t x, std::int32_t y, std::uint32_t gold,
                std::span<const ItemInstance> items) {
  const auto it = lowerSack(w.sacks, x, y);
  const auto at = w.sacks.begin() + (it - w.sacks.cbegin());
  if (it != w.sacks.end() && it->X == x && it->Y == y) {
    // Gold past the 32-bit purse of a sack stays at its ceiling rather than wrap to little.
    at->Gold = at->Gold > UINT32_MAX - gold ? UINT32_MAX : at->Gold + gold;
    at->ItemInstances.insert(at->ItemInstances.end(), items.begin(), items.end());
    rebuildCodes(*at);
    return noteSavedSackAddition(w, *at, !items.empty());
  }
  Sack s = makeSack(x, y, gold, items);
  s.runtimeID = allocateRuntimeID(w);
  const auto placed = w.sacks.insert(at, std::move(s));
  return registerPlacedSackCell(w, *placed);
}

std::int64_t sackRecordSum(const Sack& s) {
  std::int64_t sum = s.Gold;
  for (const ItemInstance& item : s.ItemInstances) sum += item.Price;
  return sum;
}

std::optional<std::int64_t> SackValue(const World& w, std::int32_t x, std::int32_t y) {
  for (const Sack& s : w.sacks) {
    if (s.X == x && s.Y == y) return sackRecordSum(s);
  }
  return std::nullopt;
}

bool deathSackRefuses(const World& w, std::int32_t x, std::int32_t y) {
  if (w.build.DeathSackCap <= 0) return false;
  for (const Sack& s : w.sacks) {
    if (s.X != x || s.Y != y) continue;
    return FoldItems(s.ItemInstances).size() >= static_cast<std::size_t>(w.build.DeathSackCap);
  }
  return false;
}

}  // namespace vellmark::sim
