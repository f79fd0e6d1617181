#include "render/terrain/structures.h"

#include <algorithm>

#include "gofmt/gofmt.h"

namespace vellmark::terrain {

namespace {

bool onGrid(const Grid& g, std::int64_t c, std::int64_t r) {
  return c >= 0 && r >= 0 && c < g.Width && r < g.Height;
}

const StaticFrame* frameAt(const StructureClass& c, std::int64_t u) {
  if (u < 0 || u >= static_cast<std::int64_t>(c.Frames.size())) return nullptr;
  return c.Frames[static_cast<std::size_t>(u)].get();
}

// The lift at the centre of a w x h rectangle of cells, averaged between neighbouring points
// when the centre falls halfway between them.
std::int64_t rectLift(const Lift& lift, std::int64_t x, std::int64_t y, std::int64_t w,
                      std::int64_t h) {
  if (!lift) return 0;
  const std::int64_t W = w + 2 * x, H = h + 2 * y;
  const std::int64_t x0 = W / 2, x1 = (W + 1) / 2, y0 = H / 2, y1 = (H + 1) / 2;
  const std::int64_t fx = W - 2 * x0, fy = H - 2 * y0;
  const std::int64_t c00 = lift(x0, y0), c10 = lift(x1, y0), c01 = lift(x0, y1), c11 = lift(x1, y1);
  const std::int64_t top = c00 + ((c10 - c00) * fx) / 2;
  const std::int64_t bottom = c01 + ((c11 - c01) * fx) / 2;
  return top + ((bottom - top) * fy) / 2;
}

std::int64_t kind(std::int64_t i, std::int64_t n) {
  return i == 0 ? 0 : i == n - 1 ? 2 : 1;
}

void setFrame(StructurePlacement& p, std::uint32_t tick, bool animate, bool destroyed) {
  const std::int64_t i = SelectStructureFrame(p.Class, p.GridIndex, tick, animate, destroyed);
  if (p.Class == nullptr) return;
  if (const StaticFrame* f = frameAt(*p.Class, i)) p.Frame = f;
}

}  // namespace

std::int64_t GridCells(const StructureClass& c) {
  return static_cast<std::int64_t>(c.TileWidth) * c.FullHeight;
}

std::array<std::string, 2> StructureCounts::CensusLines() const {
  return {gofmt::sprintf("structures: %d drawn, %d no class, %d undrawable, %d variable-size",
                         Placements.Drawn, Placements.NoClass, Placements.Undrawable,
                         Placements.VariableSize),
          gofmt::sprintf("cells: %d strips, %d frames (%d overhang), %d outside the map",
                         Cells.Strips, Cells.Frames, Cells.Overhang, Cells.Outside)};
}

StructureBuild StructurePlacements(const StructureSet* set, const Lift& lift, std::int64_t originY,
                                   const Grid& grid) {
  StructureBuild out;
  if (set == nullptr || grid.Width <= 0 || grid.Height <= 0) return out;
  auto& pc = out.Counts.Placements;
  auto& cc = out.Counts.Cells;
  for (const StructureRecord& rec : grid.Structures) {
    const auto& slot = set->Classes[rec.Key & 0xFF];
    if (!slot) {
      ++pc.NoClass;
      continue;
    }
    const StructureClass& cls = *slot;
    const std::int64_t x = rec.X >> 8, y = rec.Y >> 8;
    if (cls.VariableSize) {
      const std::int64_t w = rec.VariableWidth, h = rec.VariableHeight;
      if (cls.Frames.empty() || cls.VariableLayout != 1 || cls.Frames.size() != 9 || w <= 2 ||
          h <= 1) {
        ++pc.VariableSize;
        continue;
      }
      ++pc.Drawn;
      const std::int64_t L = rectLift(lift, x, y, w, h);
      for (std::int64_t j = 0; j < h; ++j) {
        for (std::int64_t k = 0; k < w; ++k) {
          if (!onGrid(grid, x + k, y + j)) {
            ++cc.Outside;
            continue;
          }
          ++cc.Strips;
          ++cc.Frames;
          const std::int64_t u = kind(j, h) * 3 + kind(k, w);
          out.Placements.push_back(StructurePlacement{rec.ID,
                                                      {x + k, y + j},
                                                      {32 * (x + k), 32 * (y + j) - L - originY},
                                                      u,
                                                      &cls,
                                                      frameAt(cls, u)});
        }
      }
      continue;
    }
    if (cls.Frames.empty() || cls.TileWidth < 1 || cls.TileHeight < 1 || cls.FullHeight <= 0) {
      ++pc.Undrawable;
      continue;
    }
    ++pc.Drawn;
    const std::int64_t L = rectLift(lift, x, y, cls.TileWidth, cls.TileHeight);
    for (std::int64_t j = 0; j < cls.TileHeight; ++j) {
      for (std::int64_t k = 0; k < cls.TileWidth; ++k) {
        if (!onGrid(grid, x + k, y + j)) {
          ++cc.Outside;
          continue;
        }
        ++cc.Strips;
        // The footprint's first row carries the whole overhang above it.
        const std::int64_t o = j + cls.FullHeight - cls.TileHeight;
        const std::int64_t lowest = j == 0 ? 0 : o;
        for (std::int64_t l = o; l >= lowest && l >= 0; --l) {
          ++cc.Frames;
          if (l < cls.FullHeight - cls.TileHeight) ++cc.Overhang;
          const std::int64_t u = k + l * cls.TileWidth;
          out.Placements.push_back(
              StructurePlacement{rec.ID,
                                 {x + k, y + j},
                                 {32 * (x + k), 32 * (y + j) - L - originY - 32 * (o - l)},
                                 u,
                                 &cls,
                                 frameAt(cls, u)});
        }
      }
    }
  }
  std::stable_sort(out.Placements.begin(), out.Placements.end(),
                   [](const StructurePlacement& a, const StructurePlacement& b) {
                     if (a.Cell.Y != b.Cell.Y) return a.Cell.Y < b.Cell.Y;
                     return a.Cell.X > b.Cell.X;
                   });
  for (std::size_t i = 0; i < out.Placements.size(); ++i) {
    const StructurePlacement& p = out.Placements[i];
    const StructureClass& c = *p.Class;
    if (!c.Timeline.empty() && p.GridIndex >= 0 &&
        p.GridIndex < static_cast<std::int64_t>(c.Rank.size()) &&
        c.Rank[static_cast<std::size_t>(p.GridIndex)] >= 0) {
      out.Animated.push_back(static_cast<std::int64_t>(i));
    }
  }
  return out;
}

std::int64_t SelectStructureFrame(const StructureClass* c, std::int64_t g, std::uint32_t tick,
                                  bool animate, bool destroyed) {
  if (c == nullptr) return g;
  const auto n = static_cast<std::int64_t>(c->Frames.size());
  if (destroyed && !c->Indestructible) {
    const std::int64_t r = n + g - GridCells(*c);
    return r >= 0 && r < n ? r : g;
  }
  if (animate && !c->Timeline.empty() && g >= 0 && g < static_cast<std::int64_t>(c->Rank.size()) &&
      c->Rank[static_cast<std::size_t>(g)] >= 0) {
    const std::int64_t s = c->Timeline[tick % static_cast<std::uint32_t>(c->Timeline.size())];
    if (s > 0) {
      const std::int64_t r =
          c->Rank[static_cast<std::size_t>(g)] + (s - 1) * c->Live + GridCells(*c);
      if (r >= 0 && r < n) return r;
    }
  }
  return g;
}

const std::vector<StructurePlacement>& AnimateStructureStates(
    std::vector<StructurePlacement>& scratch, const std::vector<StructurePlacement>& base,
    std::span<const std::int64_t> animated, std::uint32_t tick, bool animate, bool allRuined,
    const std::map<std::uint32_t, bool>& ruined) {
  if (!allRuined && ruined.empty() && (!animate || animated.empty())) return base;
  scratch.assign(base.begin(), base.end());
  if (allRuined) {
    for (StructurePlacement& p : scratch) setFrame(p, tick, animate, true);
    return scratch;
  }
  for (const std::int64_t i : animated) {
    if (i >= 0 && i < static_cast<std::int64_t>(scratch.size())) {
      setFrame(scratch[static_cast<std::size_t>(i)], tick, animate, false);
    }
  }
  for (StructurePlacement& p : scratch) {
    const auto it = ruined.find(p.StructureID);
    if (it != ruined.end() && it->second) setFrame(p, tick, animate, true);
  }
  return scratch;
}

std::vector<std::int64_t> VariableSizeIDs(const StructureSet* set) {
  std::vector<std::int64_t> ids;
  if (set == nullptr) return ids;
  for (std::size_t i = 0; i < 256; ++i) {
    if (set->Classes[i] && set->Classes[i]->VariableSize)
      ids.push_back(static_cast<std::int64_t>(i));
  }
  return ids;
}

}  // namespace vellmark::terrain
