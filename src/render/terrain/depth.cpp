#include "render/terrain/depth.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace vellmark::terrain {

namespace {

bool flat(const StructurePlacement& s) {
  return s.Class != nullptr && s.Class->Flat;
}

template <class T>
bool inside(std::span<const T> list, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(list.size());
}

// Positions sorted stably by row, then tie.
std::vector<std::int64_t> rowOrder(std::span<const StaticPlacement> list) {
  std::vector<std::int64_t> order(list.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
    const StaticPlacement& pa = list[static_cast<std::size_t>(a)];
    const StaticPlacement& pb = list[static_cast<std::size_t>(b)];
    if (pa.Cell.Y != pb.Cell.Y) return pa.Cell.Y < pb.Cell.Y;
    return pa.DepthTie < pb.DepthTie;
  });
  return order;
}

struct Head {
  std::span<const StaticPlacement> list;
  std::vector<std::int64_t> order;
  std::size_t at = 0;

  bool exhausted() const { return at >= order.size(); }
  const StaticPlacement& current() const { return list[static_cast<std::size_t>(order[at])]; }
  // Blocked when exhausted or, with a bound, when its row is not above the bound.
  bool blocked(std::optional<std::int64_t> row) const {
    return exhausted() || (row && current().Cell.Y >= *row);
  }
};

// Emits unit and sack heads until both are blocked.
void mergeHeads(std::vector<DepthRef>& out, Head& units, Head& sacks,
                std::optional<std::int64_t> row) {
  for (;;) {
    const bool ub = units.blocked(row);
    const bool sb = sacks.blocked(row);
    if (ub && sb) return;
    bool sack = false;
    if (!sb) {
      if (ub) {
        sack = true;
      } else {
        const StaticPlacement& u = units.current();
        const StaticPlacement& k = sacks.current();
        sack = u.Cell.Y == k.Cell.Y ? u.DepthTie >= k.DepthTie : k.Cell.Y < u.Cell.Y;
      }
    }
    Head& h = sack ? sacks : units;
    out.push_back(DepthRef{sack ? PlaneKind::Sack : PlaneKind::Unit, h.order[h.at]});
    ++h.at;
  }
}

}  // namespace

std::vector<PlaneRef> PlaneOrder(std::span<const StructurePlacement> structures,
                                 std::span<const StaticPlacement> statics) {
  std::vector<PlaneRef> out;
  out.reserve(structures.size() + statics.size());
  for (std::size_t i = 0; i < structures.size(); ++i) {
    if (flat(structures[i])) out.push_back(PlaneRef{true, static_cast<std::int64_t>(i)});
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < structures.size(); ++i) {
    if (flat(structures[i])) continue;
    // Statics come row by row, so those above the structure's row are a prefix of the rest.
    while (next < statics.size() && statics[next].Cell.Y < structures[i].Cell.Y) {
      out.push_back(PlaneRef{false, static_cast<std::int64_t>(next++)});
    }
    out.push_back(PlaneRef{true, static_cast<std::int64_t>(i)});
  }
  for (; next < statics.size(); ++next) {
    out.push_back(PlaneRef{false, static_cast<std::int64_t>(next)});
  }
  return out;
}

std::vector<DepthRef> DepthOrder(std::vector<DepthRef> scratch, std::span<const PlaneRef> plane,
                                 std::span<const StructurePlacement> structures,
                                 std::span<const StaticPlacement> statics,
                                 std::span<const StaticPlacement> units,
                                 std::span<const StaticPlacement> sacks) {
  const std::size_t need = plane.size() + units.size() + sacks.size();
  scratch.clear();
  if (scratch.capacity() < need) {
    scratch = std::vector<DepthRef>();
    scratch.reserve(need);
  }
  std::size_t p = 0;
  while (p < plane.size() && plane[p].Structure && inside(structures, plane[p].Index) &&
         flat(structures[static_cast<std::size_t>(plane[p].Index)])) {
    scratch.push_back(DepthRef{PlaneKind::Structure, plane[p].Index});
    ++p;
  }
  Head u{units, rowOrder(units)};
  Head k{sacks, rowOrder(sacks)};
  for (; p < plane.size(); ++p) {
    const PlaneRef& ref = plane[p];
    std::optional<std::int64_t> row;
    if (ref.Structure && inside(structures, ref.Index)) {
      row = structures[static_cast<std::size_t>(ref.Index)].Cell.Y;
    } else if (!ref.Structure && inside(statics, ref.Index)) {
      row = statics[static_cast<std::size_t>(ref.Index)].Cell.Y;
    }
    // A reference outside its list has no row: nothing is merged before it.
    if (row) mergeHeads(scratch, u, k, row);
    scratch.push_back(
        DepthRef{ref.Structure ? PlaneKind::Structure : PlaneKind::Static, ref.Index});
  }
  mergeHeads(scratch, u, k, std::nullopt);
  return scratch;
}

}  // namespace vellmark::terrain
