#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/items.h"
#include "sim/sourceequip.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/sourceworld.h"
#include "testkit/world_builder.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

const ItemInstance kCoin{.Code = 0x0C0C, .Kind = 1, .Price = 7};

ItemInstance armour() {
  ItemInstance it{.Code = 50, .Kind = 1, .Price = 20};
  it.SourceEquipment.Class = 2;
  it.SourceEquipment.DefinitionRow = 4;
  it.SourceEquipment.OwnKind = 5;
  it.SourceEquipment.Defence[0] = 0x21;
  return it;
}

ItemInstance weapon() {
  ItemInstance it{.Code = 40, .Kind = 2, .Price = 90};
  SourceEquipment& s = it.SourceEquipment;
  s.Class = 1;
  s.DefinitionRow = 3;
  s.OwnKind = 2;
  s.Attack[0] = 0x34;
  s.Attack[23] = 0x56;
  s.Definition = {.Present = true, .AttackType = 11, .Hands = 2, .Charge = 0x10A, .Relax = -1};
  s.Spell = {.Present = true, .ID = 9, .Range = 4, .Defensive = 1, .ManaCost = 0x1234};
  s.EffectsUnsupported = true;
  return it;
}

ItemInstance shield() {
  ItemInstance it{.Code = 60, .Kind = 1, .Price = 30};
  it.SourceEquipment.Class = 3;
  it.SourceEquipment.DefinitionRow = 7;
  return it;
}

// Places and ordinals: the sack's coin 0 and armour 1; the first unit's carried weapon 2; the
// worn slots of the first unit 3..14 and of the second 15..26, the shield in slot 2 of the
// second (16); the weight rows' constructors 27 (none) and 28 (a bare weapon).
World equipmentWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)});
  EXPECT_TRUE(pourSack(w, 1, 1, 0, std::vector{kCoin, armour()}));
  w.carried[0] = {ItemStack{weapon(), 2}};
  w.equipment[1][1] = shield();
  ItemWeight bare{.Code = 40, .Weight = 6};
  bare.Constructor.Class = 1;
  bare.Constructor.DefinitionRow = 3;
  w.itemWeights = {ItemWeight{.Code = 30, .Weight = 2}, bare};
  return w;
}

// One 81-byte span record by its layout: the ordinal, then the given bytes of the 77.
Bytes spanRecord(std::uint32_t ordinal, std::vector<std::pair<std::size_t, std::uint8_t>> at) {
  Bytes r(81, 0);
  simtest::put32(r, 0, ordinal);
  for (const auto& [pos, v] : at) r[4 + pos] = v;
  return r;
}

// The span and the actor-load footer after it, as the writer must lay them out for
// equipmentWorld (no load records follow the span).
Bytes expectedSpan() {
  Bytes b(4, 0);
  simtest::put32(b, 0, 4 * 81);
  auto add = [&](const Bytes& r) { b.insert(b.end(), r.begin(), r.end()); };
  add(spanRecord(1, {{0, 2}, {1, 4}, {2, 5}, {27, 0x21}}));
  add(spanRecord(2, {{0, 1},  {1, 3},     {2, 2},  {3, 0x34},  {26, 0x56}, {49, 1},    {50, 11},
                     {54, 2}, {58, 0x0A}, {59, 1}, {62, 0xFF}, {63, 0xFF}, {64, 0xFF}, {65, 0xFF},
                     {70, 1}, {71, 9},    {72, 4}, {73, 1},    {74, 0x34}, {75, 0x12}, {76, 1}}));
  add(spanRecord(16, {{0, 3}, {1, 7}}));
  add(spanRecord(28, {{0, 1}, {1, 3}}));
  Bytes footer(4, 0);
  simtest::put32(footer, 0, 0x80000000u | (4 + 4 * 81));
  b.insert(b.end(), footer.begin(), footer.end());
  return b;
}

// Where the span begins in a form; the form's size when it is not there.
std::size_t spanAt(const Bytes& form, const Bytes& span) {
  return static_cast<std::size_t>(std::search(form.begin(), form.end(), span.begin(), span.end()) -
                                  form.begin());
}

TEST(SourceEquipmentSpan, HandCheckedRecordsAndRoundTrip) {
  const World w = equipmentWorld();
  EXPECT_EQ(sourceEquipmentSectionLen(w), 4u + 4 * 81);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  EXPECT_LT(spanAt(*form, expectedSpan()), form->size()) << "the span is laid out by ordinal";

  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.sacks, w.sacks);
  EXPECT_EQ(back.carried, w.carried);
  EXPECT_EQ(back.equipment, w.equipment);
  EXPECT_EQ(back.itemWeights, w.itemWeights);
  auto again = MarshalBinary(back);
  ASSERT_TRUE(again) << messageOf(again);
  EXPECT_EQ(*again, *form);
}

TEST(SourceEquipmentSpan, NoRecordNoSpan) {
  World w = equipmentWorld();
  w.sacks[0].ItemInstances[1].SourceEquipment = {};
  w.carried[0][0].Item.SourceEquipment = {};
  w.equipment[1][1].SourceEquipment = {};
  w.itemWeights[1].Constructor = {};
  EXPECT_EQ(sourceEquipmentSectionLen(w), 0u);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  const Bytes with_records = *MarshalBinary(equipmentWorld());
  EXPECT_EQ(form->size() + 4 + 4 * 81, with_records.size());
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.itemWeights, w.itemWeights);
}

TEST(SourceEquipmentSpan, WriterRefusesBadRecords) {
  struct Case {
    const char* name;
    std::function<void(World&)> change;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"an armour with attack bytes",
       [](World& w) { w.sacks[0].ItemInstances[1].SourceEquipment.Attack[5] = 1; },
       "item 1: sim: source equipment has another class's members"},
      {"a shield with an own kind", [](World& w) { w.equipment[1][1].SourceEquipment.OwnKind = 1; },
       "item 16: sim: source equipment has another class's members"},
      {"a weapon whose absent spell costs mana",
       [](World& w) { w.carried[0][0].Item.SourceEquipment.Spell = {.ManaCost = 40}; },
       "item 2: sim: invalid source equipment Spell residue"},
      {"a class out of range", [](World& w) { w.itemWeights[0].Constructor.Class = 4; },
       "item 27: sim: invalid source equipment class/residue"},
      {"an empty worn slot with a record",
       [](World& w) { w.equipment[0][1].SourceEquipment.Class = 2; },
       "empty item 4 has source equipment"},
      {"a constructor with a spell",
       [](World& w) { w.itemWeights[1].Constructor.Spell = {.Present = true, .ID = 2}; },
       "sim: item constructor carries instance-only state"},
  };
  for (const Case& c : cases) {
    World w = equipmentWorld();
    c.change(w);
    auto form = MarshalBinary(w);
    EXPECT_EQ(messageOf(form), c.want) << c.name;
    ASSERT_TRUE(sourceEquipmentFault(w)) << c.name;
    EXPECT_EQ(sourceEquipmentFault(w)->message(), c.want) << c.name;
  }
}

TEST(SourceEquipmentSpan, ReaderRefusesBadSpansAndKeepsTheWorld) {
  const World source = equipmentWorld();
  const Bytes form = *MarshalBinary(source);
  const std::size_t span = spanAt(form, expectedSpan());
  ASSERT_LT(span, form.size());
  // Offsets into the form of the four records.
  auto rec = [&](std::size_t k) { return span + 4 + 81 * k; };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"ordinals out of order", [&](Bytes& b) { simtest::put32(b, rec(1), 1); },
       "sim: source equipment ordinals are not strictly increasing"},
      {"a record on an empty slot", [&](Bytes& b) { simtest::put32(b, rec(1), 3); },
       "sim: source equipment ordinal 3 is empty"},
      {"a record of class 0", [&](Bytes& b) { b[rec(2) + 4] = 0; },
       "sim: source equipment ordinal 16 is empty"},
      {"an ordinal past the places", [&](Bytes& b) { simtest::put32(b, rec(3), 29); },
       "sim: source equipment ordinal is outside item population"},
      {"definition presence 2", [&](Bytes& b) { b[rec(1) + 4 + 49] = 2; },
       "sim: noncanonical source equipment definition presence"},
      {"spell presence 2", [&](Bytes& b) { b[rec(1) + 4 + 70] = 2; },
       "sim: noncanonical source equipment Spell presence"},
      {"unsupported effects 2", [&](Bytes& b) { b[rec(1) + 4 + 76] = 2; },
       "sim: noncanonical source equipment unsupported-effects flag"},
      {"the later of two faults",
       [&](Bytes& b) {
         b[rec(0) + 4 + 70] = 2;
         b[rec(1) + 4 + 76] = 3;
       },
       "sim: noncanonical source equipment unsupported-effects flag"},
      {"an armour with attack bytes", [&](Bytes& b) { b[rec(0) + 4 + 3] = 1; },
       "item 1: sim: source equipment has another class's members"},
  };
  for (const Case& c : cases) {
    Bytes bad = form;
    c.change(bad);
    World w = testkit::RichWorld(0);
    const Bytes before = *MarshalBinary(w);
    EXPECT_EQ(messageOf(UnmarshalBinary(w, bad)), c.want) << c.name;
    EXPECT_EQ(*MarshalBinary(w), before) << c.name;
  }
}

TEST(SourceEquipmentSpan, DecodeRefusesMalformedSpans) {
  const Bytes one = spanRecord(1, {{0, 2}});
  Bytes twice = one;
  twice.insert(twice.end(), one.begin(), one.end());
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {Bytes(one.begin(), one.end() - 1), "sim: invalid source equipment span"},
      {twice, "sim: source equipment ordinals are not strictly increasing"},
  };
  for (const auto& [span, want] : cases) {
    World w = equipmentWorld();
    EXPECT_EQ(messageOf(decodeSourceEquipment(w, span)), want);
  }
  World w = equipmentWorld();
  w.sacks[0].ItemInstances[1].SourceEquipment = {};
  ASSERT_TRUE(decodeSourceEquipment(w, one));
  EXPECT_EQ(w.sacks[0].ItemInstances[1].SourceEquipment.Class, 2);
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

// Two creatures bound to Unit records the engine made, under their placement keys.
World boundWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)});
  testkit::bindGeneratedUnit(w.entities[0], 0x101);
  testkit::bindGeneratedUnit(w.entities[1], 0x202);
  return w;
}

TEST(SourceBindingsInTheForm, WriterAndReaderRefuseBadBindings) {
  const World w = boundWorld();
  const Bytes form = *MarshalBinary(w);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, form));
  EXPECT_EQ(back.entities[1].SourceBinding, w.entities[1].SourceBinding);

  World twin = w;
  twin.entities[1].SourceBinding.Identity = 0x101;
  EXPECT_EQ(messageOf(MarshalBinary(twin)), "sim: duplicate source actor identity");
  World unloaded = w;
  unloaded.entities[0].ActorLoad.Present = false;
  EXPECT_EQ(messageOf(MarshalBinary(unloaded)),
            "sim: source binding lacks its canonical actor basis for entity 1");

  // The second unit's binding class cleared in its record leaves its key as residue.
  const std::size_t second = 34 + 3 * w.grid.size() + kEntityRecordLen;
  Bytes bad = form;
  ASSERT_EQ(bad[second + 457], 4);
  bad[second + 457] = 0;
  World kept = boundWorld();
  EXPECT_EQ(messageOf(UnmarshalBinary(kept, bad)), "sim: absent source binding has residue");
  EXPECT_EQ(*MarshalBinary(kept), form);
}

}  // namespace
}  // namespace vellmark::sim
