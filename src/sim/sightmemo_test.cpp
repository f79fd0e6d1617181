#include "sim/sightmemo.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

std::size_t cell(const World& w, std::int32_t x, std::int32_t y) {
  return static_cast<std::size_t>(y * w.bounds.Width + x);
}

// Every input of a group's sight changed in turn: the remembered answer must follow each one,
// never hand back the plane of the world as it was.
TEST(RememberedSight, FollowsEveryInput) {
  Entity a = simUnit(1, 10, 10);
  a.ScanRange = 4;
  Entity b = simUnit(2, 20, 12);
  b.ScanRange = 3;
  Entity c = simUnit(3, 14, 22);
  c.ScanRange = 5;
  World w = simWorld({a, b, c}, nullptr, 40, 40);
  std::vector<std::size_t> units = {0, 1, 2};

  struct Change {
    const char* name;
    std::function<void(World&, std::vector<std::size_t>&)> apply;
  };
  const Change changes[] = {
      {"a unit moves", [](World& v, auto&) { v.entities[0].X += 2; }},
      {"a scan range grows", [](World& v, auto&) { v.entities[1].ScanRange = 6; }},
      {"a seen cell joins the border ring",
       [](World& v, auto&) { v.grid[cell(v, 21, 12)] |= 0x02; }},
      {"a hill rises beside a unit", [](World& v, auto&) { v.height[cell(v, 15, 22)] = 90; }},
      {"the scan scale changes", [](World& v, auto&) { v.build.Scan = data::Scanning{5}; }},
      {"a unit leaves the list", [](World&, auto& u) { u.pop_back(); }},
      {"a unit joins the list", [](World&, auto& u) { u.push_back(2); }},
  };
  SightPlane before = rememberedMembersSight(w, units);
  EXPECT_EQ(before, membersSight(w, units, false));
  for (const Change& ch : changes) {
    ch.apply(w, units);
    const SightPlane fresh = membersSight(w, units, false);
    ASSERT_NE(fresh, before) << ch.name << " should change the sight";
    const SightPlane remembered = rememberedMembersSight(w, units);
    EXPECT_EQ(remembered, fresh) << ch.name;
    // Asked again with nothing changed, the answer stands.
    EXPECT_EQ(rememberedMembersSight(w, units), fresh) << ch.name;
    before = fresh;
  }

  // Two groups asked in turn each get their own sight, and one of them moving is seen.
  const std::vector<std::size_t> one = {0}, two = {1, 2};
  for (int round = 0; round < 3; ++round) {
    if (round == 2) w.entities[0].Y += 3;
    EXPECT_EQ(rememberedMembersSight(w, one), membersSight(w, one, false)) << round;
    EXPECT_EQ(rememberedMembersSight(w, two), membersSight(w, two, false)) << round;
  }
  EXPECT_NE(membersSight(w, one, false), membersSight(w, two, false));

  // Another world of the same size and units but another grid is not answered from the first.
  World other = w;
  other.grid[cell(other, w.entities[0].X + 1, w.entities[0].Y)] |= 0x02;
  EXPECT_EQ(rememberedMembersSight(other, units), membersSight(other, units, false));
  EXPECT_NE(membersSight(other, units, false), membersSight(w, units, false));
}

}  // namespace
}  // namespace vellmark::sim
