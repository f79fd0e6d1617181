#include <functional>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/items.h"
#include "sim/nativebasis.h"
#include "sim/sections_test.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

const ItemInstance kCoin{.Code = 0x0C0C, .Kind = 1, .Price = 7};

NativeItemRecord record(std::uint32_t identity) {
  NativeItemRecord r;
  r.Class = 2;
  r.Token.Position = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  r.Token.RuntimeID = 0x11223344;
  r.Token.T0C = 0x55;
  r.Token.T0E = 0x6677;
  r.Token.T08 = 0x8899AABB;
  r.Token.T18 = 0xCCDD;
  r.Token.Identity = identity;
  r.Token.Reference = 0x01020304;
  r.F45 = 0xE1;
  r.F46 = 0xE2;
  r.F47 = 0xE3;
  r.F48 = 0xF1F2;
  return r;
}

// One sack of two items, no carried stacks and two units: the second item of the sack (ordinal
// 1) and slot 3 of the second unit (ordinal 2 + 12 + 3 = 17) keep the game's records.
World itemWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)});
  EXPECT_TRUE(pourSack(w, 1, 1, 0, std::vector{kCoin, kCoin}));
  w.sacks[0].ItemInstances[1].NativeRecord = record(0xAABBCCDD);
  w.equipment[1][3] = kCoin;
  w.equipment[1][3].NativeRecord = record(5);
  return w;
}

TEST(NativeItemSection, RoundTripWithHandCheckedRows) {
  const World w = itemWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  // clang-format off
  const Bytes row = {
      17, 0, 0, 0,                             // the ordinal
      2,                                       // class
      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,   // position
      0x44, 0x33, 0x22, 0x11,                  // runtime identity
      0x55, 0x77, 0x66,                        // T0C, T0E
      0xBB, 0xAA, 0x99, 0x88,                  // T08
      0xDD, 0xCC,                              // T18
      0, 0, 0, 0,                              // T1C
      5, 0, 0, 0,                              // identity
      4, 3, 2, 1,                              // reference
      0xE1, 0xE2, 0xE3, 0xF2, 0xF1};
  // clang-format on
  const simtest::Section s = simtest::innerSection(*form, 113);
  ASSERT_EQ(s.payload.size(), 2 * row.size());
  EXPECT_EQ(s.payload[0], 1) << "the sack item comes first";
  EXPECT_EQ(Bytes(s.payload.begin() + 47, s.payload.end()), row);

  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.sacks, w.sacks);
  EXPECT_EQ(back.equipment, w.equipment);
  EXPECT_EQ(*MarshalBinary(back), *form);

  World bare = w;
  bare.sacks[0].ItemInstances[1].NativeRecord.reset();
  bare.equipment[1][3].NativeRecord.reset();
  auto plain = MarshalBinary(bare);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(simtest::holdsSection(*plain, 113));

  struct Case {
    const char* name;
    std::function<void(World&)> edit;
  };
  const Case owners[] = {
      {"an empty slot", [](World& x) { x.equipment[1][3].Code = 0; }},
      {"a class above 3", [](World& x) { x.equipment[1][3].NativeRecord->Class = 4; }},
      {"a price word", [](World& x) { x.equipment[1][3].NativeRecord->Token.T1C = 1; }},
  };
  for (const Case& c : owners) {
    World x = itemWorld();
    c.edit(x);
    EXPECT_EQ(messageOf(MarshalBinary(x)), "sim: native Item record has no unregistered item owner")
        << c.name;
  }
}

TEST(NativeItemSection, MalformedRowsAreRefused) {
  const simtest::Section s =
      simtest::splitSection(simtest::peelTo(*MarshalBinary(itemWorld()), 113), 113);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
    const char* want;
  };
  const char* refusal = "malformed native Item record span";
  const Case cases[] = {
      {"as written", [](Bytes&) {}, ""},
      {"empty", [](Bytes& p) { p.clear(); }, refusal},
      {"a byte short", [](Bytes& p) { p.pop_back(); }, refusal},
      {"the same ordinal twice", [](Bytes& p) { simtest::put32(p, 47, 1); }, refusal},
      {"ordinals falling", [](Bytes& p) { simtest::put32(p, 0, 20); }, refusal},
      {"an empty slot named", [](Bytes& p) { simtest::put32(p, 47, 16); }, refusal},
      {"a position past the last", [](Bytes& p) { simtest::put32(p, 47, 40); }, refusal},
  };
  for (const Case& c : cases) {
    simtest::Section bad = s;
    c.edit(bad.payload);
    World w = itemWorld();
    const World before = w;
    EXPECT_EQ(messageOf(unmarshalNativeItemRecords(w, simtest::closeSection(bad, 113), true)),
              c.want)
        << c.name;
    if (*c.want != 0) {
      EXPECT_EQ(w.equipment, before.equipment) << c.name;
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
