// The autocast settings (121) and automatic-healing (96) sections of the byte form.
#include <gtest/gtest.h>

#include <functional>

#include "sim/autocast.h"
#include "sim/byteform.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::Section;
using simtest::splitSection;

World two(bool second) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 4, 2)},
                              second ? testkit::dialectScript(1) : nullptr);
  testkit::buildGroupTable(w);
  return w;
}

struct Bad {
  const char* name;
  std::function<void(Bytes&)> edit;
};

// Each edit of the section's payload is refused with `want`, the world left as it was.
void expectRefused(const Section& s, std::uint8_t version, std::span<const Bad> bads,
                   const std::string& want) {
  for (const Bad& b : bads) {
    Section bad = s;
    b.edit(bad.payload);
    World r = two(false);
    r.autoCastSetting[7] = 8;
    r.autoHealing[7] = {.Present = true, .Percent = 1};
    const World before = r;
    EXPECT_EQ(messageOf(UnmarshalBinary(r, simtest::closeSection(bad, version))), want) << b.name;
    EXPECT_EQ(r.autoCastSetting, before.autoCastSetting) << b.name;
    EXPECT_EQ(r.autoHealing, before.autoHealing) << b.name;
    EXPECT_EQ(r.entities, before.entities) << b.name;
  }
}

TEST(AutoCastSection, RoundTripsAndRefusesBadPairs) {
  for (bool second : {false, true}) {
    World w = two(second);
    w.autoCastSetting[3] = 5;  // no level: not a stored setting
    EXPECT_FALSE(simtest::holdsSection(*MarshalBinary(w), 121)) << "no setting, no section";
    ASSERT_TRUE(SetAutoCast(w, 1, 27));
    ASSERT_TRUE(SetAutoCast(w, 49, 56));
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    EXPECT_EQ(simtest::innerSection(*form, 121).payload, (Bytes{1, 27, 49, 56}));
    World back = two(second);
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.autoCastSetting[1], 27);
    EXPECT_EQ(back.autoCastSetting[49], 56);
    EXPECT_EQ(back.autoCastSetting[3], 0);
    EXPECT_EQ(*MarshalBinary(back), *form);
  }
  World w = two(false);
  ASSERT_TRUE(SetAutoCast(w, 1, 27));
  ASSERT_TRUE(SetAutoCast(w, 4, 8));
  const Section s = splitSection(*MarshalBinary(w), 121);
  const Bad bads[] = {
      {"slot 50", [](Bytes& p) { p[2] = 50; }},
      {"slots not rising", [](Bytes& p) { p[2] = 1; }},
      {"setting 64", [](Bytes& p) { p[3] = 64 | 8; }},
      {"no level", [](Bytes& p) { p[3] = 1; }},
      {"a level of bits 4 alone", [](Bytes& p) { p[3] = 16; }},
      {"52 pairs", [](Bytes& p) { p.resize(104, 0); }},
  };
  expectRefused(s, 121, bads, "malformed automatic-casting section");
}

TEST(AutoHealingSection, RoundTripsAndRefusesBadRecords) {
  for (bool second : {false, true}) {
    World w = two(second);
    EXPECT_FALSE(simtest::holdsSection(*MarshalBinary(w), 96)) << "no policy, no section";
    ASSERT_TRUE(ImportAutoHealing(w, 0, 0));
    ASSERT_TRUE(ImportAutoHealing(w, 12, 0x01020304));
    ASSERT_TRUE(SetAutoCast(w, 2, 9));  // a later section around this one
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    EXPECT_EQ(simtest::innerSection(*form, 96).payload, (Bytes{2, 0, 0, 0, 0, 0, 12, 4, 3, 2, 1}));
    World back = two(second);
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.autoHealing, w.autoHealing);
    EXPECT_EQ(back.autoCastSetting, w.autoCastSetting);
    EXPECT_EQ(*MarshalBinary(back), *form);
  }
  World w = two(false);
  ASSERT_TRUE(ImportAutoHealing(w, 3, 40));
  ASSERT_TRUE(ImportAutoHealing(w, 5, 60));
  const Section s = splitSection(*MarshalBinary(w), 96);
  const Bad bads[] = {
      {"count 2 with one record", [](Bytes& p) { p.resize(6); }},
      {"count 1 with two records", [](Bytes& p) { p[0] = 1; }},
      {"count 0", [](Bytes& p) { p[0] = 0; }},
      {"slot 50", [](Bytes& p) { p[6] = 50; }},
      {"slots not rising", [](Bytes& p) { p[6] = 3; }},
      {"an empty payload", [](Bytes& p) { p.clear(); }},
  };
  expectRefused(s, 96, bads, "malformed autohealing save section");

  World r = two(false);
  const Bytes tiny(45, 96);
  EXPECT_EQ(messageOf(UnmarshalBinary(r, tiny)),
            "sim: byte form truncated: autohealing header needs 46 bytes");
}

}  // namespace
}  // namespace vellmark::sim
