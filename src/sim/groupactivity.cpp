#include "sim/groupactivity.h"

#include <array>

#include "sim/groupwords.h"
#include "sim/lifestate.h"
#include "sim/players.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// A grid of 32 x 32 blocks of 8 x 8 cells; marks and units outside it count as unmarked.
struct HotBlocks {
  std::array<std::uint8_t, 32 * 32> marked{};

  void markAround(const Entity& e, bool corners) {
    if (e.X < 0 || e.Y < 0 || e.X > 255 || e.Y > 255) return;
    const std::int32_t bx = e.X / 8, by = e.Y / 8;
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
      for (std::int32_t dx = -2; dx <= 2; ++dx) {
        if (!corners && (dx == -2 || dx == 2) && (dy == -2 || dy == 2)) continue;
        const std::int32_t x = bx + dx, y = by + dy;
        if (x < 0 || y < 0 || x > 31 || y > 31) continue;
        marked[static_cast<std::size_t>(y * 32 + x)] = 1;
      }
    }
  }

  bool hot(const Entity& e) const {
    if (e.X < 0 || e.Y < 0 || e.X > 255 || e.Y > 255) return false;
    return marked[static_cast<std::size_t>((e.Y / 8) * 32 + e.X / 8)] != 0;
  }
};

bool standing(const Entity& e) {
  return Alive(e) && !e.OffMap;
}

void setActive(World& w, std::size_t group, std::uint8_t value) {
  setGroupWords(w, group, {}, {.mask = words::kActive, .active = value});
}

}  // namespace

void refreshSavedGroupActivity(World& w) {
  if (!w.savedGroups) return;
  HotBlocks blocks;
  for (const Entity& e : w.entities) {
    if (standing(e) && playerControlledSlot(w, e.Owner)) blocks.markAround(e, false);
  }
  for (std::size_t gi = 0, n = w.savedGroups->Groups.size(); gi < n; ++gi) {
    const SavedGroup& g = w.savedGroups->Groups[gi];
    if (g.Authored) continue;
    const bool always = g.AI[ai::kAlwaysActive] != 0 || g.AI[ai::kAlwaysActive + 1] != 0 ||
                        g.AI[ai::kAlwaysActive + 2] != 0 || g.AI[ai::kAlwaysActive + 3] != 0;
    bool found = false;
    std::uint8_t count = 0;  // the game keeps the count in one byte
    for (const SavedGroupMember& m : g.Members) {
      if (!m.Bound) continue;
      const std::int64_t row = indexOfEntity(w.entities, m.Entity);
      if (row < 0) continue;
      const Entity& e = w.entities[static_cast<std::size_t>(row)];
      if (playerControlledSlot(w, e.Owner) || !standing(e)) continue;
      found = true;
      if (always || blocks.hot(e)) ++count;
    }
    if (found) setActive(w, gi, count);
  }
}

std::optional<ActivityMask> kes2ActivityMask(const World& w) {
  if (!w.game.activityMask) return std::nullopt;
  HotBlocks blocks;
  for (const Entity& e : w.entities) {
    if (standing(e) && e.Owner == 1) blocks.markAround(e, true);
  }
  ActivityMask mask;
  if (w.kes2) {
    for (const Kes2GroupActivity& g : w.kes2->Groups) {
      if (g.Forced || g.Owner == 1) mask.insert({g.Owner, g.Group});
    }
  }
  for (const Entity& e : w.entities) {
    if (!standing(e)) continue;
    if (e.Owner == 1 || e.HP < e.MaxHP || blocks.hot(e)) mask.insert({e.Owner, effectiveGroup(e)});
  }
  return mask;
}

void refreshKES2SavedGroupActivity(World& w, const std::optional<ActivityMask>& mask) {
  if (!w.savedGroups) return;
  for (std::size_t gi = 0, n = w.savedGroups->Groups.size(); gi < n; ++gi) {
    const SavedGroup& g = w.savedGroups->Groups[gi];
    if (g.Authored) continue;
    bool found = false, active = false;
    for (const SavedGroupMember& m : g.Members) {
      if (!m.Bound) continue;
      const std::int64_t row = indexOfEntity(w.entities, m.Entity);
      if (row < 0) continue;
      const Entity& e = w.entities[static_cast<std::size_t>(row)];
      found = true;
      if (!mask || mask->contains({e.Owner, effectiveGroup(e)})) active = true;
    }
    if (found) setActive(w, gi, active ? 1 : 0);
  }
}

void refreshMaskedGroupActivity(World& w) {
  refreshKES2SavedGroupActivity(w, kes2ActivityMask(w));
}

}  // namespace vellmark::sim
