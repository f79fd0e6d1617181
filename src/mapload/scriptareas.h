// The places a map's script tests, for drawing and editing: the box of a unit-in-box check, the
// square of a unit-near-cell check, the square around a unit or cell whose distance a check
// compares with a constant, and the plain cells other nodes name. Nothing here changes the map.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/zmp/map.h"
#include "scriptprofile/profile.h"

namespace vellmark::mapload {

// 0 a cell, 1 a box, 2 a square around a centre.
using ScriptAreaShape = std::uint8_t;

struct ScriptPoint {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  bool operator==(const ScriptPoint&) const = default;
};

// Minimum and maximum corner, the maximum exclusive; the zero rectangle is empty.
struct ScriptRect {
  ScriptPoint Min;
  ScriptPoint Max;
  bool operator==(const ScriptRect&) const = default;
};

struct ScriptArea {
  int Trigger = 0;
  bool Condition = false;
  int Node = 0;
  std::uint32_t Opcode = 0;
  ScriptAreaShape Shape = 0;
  ScriptRect Rect;
  ScriptPoint Centre;
  int Radius = 0;
  std::array<int, 4> Slots{-1, -1, -1, -1};
  int RadiusNode = -1;
  int RadiusSlot = -1;
  int RadiusBias = 0;
  bool operator==(const ScriptArea&) const = default;
};

// One visited node: whether an area was drawn for it and, if not, why.
struct ScriptPlaceNote {
  int Trigger = 0;
  bool Condition = false;
  int Node = -1;
  std::uint32_t Opcode = 0;
  bool Drawn = false;
  std::string Reason;
  bool operator==(const ScriptPlaceNote&) const = default;
};

struct ScriptPlaces {
  std::vector<ScriptArea> areas;
  std::vector<ScriptPlaceNote> notes;
};

// The areas of every trigger's checks and actions, in visiting order.
ScriptPlaces ScriptAreas(const zmp::Map& map, scriptprofile::Ops dialect,
                         const zmp::Script& script);

}  // namespace vellmark::mapload
