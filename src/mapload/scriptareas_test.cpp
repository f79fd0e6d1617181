#include "mapload/scriptareas.h"

#include <gtest/gtest.h>

namespace vellmark::mapload {
namespace {

constexpr std::uint32_t kCellX = 5, kCellY = 6, kNumber = 1, kUnit = 4;

zmp::ScriptNode node(std::uint32_t id, std::uint32_t opcode,
                     std::vector<std::pair<std::uint32_t, std::uint32_t>> slots) {
  zmp::ScriptNode n{.Opcode = opcode, .ID = id};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    n.Type[i] = slots[i].first;
    n.Value[i] = slots[i].second;
  }
  return n;
}

zmp::Map map64() {
  zmp::Map m;
  m.Width = 64;
  m.Height = 64;
  m.Units = {{.X = 10 * 256 + 40, .Y = 12 * 256, .UnitID = 3},
             {.X = 1 * 256, .Y = 1 * 256, .UnitID = 4},
             {.X = 2 * 256, .Y = 2 * 256, .UnitID = 4}};
  return m;
}

ScriptPlaces place(std::vector<zmp::ScriptNode> checks, std::vector<zmp::ScriptNode> actions,
                   std::vector<zmp::ScriptTrigger> triggers) {
  zmp::Script s;
  s.Conditions = std::move(checks);
  s.Actions = std::move(actions);
  s.Triggers = std::move(triggers);
  return ScriptAreas(map64(), 0, s);
}

ScriptPlaces checkAlone(zmp::ScriptNode n) {
  return place({n}, {}, {{.Left = {n.ID}}});
}

TEST(ScriptAreas, BoxesAndSquaresOfTheFirstGamesChecks) {
  struct Case {
    const char* name;
    zmp::ScriptNode check;
    std::optional<ScriptRect> rect;  // none: nothing drawn
    const char* reason;
  };
  const auto box = [](std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2) {
    return node(1, 2, {{kUnit, 3}, {kCellX, x1}, {kCellY, y1}, {kCellX, x2}, {kCellY, y2}});
  };
  const auto near = [](std::uint32_t x, std::uint32_t y, std::uint32_t r) {
    return node(1, 3, {{kUnit, 3}, {kCellX, x}, {kCellY, y}, {kNumber, r}});
  };
  const Case cases[] = {
      {"box upside down", box(10, 10, 5, 20), std::nullopt,
       "its box has a corner above the opposite corner: it never holds"},
      {"box cut to the map", box(60, 60, 70, 70), ScriptRect{{60, 60}, {64, 64}}, ""},
      {"box outside", box(70, 70, 80, 80), std::nullopt, "its cell lies outside the map"},
      {"radius 256", near(5, 5, 256), std::nullopt, "its radius is missing or outside 0..255"},
      {"radius 255", near(5, 5, 255), ScriptRect{{0, 0}, {64, 64}}, ""},
      {"radius 2", near(5, 6, 2), ScriptRect{{3, 4}, {8, 9}}, ""},
      {"near a cell outside", near(64, 6, 2), std::nullopt, "its cell lies outside the map"},
      {"unit distance without a constant", node(1, 6, {{kUnit, 3}, {kUnit, 4}}),
       ScriptRect{{10, 12}, {11, 13}},
       "a distance with no constant to compare: its point is drawn"},
      {"the hero stands nowhere", node(1, 6, {{kUnit, 10001}}), std::nullopt,
       "its unit stands on no map cell (hero ordinal, static name or no unique placement)"},
      {"a shared map-unit id", node(1, 6, {{kUnit, 4}}), std::nullopt,
       "its unit stands on no map cell (hero ordinal, static name or no unique placement)"},
      {"a cell and one outside", node(1, 14, {{kCellX, 3}, {kCellY, 4}, {kCellX, 99}, {kCellY, 4}}),
       ScriptRect{{3, 4}, {4, 5}}, ""},
      {"no place", node(1, 5, {{kUnit, 3}}), std::nullopt, "names no place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptPlaces p = checkAlone(c.check);
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].Reason, c.reason);
    EXPECT_EQ(p.notes[0].Drawn, c.rect.has_value());
    if (c.rect) {
      ASSERT_EQ(p.areas.size(), 1u);
      EXPECT_EQ(p.areas[0].Rect, *c.rect);
    } else {
      EXPECT_TRUE(p.areas.empty());
    }
  }
  const ScriptArea b = checkAlone(box(60, 60, 70, 70)).areas[0];
  EXPECT_EQ(b.Slots, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(b.Centre, (ScriptPoint{60, 60}));
  const ScriptArea s = checkAlone(near(5, 6, 2)).areas[0];
  EXPECT_EQ(s.RadiusNode, 0);
  EXPECT_EQ(s.RadiusSlot, 3);
}

TEST(ScriptAreas, DistancesTakeTheirRadiusFromAConstant) {
  const zmp::ScriptNode distance = node(1, 7, {{kUnit, 3}, {kCellX, 20}, {kCellY, 20}});
  const zmp::ScriptNode four = node(2, 0x10002, {{kNumber, 4}});
  // Less than 4 with the distance on the left, and greater than with it on the right.
  for (const zmp::ScriptTrigger& t : {zmp::ScriptTrigger{.Left = {1}, .Right = {2}, .Cmp = {3}},
                                      zmp::ScriptTrigger{.Left = {2}, .Right = {1}, .Cmp = {2}}}) {
    const ScriptPlaces p = place({distance, four}, {}, {t});
    ASSERT_EQ(p.areas.size(), 1u);
    const ScriptArea& a = p.areas[0];
    EXPECT_EQ(a.Radius, 3);
    EXPECT_EQ(a.RadiusBias, 1);
    EXPECT_EQ(a.RadiusNode, 1);
    EXPECT_EQ(a.RadiusSlot, 0);
    EXPECT_EQ(a.Rect, (ScriptRect{{17, 17}, {24, 24}}));
    EXPECT_EQ(p.notes.size(), 2u);  // the constant is visited too, and names no place
  }
  // A unit distance compared with the constant draws around the unit's cell.
  const ScriptPlaces u = place({node(1, 6, {{kUnit, 3}, {kUnit, 4}}), four}, {},
                               {{.Left = {1}, .Right = {2}, .Cmp = {5}}});
  ASSERT_EQ(u.areas.size(), 1u);
  EXPECT_EQ(u.areas[0].Rect, (ScriptRect{{6, 8}, {15, 17}}));
  EXPECT_EQ(u.areas[0].RadiusNode, -1);
  EXPECT_EQ(u.notes[0].Reason, "");
}

TEST(ScriptAreas, VisitsEachIdOnceATrigger) {
  const zmp::ScriptNode cell = node(1, 14, {{kCellX, 3}, {kCellY, 4}});
  const ScriptPlaces p =
      place({cell, node(5, 8, {}), node(5, 8, {})}, {node(9, 2, {{kCellX, 1}, {kCellY, 1}})},
            {{.Left = {1, 1}, .Right = {1, 5}, .Cmp = {0, 0}, .Acts = {9, 9, 7}},
             {.Left = {1}, .Right = {0}}});
  ASSERT_EQ(p.notes.size(), 5u);
  EXPECT_EQ(p.notes[0], (ScriptPlaceNote{0, true, 0, 14, true, ""}));
  EXPECT_EQ(p.notes[1], (ScriptPlaceNote{0, true, -1, 0, false, "its id names no single node"}));
  EXPECT_EQ(p.notes[2], (ScriptPlaceNote{0, false, 0, 2, true, ""}));
  EXPECT_EQ(p.notes[3].Node, -1);
  EXPECT_EQ(p.notes[4].Trigger, 1);
  EXPECT_EQ(p.areas.size(), 3u);
}

}  // namespace
}  // namespace vellmark::mapload
