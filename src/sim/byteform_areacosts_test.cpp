#include <gtest/gtest.h>

#include "sim/areacost.h"
#include "sim/byteform.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A 16 x 16 world of base cost 8 with one unit and a cost layer of spell 3 over (1, 1) and
// (2, 1); a unit has walked through (1, 1) once, wearing its entry down to 8.
World wornWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 5, 5)});
  w.cost.assign(w.cost.size(), 8);
  CellEffect e;
  e.Key = 1;
  e.Spell = 3;
  e.Mode = 3;
  e.Remaining = 9;
  e.Cells = {0x0101, 0x0102};
  w.effects.push_back(e);
  EXPECT_TRUE(syncAreaCosts(w));
  EXPECT_EQ(readCost(w, 1, 1, true), 8);
  return w;
}

std::string refusal(const Bytes& form) {
  World w = wornWorld();
  const Bytes before = *MarshalBinary(w);
  Status st = UnmarshalBinary(w, form);
  EXPECT_EQ(*MarshalBinary(w), before) << "a refused form leaves the world as it was";
  return st ? "no error" : st.error().message();
}

TEST(AreaCostSection, WornEntriesRoundTrip) {
  World w = wornWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 104);
  // Only the worn entry is written; the unworn one follows from the layer.
  const Bytes tail(form->end() - 17, form->end());
  EXPECT_EQ(tail, (Bytes{1, 0, 0, 0, 0x01, 0x01, 1, 8, 8, 0, 0, 0, 95, 'A', 'C', 'P', '1'}));

  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.areaCosts.entries, (std::vector<AreaCostEntry>{{0x0101, 1, 8}}));
  EXPECT_FALSE(back.areaCostLive);
  EXPECT_EQ(RouteCost(back, 1, 1), 8);
  EXPECT_EQ(RouteCost(back, 2, 1), 32) << "the unworn cell takes its cost from the layer";
  EXPECT_EQ(*MarshalBinary(back), *form);

  World fresh = testkit::simWorld({testkit::simUnit(1, 5, 5)});
  fresh.cost.assign(fresh.cost.size(), 8);
  EXPECT_EQ((*MarshalBinary(fresh))[0], 95) << "no worn entry, no section";
}

TEST(AreaCostSection, MalformedPayloadsAreRefusedWhole) {
  const Bytes form = *MarshalBinary(wornWorld());
  const std::size_t payload = form.size() - 17;
  struct Case {
    const char* name;
    std::size_t offset;  // in the payload
    std::uint8_t value;
  };
  const Case cases[] = {
      {"count 0", 0, 0},         {"count past the payload", 0, 2},
      {"column outside", 4, 16}, {"row outside", 5, 16},
      {"mask 0", 6, 0},          {"mask 64", 6, 64},
      {"not worn down", 7, 32},
  };
  for (const Case& c : cases) {
    Bytes bad = form;
    bad[payload + c.offset] = c.value;
    EXPECT_EQ(refusal(bad), "malformed area cost section") << c.name;
  }
  Bytes wrapped_newer = form;
  wrapped_newer[form.size() - 5] = 104;  // an inner version not below the section's
  EXPECT_EQ(refusal(wrapped_newer), "malformed area cost section");
}

}  // namespace
}  // namespace vellmark::sim
