#include <algorithm>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/helpers_test.h"
#include "sim/sections_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

constexpr std::uint8_t kVersion = 124;

World runWorld() {
  return testkit::simWorld(
      {testkit::simUnit(1, 1, 1), testkit::simUnit(2, 3, 1), testkit::simUnit(3, 5, 1)});
}

World runsSet() {
  World w = runWorld();
  w.entities[0].FlightRun = {true, 1, 2, 300};
  w.entities[2].ClientClassFixed = true;
  return w;
}

TEST(FlightRunForm, RoundTripsAgainstItsBytes) {
  const World w = runsSet();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  const simtest::Section s = simtest::innerSection(*form, kVersion);
  // Unit 1: active, kind 1, phase 2, elapsed 300; unit 3: a fixed class and no run.
  const Bytes want = {1, 0, 0, 0, 1, 1, 2, 0x2C, 1, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(s.payload, want);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities, w.entities);

  // Without runs or fixed classes there is no section, and every run reads back inactive.
  auto plain = MarshalBinary(runWorld());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(simtest::holdsSection(*plain, kVersion));
  World again = runsSet();
  ASSERT_TRUE(UnmarshalBinary(again, *plain));
  for (const Entity& e : again.entities) {
    EXPECT_EQ(e.FlightRun, FlightRun{});
    EXPECT_FALSE(e.ClientClassFixed);
  }
}

TEST(FlightRunForm, RefusesMalformedRecords) {
  auto form = MarshalBinary(runsSet());
  ASSERT_TRUE(form);
  const simtest::Section s = simtest::innerSection(*form, kVersion);
  const simtest::BadPayload bads[] = {
      {"empty", [](Bytes& p) { p.clear(); }},
      {"a short record", [](Bytes& p) { p.pop_back(); }},
      {"no such unit", [](Bytes& p) { p[0] = 9; }},
      {"out of order", [](Bytes& p) { std::rotate(p.begin(), p.begin() + 11, p.end()); }},
      {"a unit twice", [](Bytes& p) { std::copy(p.begin(), p.begin() + 11, p.begin() + 11); }},
      {"no flags", [](Bytes& p) { p[4] = 0; }},
      {"an unknown flag", [](Bytes& p) { p[4] = 5; }},
      {"an active kind 2", [](Bytes& p) { p[5] = 2; }},
      {"an active phase 6", [](Bytes& p) { p[6] = 6; }},
      {"an inactive kind", [](Bytes& p) { p[16] = 1; }},
      {"an inactive phase", [](Bytes& p) { p[17] = 1; }},
      {"an inactive elapsed", [](Bytes& p) { p[21] = 1; }},
  };
  simtest::expectPayloadsRefused(s, kVersion, bads, "sim: malformed flight release run span",
                                 runWorld);
  // The edits that keep the record sound read back.
  simtest::Section ok = s;
  ok.payload[5] = 3;
  ok.payload[6] = 5;
  World r = runWorld();
  ASSERT_TRUE(UnmarshalBinary(r, simtest::closeSection(ok, kVersion)));
  EXPECT_EQ(r.entities[0].FlightRun, (FlightRun{true, 3, 5, 300}));
  EXPECT_TRUE(r.entities[2].ClientClassFixed);
}

}  // namespace
}  // namespace vellmark::sim
