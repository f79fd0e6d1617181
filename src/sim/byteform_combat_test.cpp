// The native training (105) and victim kind (136) sections of the byte form.
#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/experience.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::Section;
using simtest::splitSection;
using testkit::simUnit;
using testkit::simWorld;

World three() {
  return simWorld({simUnit(1, 2, 2), simUnit(2, 4, 4, 2), simUnit(5, 6, 6)});
}

using Bad = simtest::BadPayload;

// Each edit of the section's payload is refused with `want`, and the world stays as it was.
void expectRefused(const Section& s, std::uint8_t version, std::span<const Bad> bads,
                   const std::string& want) {
  simtest::expectPayloadsRefused(s, version, bads, want, three);
}

TEST(TrainingSection, RoundTripsAndRefusesBadRecords) {
  World w = three();
  EXPECT_EQ((*MarshalBinary(w))[0], 95) << "no training kept, no section";
  w.entities[0].NativeTraining = {.Present = true, .Levels = {-2, 1, 2, 3, 4, 0x01020304}};
  w.entities[2].NativeTraining = {.Present = true};
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 105);
  const Section s = splitSection(*form, 105);
  Bytes want = {2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0,
                0, 0, 3, 0, 0, 0, 4, 0, 0,    0,    4,    3,    2, 1, 5, 0, 0, 0};
  want.resize(want.size() + 24, 0);
  EXPECT_EQ(s.payload, want);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[0].NativeTraining, w.entities[0].NativeTraining);
  EXPECT_EQ(back.entities[2].NativeTraining, w.entities[2].NativeTraining);
  EXPECT_FALSE(back.entities[1].NativeTraining.Present);

  const Bad bads[] = {
      {"count zero", [](Bytes& p) { p[0] = 0; }},
      {"count past the records", [](Bytes& p) { p[0] = 3; }},
      {"one byte short", [](Bytes& p) { p.pop_back(); }},
      {"out of order", [](Bytes& p) { std::swap(p[4], p[32]); }},
      {"names no unit", [](Bytes& p) { p[32] = 3; }},
  };
  expectRefused(s, 105, bads, "malformed native training section");

  w.entities[1].NativeTraining.Levels[2] = 1;
  EXPECT_EQ(messageOf(MarshalBinary(w)), "sim: absent native training retains levels for actor 2");
}

TEST(VictimKinds, ListFromSavedCounts) {
  const VictimKindCount ok[] = {{3, 0}, {70000, 9}, {8, 2}};
  auto list = victimKindListOf(ok);
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_EQ(list->n, 2);
  EXPECT_EQ(list->entries[0], (VictimKind{.Kind = 3, .count = 0}));
  EXPECT_EQ(list->entries[1], (VictimKind{.Kind = 8, .count = 2}));
  const VictimKindCount six[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
  EXPECT_EQ(messageOf(victimKindListOf(six)), "sim: a victim kind list holds 6 entries");
  const VictimKindCount twice[] = {{4, 0}, {5, 1}, {4, 2}};
  EXPECT_EQ(messageOf(victimKindListOf(twice)), "sim: a victim kind list holds kind 4 twice");
}

TEST(VictimKinds, SectionRoundTripsAndRefusesBadRecords) {
  World w = three();
  EXPECT_EQ((*MarshalBinary(w))[0], 95) << "empty lists, no section";
  const VictimKindCount one[] = {{7, 2}};
  const VictimKindCount two[] = {{0x0102, 0}, {9, 0xFFFF}};
  w.entities[0].victimKinds = *victimKindListOf(one);
  w.entities[2].victimKinds = *victimKindListOf(two);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 136);
  const Section s = splitSection(*form, 136);
  const Bytes want = {0, 0, 0, 0, 1, 7, 0, 0, 0, 2, 0,                           // unit 0
                      2, 0, 0, 0, 2, 2, 1, 0, 0, 0, 0, 9, 0, 0, 0, 0xFF, 0xFF};  // unit 2
  EXPECT_EQ(s.payload, want);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[0].victimKinds, w.entities[0].victimKinds);
  EXPECT_EQ(back.entities[2].victimKinds, w.entities[2].victimKinds);

  const Bad bads[] = {
      {"empty", [](Bytes& p) { p.clear(); }},
      {"positions not rising", [](Bytes& p) { p[11] = 0; }},
      {"position past the units", [](Bytes& p) { p[11] = 3; }},
      {"negative position", [](Bytes& p) { p[0] = p[1] = p[2] = p[3] = 0xFF; }},
      {"no entries", [](Bytes& p) { p[4] = 0; }},
      {"six entries", [](Bytes& p) { p[15] = 6; }},
      {"entries cut short", [](Bytes& p) { p.pop_back(); }},
      {"a record cut in its head", [](Bytes& p) { p.resize(14); }},
      {"a kind twice", [](Bytes& p) { p[16] = 9, p[17] = 0; }},
  };
  expectRefused(s, 136, bads, "malformed victim kind section");
}

}  // namespace
}  // namespace vellmark::sim
