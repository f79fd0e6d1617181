#include "render/terrain/statics.h"

namespace vellmark::terrain {

namespace {

Point classAnchor(const StaticClass& c, const StaticFrame& f) {
  return FrameAnchor(c.Width, c.Height, c.CenterX, c.CenterY, f);
}

bool cellsMatch(const Grid& grid) {
  return grid.Width > 0 && grid.Height > 0 &&
         static_cast<unsigned __int128>(grid.Width) * static_cast<unsigned __int128>(grid.Height) ==
             grid.Tiles.size();
}

}  // namespace

Point FrameAnchor(std::int64_t width, std::int64_t height, std::int64_t centerX,
                  std::int64_t centerY, const StaticFrame& f) {
  return Point{centerX + f.Width / 2 - width / 2, centerY + f.Height / 2 - height / 2};
}

StaticBuild StaticPlacements(const StaticSet* set, const Lift& lift, std::int64_t originY,
                             bool animateAll, const Grid& grid) {
  StaticBuild out;
  if (set == nullptr || grid.Width <= 0 || grid.Height <= 0 ||
      static_cast<unsigned __int128>(grid.Width) * static_cast<unsigned __int128>(grid.Height) !=
          grid.Overlay.size()) {
    return out;
  }
  const bool words = cellsMatch(grid);
  for (std::int64_t row = 0; row < grid.Height; ++row) {
    for (std::int64_t col = 0; col < grid.Width; ++col) {
      const std::size_t i = static_cast<std::size_t>(row * grid.Width + col);
      const std::uint8_t byte = grid.Overlay[i];
      if (byte == 0) continue;
      const StaticClass* cls = set->Classes[byte] ? &*set->Classes[byte] : nullptr;
      // A scorched cell shows the class's dead form.
      if (words && (grid.Tiles[i] & 0x2000) != 0 && cls != nullptr && cls->Dead != nullptr) {
        cls = cls->Dead.get();
      }
      if (cls == nullptr) {
        ++out.Counts.NoClass;
        continue;
      }
      if (cls->Frame == nullptr) {
        ++out.Counts.NoFrame;
        continue;
      }
      const std::int64_t h = lift ? lift(col, row) : 0;
      const Point anchor = classAnchor(*cls, *cls->Frame);
      StaticPlacement p;
      p.Cell = {col, row};
      p.TopLeft = {32 * col - anchor.X + 16, 32 * row - anchor.Y - h - originY + 16};
      p.Anchor = anchor;
      p.Frame = cls->Frame.get();
      p.Class = cls;
      if (ObjectCycleOpen(col, row, static_cast<std::int64_t>(cls->Timeline.size()), animateAll,
                          grid)) {
        out.Animated.push_back(static_cast<std::int64_t>(out.Placements.size()));
      }
      out.Placements.push_back(p);
      ++out.Counts.Placed;
    }
  }
  out.Counts.Animated = static_cast<std::int64_t>(out.Animated.size());
  return out;
}

bool ObjectCycleOpen(std::int64_t col, std::int64_t row, std::int64_t length, bool force,
                     const Grid& grid) {
  if (length <= 0) return false;
  if (force) return true;
  if (col < 0 || row < 0 || col + 1 >= grid.Width || row + 1 >= grid.Height || !cellsMatch(grid)) {
    return false;
  }
  auto word = [&](std::int64_t c, std::int64_t r) {
    return grid.Tiles[static_cast<std::size_t>(r * grid.Width + c)];
  };
  const unsigned bits =
      (word(col, row) | word(col + 1, row) | word(col, row + 1) | word(col + 1, row + 1)) & 0xC000u;
  return bits == 0xC000u;
}

void animateStatic(StaticPlacement& p, std::uint32_t tick, bool useIndex, bool useTimeline) {
  const StaticClass* cls = p.Class;
  if (cls == nullptr || cls->Frames.empty()) return;
  std::int64_t index = 0;
  if (useIndex) {
    index = cls->Index;
    if (useTimeline && !cls->Timeline.empty()) {
      const auto n = static_cast<std::int64_t>(cls->Timeline.size());
      // Neighbouring statics start in different phases.
      const __int128 sum = static_cast<__int128>(tick) +
                           static_cast<__int128>(p.Cell.X) * (static_cast<__int128>(p.Cell.Y) + 1);
      std::int64_t k = static_cast<std::int64_t>(sum % n);
      if (k < 0) k += n;
      index += cls->Timeline[static_cast<std::size_t>(k)];
    }
  }
  if (index < 0 || index >= static_cast<std::int64_t>(cls->Frames.size())) index = 0;
  const StaticFrame* f = cls->Frames[static_cast<std::size_t>(index)].get();
  if (f == nullptr) return;
  const Point anchor = classAnchor(*cls, *f);
  p.TopLeft = {p.TopLeft.X + p.Anchor.X - anchor.X, p.TopLeft.Y + p.Anchor.Y - anchor.Y};
  p.Anchor = anchor;
  p.Frame = f;
}

const std::vector<StaticPlacement>& animateStatics(std::vector<StaticPlacement>& scratch,
                                                   const std::vector<StaticPlacement>& base,
                                                   std::span<const std::int64_t> animated,
                                                   std::uint32_t tick, bool animate,
                                                   const CellTest& visible) {
  auto inside = [&](std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(base.size());
  };
  auto shown = [&](std::int64_t i) {
    const StaticPlacement& p = base[static_cast<std::size_t>(i)];
    return !visible || visible(p.Cell.X, p.Cell.Y);
  };
  if (!animate) {
    scratch.assign(base.begin(), base.end());
    for (StaticPlacement& p : scratch) animateStatic(p, tick, false, false);
    return scratch;
  }
  if (animated.empty()) return base;
  if (visible) {
    bool any = false;
    for (const std::int64_t i : animated) {
      if (inside(i) && shown(i)) {
        any = true;
        break;
      }
    }
    if (!any) return base;
  }
  scratch.assign(base.begin(), base.end());
  for (const std::int64_t i : animated) {
    if (inside(i) && shown(i))
      animateStatic(scratch[static_cast<std::size_t>(i)], tick, true, true);
  }
  return scratch;
}

}  // namespace vellmark::terrain
