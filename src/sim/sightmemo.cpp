#include "sim/sightmemo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/combat.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// What one unit's march reads of the unit.
struct Marcher {
  std::size_t unit = 0;
  std::int32_t x = 0, y = 0;
  std::uint8_t scan = 0;
  bool operator==(const Marcher&) const = default;
};

// The inputs of a remembered group sight and its plane.
struct GroupSightMemo {
  bool valid = false;
  std::int32_t width = 0, height = 0;
  std::int32_t shift = 0;
  bool has_shift = false;
  std::vector<std::uint8_t> grid;
  std::vector<std::uint8_t> heights;
  std::vector<Marcher> marchers;
  SightPlane plane;
};

// A few groups are remembered, so that the sides of a world asking in turn each find their own.
constexpr std::size_t kRemembered = 4;

struct GroupSightMemos {
  std::array<GroupSightMemo, kRemembered> slots;
  std::size_t next = 0;  // the slot the next new group replaces
};

GroupSightMemos& memos() {
  thread_local GroupSightMemos m;
  return m;
}

void marchersOf(const World& w, std::span<const std::size_t> units, std::vector<Marcher>& out) {
  out.clear();
  for (std::size_t u : units) {
    if (u >= w.entities.size()) continue;
    const Entity& e = w.entities[u];
    out.push_back({u, e.X, e.Y, e.ScanRange});
  }
}

}  // namespace

SightPlane rememberedMembersSight(const World& w, std::span<const std::size_t> units) {
  // Heights read through saved cell planes are not remembered.
  if (w.savedCellPlanes) return membersSight(w, units, false);
  GroupSightMemos& all = memos();
  thread_local std::vector<Marcher> marchers;
  marchersOf(w, units, marchers);
  const bool has_shift = w.build.Scan.has_value();
  const std::int32_t shift = has_shift ? w.build.Scan->ScanShift : 0;
  const auto same = [&](const GroupSightMemo& m) {
    return m.valid && m.width == w.bounds.Width && m.height == w.bounds.Height &&
           m.has_shift == has_shift && m.shift == shift && m.marchers == marchers &&
           m.grid == w.grid && m.heights == w.height;
  };
  const auto hit = std::find_if(all.slots.begin(), all.slots.end(), same);
  GroupSightMemo* found = hit != all.slots.end() ? &*hit : nullptr;
  if (found == nullptr) {
    GroupSightMemo& m = all.slots[all.next];
    all.next = (all.next + 1) % kRemembered;
    m.valid = false;
    m.plane = groupSight(w, aiSight(), units);
    m.width = w.bounds.Width;
    m.height = w.bounds.Height;
    m.has_shift = has_shift;
    m.shift = shift;
    m.grid = w.grid;
    m.heights = w.height;
    m.marchers.swap(marchers);
    m.valid = true;
    found = &m;
  }
  const GroupSightMemo& m = *found;
  SightPlane plane = m.plane;
  stampAttackNotices(w, plane, units);
  return plane;
}

}  // namespace vellmark::sim
