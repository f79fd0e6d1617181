// Placing a script's areas, trigger by trigger.
#include "mapload/scriptareas.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "scriptprofile/catalogue.h"

namespace vellmark::mapload {
namespace {

constexpr std::uint32_t kConstantCheck = 0x10002;

constexpr const char* kOutside = "its cell lies outside the map";
constexpr const char* kNoConstant = "a distance with no constant to compare: its point is drawn";

struct NodeCell {
  ScriptPoint at;
  int slot = 0;
};

struct Radius {
  int radius = 0;
  int node = -1;
  int bias = 0;
};

class Placer {
 public:
  Placer(const zmp::Map& map, scriptprofile::Ops dialect, const zmp::Script& s)
      : map_(map), dialect_(dialect), s_(s) {
    for (const zmp::Unit& u : map.Units) {
      unit_cells_[u.UnitID].push_back(
          {static_cast<std::int64_t>(u.X >> 8), static_cast<std::int64_t>(u.Y >> 8)});
    }
  }

  void node(int trigger, bool condition, std::uint32_t id, std::uint32_t other, std::uint32_t cmp,
            bool left) {
    ScriptPlaceNote note{.Trigger = trigger, .Condition = condition};
    const int index = single(condition ? s_.Conditions : s_.Actions, id);
    if (index < 0) {
      note.Reason = "its id names no single node";
      out_.notes.push_back(note);
      return;
    }
    const zmp::ScriptNode& n =
        (condition ? s_.Conditions : s_.Actions)[static_cast<std::size_t>(index)];
    note.Node = index;
    note.Opcode = n.Opcode;
    const std::size_t before = out_.areas.size();
    const std::vector<NodeCell> cells = cellsOf(n);
    const auto [op, found] = scriptprofile::OpRow(dialect_, condition, n.Opcode);
    const scriptprofile::Shape shape = found ? op.Shape : 0;
    ScriptArea base{.Trigger = trigger, .Condition = condition, .Node = index, .Opcode = n.Opcode};
    std::string reason;
    if (shape == 1 && cells.size() == 2) {
      const ScriptPoint a = cells[0].at, b = cells[1].at;
      if (b.X < a.X || b.Y < a.Y) {
        reason = "its box has a corner above the opposite corner: it never holds";
      } else if (inside(a) || inside(b)) {
        ScriptArea area = base;
        area.Shape = 1;
        area.Rect = cut({a, {b.X + 1, b.Y + 1}});
        area.Centre = a;
        area.Slots = {cells[0].slot, cells[0].slot + 1, cells[1].slot, cells[1].slot + 1};
        out_.areas.push_back(area);
      } else {
        reason = kOutside;
      }
    } else if (shape == 2 && cells.size() == 1) {
      std::optional<std::pair<std::uint32_t, int>> r;
      for (int i = 0; i < 10 && !r; ++i) {
        if (n.Type[i] == 1 || n.Type[i] == 7) r = {n.Value[i], i};
      }
      if (!r || r->first > 255) {
        reason = "its radius is missing or outside 0..255";
      } else if (!inside(cells[0].at)) {
        reason = kOutside;
      } else {
        ScriptArea area = square(base, cells[0].at, static_cast<int>(r->first));
        area.Slots = {cells[0].slot, cells[0].slot + 1, -1, -1};
        area.RadiusNode = index;
        area.RadiusSlot = r->second;
        out_.areas.push_back(area);
      }
    } else if (shape == 3) {
      reason = unitSquare(base, n, other, cmp, left);
    } else if (shape == 4 && cells.size() == 1) {
      if (!inside(cells[0].at)) {
        reason = kOutside;
      } else if (const std::optional<Radius> r = radius(other, cmp, left)) {
        ScriptArea area = square(base, cells[0].at, r->radius);
        area.Slots = {cells[0].slot, cells[0].slot + 1, -1, -1};
        area.RadiusNode = r->node;
        area.RadiusSlot = 0;
        area.RadiusBias = r->bias;
        out_.areas.push_back(area);
      } else {
        ScriptArea area = cellArea(base, cells[0].at);
        area.Slots = {cells[0].slot, cells[0].slot + 1, -1, -1};
        out_.areas.push_back(area);
        reason = kNoConstant;
      }
    } else {
      for (const NodeCell& c : cells) {
        if (!inside(c.at)) continue;
        ScriptArea area = cellArea(base, c.at);
        area.Slots = {c.slot, c.slot + 1, -1, -1};
        out_.areas.push_back(area);
      }
      if (out_.areas.size() == before) reason = cells.empty() ? "names no place" : kOutside;
    }
    note.Drawn = out_.areas.size() > before;
    if (!note.Drawn || reason == kNoConstant) note.Reason = reason;
    out_.notes.push_back(note);
  }

  ScriptPlaces take() { return std::move(out_); }

 private:
  static int single(const std::vector<zmp::ScriptNode>& list, std::uint32_t id) {
    int found = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].ID != id) continue;
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
    return found;
  }

  static std::vector<NodeCell> cellsOf(const zmp::ScriptNode& n) {
    std::vector<NodeCell> cells;
    for (int i = 0; i < 9; ++i) {
      if (n.Type[i] == 5 && n.Type[i + 1] == 6) {
        cells.push_back({{n.Value[i], n.Value[i + 1]}, i});
        ++i;
      }
    }
    return cells;
  }

  bool inside(ScriptPoint p) const {
    return p.X >= 0 && p.X < map_.Width && p.Y >= 0 && p.Y < map_.Height;
  }

  ScriptRect cut(ScriptRect r) const {
    const ScriptRect c{{std::max<std::int64_t>(r.Min.X, 0), std::max<std::int64_t>(r.Min.Y, 0)},
                       {std::min(r.Max.X, map_.Width), std::min(r.Max.Y, map_.Height)}};
    if (c.Min.X >= c.Max.X || c.Min.Y >= c.Max.Y) return {};
    return c;
  }

  ScriptArea square(ScriptArea a, ScriptPoint centre, int r) const {
    a.Shape = 2;
    a.Rect = cut({{centre.X - r, centre.Y - r}, {centre.X + r + 1, centre.Y + r + 1}});
    a.Centre = centre;
    a.Radius = r;
    return a;
  }

  ScriptArea cellArea(ScriptArea a, ScriptPoint at) const {
    a.Shape = 0;
    a.Rect = cut({at, {at.X + 1, at.Y + 1}});
    a.Centre = at;
    return a;
  }

  // The distance check's constant on the other side of its pair.
  std::optional<Radius> radius(std::uint32_t other, std::uint32_t cmp, bool left) const {
    if (other == 0) return std::nullopt;
    const int index = single(s_.Conditions, other);
    if (index < 0 || s_.Conditions[static_cast<std::size_t>(index)].Opcode != kConstantCheck) {
      return std::nullopt;
    }
    static constexpr std::array<std::uint32_t, 6> kMirror = {0, 1, 3, 2, 5, 4};
    if (!left && cmp <= 5) cmp = kMirror[cmp];
    if (cmp > 5) return std::nullopt;
    const auto value =
        static_cast<std::int32_t>(s_.Conditions[static_cast<std::size_t>(index)].Value[0]);
    const int bias = cmp == 3 || cmp == 4 ? 1 : 0;
    const std::int64_t r = std::int64_t{value} - bias;
    if (r < 0 || r > 255) return std::nullopt;
    return Radius{static_cast<int>(r), index, bias};
  }

  std::string unitSquare(const ScriptArea& base, const zmp::ScriptNode& n, std::uint32_t other,
                         std::uint32_t cmp, bool left) {
    std::optional<std::uint32_t> unit;
    for (int i = 0; i < 10 && !unit; ++i) {
      if (n.Type[i] == 4) unit = n.Value[i];
    }
    const auto cells = unit && *unit <= 10000 ? unit_cells_.find(static_cast<std::uint16_t>(*unit))
                                              : unit_cells_.end();
    if (cells == unit_cells_.end() || cells->second.size() != 1) {
      return "its unit stands on no map cell (hero ordinal, static name or no unique placement)";
    }
    const ScriptPoint at = cells->second[0];
    if (!inside(at)) return kOutside;
    if (const std::optional<Radius> r = radius(other, cmp, left)) {
      out_.areas.push_back(square(base, at, r->radius));
      return "";
    }
    out_.areas.push_back(cellArea(base, at));
    return kNoConstant;
  }

  const zmp::Map& map_;
  scriptprofile::Ops dialect_;
  const zmp::Script& s_;
  std::map<std::uint16_t, std::vector<ScriptPoint>> unit_cells_;
  ScriptPlaces out_;
};

}  // namespace

ScriptPlaces ScriptAreas(const zmp::Map& map, scriptprofile::Ops dialect,
                         const zmp::Script& script) {
  Placer p(map, dialect, script);
  for (std::size_t t = 0; t < script.Triggers.size(); ++t) {
    const zmp::ScriptTrigger& tr = script.Triggers[t];
    const int ti = static_cast<int>(t);
    std::set<std::uint32_t> checks, actions;
    for (std::size_t i = 0; i < tr.Pairs(); ++i) {
      const zmp::ScriptPair pair = tr.Pair(static_cast<std::int64_t>(i));
      if (pair.Left != 0 && checks.insert(pair.Left).second) {
        p.node(ti, true, pair.Left, pair.Right, pair.Cmp, true);
      }
      if (pair.Right != 0 && checks.insert(pair.Right).second) {
        p.node(ti, true, pair.Right, pair.Left, pair.Cmp, false);
      }
    }
    for (std::uint32_t id : tr.Acts) {
      if (id != 0 && actions.insert(id).second) p.node(ti, false, id, 0, 0, false);
    }
  }
  return p.take();
}

}  // namespace vellmark::mapload
