#include <string>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/passivebody.h"
#include "sim/sections_test.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Two units and two departed ones: terminal actor 5 left a sword, held corpse 8 three stones.
World bodiesWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 2)});
  w.currentTerminalActors = {{.ID = 5, .Cell = 0x0302, .HP = -700, .Stage = 2}};
  OriginalDeadRecord held{.ID = 8, .Source = {.Identity = 0x44, .Class = 4}};
  held.State = {.Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  held.Current = held.State;
  w.originalDead = {held};
  w.passiveBodies = {{.ID = 5}, {.ID = 8}};
  w.passiveBodies[0].Worn[0] = {
      .Code = 0x0109, .Kind = 1, .Price = 300, .Weight = 12, .WeightPresent = true};
  w.passiveBodies[1].Carried = {
      {.Item = {.Code = 0x0201, .Weight = 1, .WeightPresent = true}, .Count = 3}};
  return w;
}

// A fixed array of n zero bytes.
std::string zeros(int n) {
  std::string out = "[0";
  for (int k = 1; k < n; ++k) out += ",0";
  return out + "]";
}

// An item as the section writes it, with no source equipment.
std::string item(int code, int kind, int price, int weight) {
  const bool present = code != 0;
  return R"({"ObjectID":0,"Code":)" + std::to_string(code) + R"(,"Kind":)" + std::to_string(kind) +
         R"(,"Effects":[],"Price":)" + std::to_string(price) + R"(,"Weight":)" +
         std::to_string(weight) + R"(,"WeightPresent":)" + (present ? "true" : "false") +
         R"(,"SourceEquipment":{"Class":0,"DefinitionRow":0,"OwnKind":0,"Attack":)" + zeros(24) +
         R"(,"Defence":)" + zeros(22) +
         R"(,"Definition":{"Present":false,"AttackType":0,"Hands":0,"Charge":0,"Relax":0,)"
         R"("Suitable":0},"Spell":{"Present":false,"ID":0,"Range":0,"Defensive":0,)"
         R"("ManaCost":0},"EffectsUnsupported":false},"NativeRecord":null})";
}

std::string emptySlots(int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += "," + item(0, 0, 0, 0);
  return out;
}

// Written by hand from the record layout: 0x0109 is 265, 0x0201 is 513.
const std::string kPayload = R"({"Bodies":[{"ID":5,"Worn":[)" + item(265, 1, 300, 12) +
                             emptySlots(11) + R"(]},{"ID":8,"Worn":[)" + item(0, 0, 0, 0) +
                             emptySlots(11) + R"(],"Carried":[{"Item":)" + item(513, 0, 0, 1) +
                             R"(,"Count":3}]}]})";

TEST(PassiveBodySection, RoundTripWithTheCanonicalPayload) {
  const World w = bodiesWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  const simtest::Section s = simtest::innerSection(*form, 127);
  EXPECT_EQ(std::string(s.payload.begin(), s.payload.end()), kPayload);
  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.passiveBodies, w.passiveBodies);
  EXPECT_EQ(*MarshalBinary(back), *form);
  // No bodies, no section.
  World none = bodiesWorld();
  none.passiveBodies.clear();
  EXPECT_FALSE(simtest::holdsSection(*MarshalBinary(none), 127));
}

TEST(PassiveBodySection, TheWriterRefusesAnUnsoundList) {
  World w = bodiesWorld();
  w.passiveBodies[1].Carried[0].Item.ObjectID = 4;
  EXPECT_EQ(messageOf(MarshalBinary(w)), "sim: invalid passive carried item on 8");
}

TEST(PassiveBodySection, OnlyTheCanonicalPayloadIsRead) {
  const Bytes form = *MarshalBinary(bodiesWorld());
  const simtest::Section s = simtest::splitSection(simtest::peelTo(form, 127), 127);
  const char* refusal = "malformed passive body section";
  auto replaced = [&](std::string from, std::string to) {
    std::string text = kPayload;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string payload;
    std::string want;
  };
  const Case cases[] = {
      {"as written", kPayload, ""},
      {"empty", "", refusal},
      {"a trailing second value", kPayload + "{}", refusal},
      {"an unknown key", replaced(R"({"ID":8,)", R"({"ID":8,"Age":1,)"), refusal},
      {"no bodies", R"({"Bodies":[]})", refusal},
      {"not an object", "[]", refusal},
      {"a space after a comma", replaced(R"(,"Count":3)", R"(, "Count":3)"), refusal},
      {"keys in another order",
       replaced(R"({"Item":)" + item(513, 0, 0, 1) + R"(,"Count":3})",
                R"({"Count":3,"Item":)" + item(513, 0, 0, 1) + "}"),
       refusal},
      {"eleven worn items", replaced(R"("Worn":[)" + item(0, 0, 0, 0) + ",", R"("Worn":[)"),
       refusal},
      {"a live unit's identity", replaced(R"({"ID":8,)", R"({"ID":2,)"),
       "sim: invalid passive body 2"},
      {"a registered item", replaced(R"({"ObjectID":0,"Code":513)", R"({"ObjectID":7,"Code":513)"),
       "sim: invalid passive carried item on 8"},
      {"a worn item without weight",
       replaced(R"("Weight":12,"WeightPresent":true)", R"("Weight":0,"WeightPresent":false)"),
       "sim: invalid passive worn item on 5"},
  };
  for (const Case& c : cases) {
    simtest::Section bad = s;
    bad.payload.assign(c.payload.begin(), c.payload.end());
    World w = bodiesWorld();
    w.passiveBodies.clear();
    const World before = w;
    const Status st = unmarshalPassiveBodies(w, simtest::closeSection(bad, 127), false);
    EXPECT_EQ(messageOf(st), c.want) << c.name;
    if (!c.want.empty()) {
      EXPECT_EQ(*MarshalBinary(w), *MarshalBinary(before)) << c.name;
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
