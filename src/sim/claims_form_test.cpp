#include "sim/claims_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/claims.h"
#include "sim/sections_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::closeSection;
using simtest::messageOf;
using simtest::Section;
using simtest::splitSection;

constexpr std::uint8_t kClaims = 125;

// Units 1, 2 and 4 of a world built by the world's constructor in the game of `dialect`.
World built(std::uint8_t dialect = 0) {
  std::vector<Entity> units = {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5),
                               testkit::simUnit(4, 7, 7)};
  WorldSetup setup;
  setup.Terrain.Cost.assign(16 * 16, 3);
  Result<World> w = NewStructuredWorld(1, 16, 16, 0, units,
                                       dialect == 0 ? nullptr : testkit::dialectScript(dialect),
                                       std::move(setup));
  EXPECT_TRUE(w) << w.error().message();
  return std::move(*w);
}

// Units 1 and 4 hold claims; unit 2 has none.
World claimed() {
  World w = built();
  setWalkClaim(w, 1, WalkClaim{.Target = 0x0506, .Claim = 0x0202, .Arrived = true});
  setWalkClaim(w, 4, WalkClaim{.Target = 0x0707, .Claim = 0x0000, .Arrived = true});
  return w;
}

TEST(WalkClaimSection, RoundTripsAndIsLeftOutWhenEmpty) {
  const Result<Bytes> plain = MarshalBinary(built());
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_NE((*plain)[0], kClaims);

  const World w = claimed();
  const Result<Bytes> form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], kClaims);
  const Section s = splitSection(*form, kClaims);
  EXPECT_EQ(s.payload, (Bytes{1, 0, 0, 0, 6, 5, 2, 2, 1, 4, 0, 0, 0, 7, 7, 0, 0, 1}));
  World back;
  ASSERT_EQ(messageOf(UnmarshalBinary(back, *form)), "");
  EXPECT_EQ(back.movers, w.movers);
  EXPECT_EQ(*MarshalBinary(back), *form);
}

TEST(WalkClaimSection, Refusals) {
  const World w = claimed();
  const Section s = splitSection(*MarshalBinary(w), kClaims);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
  };
  const Case cases[] = {
      {"a part record", [](Bytes& p) { p.pop_back(); }},
      {"empty", [](Bytes& p) { p.clear(); }},
      {"arrived 2", [](Bytes& p) { p[8] = 2; }},
      {"an all-zero claim", [](Bytes& p) { std::fill(p.begin() + 4, p.begin() + 9, 0); }},
      {"a unit without a mover record", [](Bytes& p) { p[9] = 9; }},
      {"units out of order", [](Bytes& p) { std::swap(p[0], p[9]); }},
      {"a repeated unit", [](Bytes& p) { p[9] = 1; }},
  };
  for (const Case& c : cases) {
    Section bad = s;
    c.edit(bad.payload);
    World into = built();
    const World before = into;
    EXPECT_EQ(messageOf(UnmarshalBinary(into, closeSection(bad, kClaims))),
              "malformed walk claim section")
        << c.name;
    EXPECT_EQ(into.movers, before.movers) << c.name;
    EXPECT_EQ(into.entities, before.entities) << c.name;
  }

  // The second game keeps no mover records, so it carries no claims.
  const Section second{*MarshalBinary(built(1)), s.payload};
  World into = built(1);
  EXPECT_EQ(messageOf(UnmarshalBinary(into, closeSection(second, kClaims))),
            "malformed walk claim section");
}

}  // namespace
}  // namespace vellmark::sim
