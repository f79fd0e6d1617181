// Lens offsets of bending spell bolts: pixels in a square around the bolt are taken from nearer
// its centre. A map of offsets resolves, for a centre and a clip rectangle, into pixel copies
// that can be drawn in any order from a copy of the region.
#pragma once

#include <cstdint>
#include <vector>

namespace vellmark::refraction {

struct Point {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend auto operator<=>(const Point&, const Point&) = default;
};

struct Rect {
  Point Min;
  Point Max;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Entry x * Size + y is the source offset of the destination offset (x, y) from the centre;
// the other quadrants mirror it.
struct Map {
  std::int64_t Size = 0;
  std::vector<Point> Offsets;
  bool Valid() const;
};

struct Sample {
  Point Destination;
  Point Source;
  friend bool operator==(const Sample&, const Sample&) = default;
};

Map Picture7Map();
// Sorted by destination row, then column.
std::vector<Sample> Resolve(const Map* map, Point centre, Point clipMin, Point clipMax);
Rect SourceBounds(const std::vector<Sample>& samples);

}  // namespace vellmark::refraction
