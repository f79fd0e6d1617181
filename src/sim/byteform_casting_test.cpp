#include "sim/byteform_casting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/bookcasts.h"
#include "sim/castadmission.h"
#include "sim/helpers_test.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Little-endian bytes of the casting and scroll blocks, built piece by piece.
struct Bytes8 {
  std::vector<std::uint8_t> b;
  Bytes8& u8(std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes8& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes8& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes8& pending(std::uint8_t spell, std::uint8_t at_unit) {
    return u8(1).u8(2).u8(3).u8(4).u8(spell).u16(600).u32(7).u8(at_unit);
  }
  Bytes8& book(const BookCast& c, std::uint8_t at = 0, std::uint8_t complete = 0,
               std::uint8_t retained = 0) {
    u8(3).u32(c.Caster).u32(c.Target).u16(c.Spell).u32(static_cast<std::uint32_t>(c.X));
    u32(static_cast<std::uint32_t>(c.Y)).u8(c.Remaining).u8(at ? at : c.AtCell).u8(c.Phase);
    return u8(c.Progress).u8(complete ? complete : c.Complete).u8(retained ? retained : c.Retained);
  }
  Bytes8& area(std::uint16_t key, std::uint16_t spell, std::uint8_t mode,
               std::vector<std::uint16_t> cells, std::uint8_t has_caster = 1) {
    u8(1).u16(key).u16(spell).u16(9).u32(3).u8(has_caster).u16(5).u8(mode).u8(0).u8(0);
    u32(1).u32(4).u16(static_cast<std::uint32_t>(cells.size()));
    for (std::uint16_t c : cells) u16(c);
    return *this;
  }
  Bytes8& attached(EntityID target, std::uint16_t spell, std::uint8_t kind, std::uint8_t mode = 1,
                   EntityID caster = 3, std::uint8_t has_caster = 1) {
    return u8(2).u32(target).u32(caster).u8(has_caster).u16(spell).u8(kind).u8(mode).u32(2).u16(8);
  }
};

const BookCast kCharging{.Caster = 3, .Target = 7, .Spell = 2, .Remaining = 9, .Phase = 1};

TEST(CastingBlockTest, AnEmptyBlockIsTwoZeroCounts) {
  const std::vector<std::uint8_t> empty(8, 0);
  auto c = decodeCasting(false, empty, {});
  ASSERT_TRUE(c.has_value()) << messageOf(c);
  EXPECT_EQ(c->used, 8u);
  EXPECT_TRUE(c->casts.empty() && c->books.empty() && c->effects.empty() && c->attached.empty());
}

TEST(CastingBlockTest, ReadsEachKindOfState) {
  Bytes8 in;
  in.u32(1).pending(5, 1).u32(4);
  in.book(kCharging).book(BookCast{.Caster = 9, .Spell = 4, .X = -2, .Phase = 5, .Retained = true});
  in.area(0x0203, 8, 3, {0x0203, 0x0303}).attached(3, 6, 12);
  in.u8(0xEE);  // what follows the block
  const std::vector<SpellRule> spells{{.ID = 6}, {.ID = 8}};
  auto c = decodeCasting(false, in.b, spells);
  ASSERT_TRUE(c.has_value()) << messageOf(c);
  EXPECT_EQ(c->used, in.b.size() - 1);
  ASSERT_EQ(c->casts.size(), 1u);
  EXPECT_EQ(c->casts[0].Power, 600);
  EXPECT_TRUE(c->casts[0].AtUnit);
  ASSERT_EQ(c->books.size(), 2u);
  EXPECT_EQ(c->books[0], kCharging);
  EXPECT_EQ(c->books[1].X, -2);
  EXPECT_EQ(c->books[1].Phase, bookApproach);
  ASSERT_EQ(c->effects.size(), 1u);
  EXPECT_EQ(c->effects[0].Cells, (std::vector<std::uint16_t>{0x0203, 0x0303}));
  EXPECT_EQ(c->effects[0].DamageMax, 4);
  ASSERT_EQ(c->attached.size(), 1u);
  EXPECT_EQ(c->attached[0].Kind, 12);
  EXPECT_EQ(c->attached[0].Remaining, 8);
}

TEST(CastingBlockTest, RefusesMalformedBlocks) {
  const BookCast no_countdown{.Caster = 3, .Spell = 2, .Phase = 1};
  const auto legacy = [](std::uint16_t spell, std::uint8_t mode, int n) {
    Bytes8 in;
    in.u32(0).u32(static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i) in.area(0x0505, spell, mode, {0x0505});
    return in.b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"nothing", {}, "sim: byte form truncated: the pending-cast count needs 4 byte(s), 0 left"},
      {"a pending cast one byte short",
       [] {
         auto b = Bytes8{}.u32(1).pending(5, 0).b;
         b.pop_back();
         return b;
       }(),
       "sim: byte form declares 1 pending cast(s) beyond the section"},
      {"a pending cast of spell 0", Bytes8{}.u32(1).pending(0, 0).u32(0).b,
       "sim: pending cast 0 names spell id 0"},
      {"a pending target flag of 2", Bytes8{}.u32(1).pending(5, 2).u32(0).b,
       "sim: pending cast 0 target flag is 2, want 0 or 1"},
      {"no state count", Bytes8{}.u32(0).u16(0).b,
       "sim: byte form truncated: the area-effect count needs 4 byte(s), 2 left"},
      {"a missing tag", Bytes8{}.u32(0).u32(1).b,
       "sim: byte form truncated: a casting-state tag needs 1 byte(s), 0 left"},
      {"a short book cast", Bytes8{}.u32(0).u32(1).u8(3).u32(3).b,
       "sim: byte form truncated: a book-cast record needs 24 byte(s), 4 left"},
      {"a book target flag of 2", Bytes8{}.u32(0).u32(1).book(kCharging, 2).b,
       "sim: book cast 0 has invalid target flag"},
      {"a book completion flag of 2", Bytes8{}.u32(0).u32(1).book(kCharging, 0, 2).b,
       "sim: book cast 0 has invalid completion flag"},
      {"a book retained flag of 2", Bytes8{}.u32(0).u32(1).book(kCharging, 0, 0, 2).b,
       "sim: book cast 0 has invalid retained flag"},
      {"book casters out of order", Bytes8{}.u32(0).u32(2).book(kCharging).book(kCharging).b,
       "sim: book cast 1 has empty or unordered state"},
      {"a book cast of spell 0", Bytes8{}.u32(0).u32(1).book({.Caster = 3, .Phase = 1}).b,
       "sim: book cast 0 has empty or unordered state"},
      {"an inconsistent book cast", Bytes8{}.u32(0).u32(1).book(no_countdown).b,
       "sim: book cast 0: charging phase has no countdown"},
      {"a short area head", Bytes8{}.u32(0).u32(1).u8(1).u32(0).b,
       "sim: byte form truncated: an area-effect head needs 26 byte(s), 4 left"},
      {"an area caster flag of 2", Bytes8{}.u32(0).u32(1).area(5, 8, 3, {}, 2).b,
       "sim: area effect 0 has invalid caster flag"},
      {"a short cell list",
       [] {
         auto b = Bytes8{}.u32(0).u32(1).area(5, 8, 3, {1, 2}).b;
         b.pop_back();
         return b;
       }(),
       "sim: byte form truncated: an area-effect cell list needs 4 byte(s), 3 left"},
      {"cells not ascending", Bytes8{}.u32(0).u32(2).book(kCharging).area(5, 8, 3, {2, 2}).b,
       "sim: area effect 1 cell list is not strictly ascending"},
      {"an area of spell 0", Bytes8{}.u32(0).u32(1).area(5, 0, 3, {1}).b,
       "sim: area effect 0 names spell id 0"},
      {"legacy keys descending", Bytes8{}.u32(0).u32(2).area(6, 8, 0, {}).area(5, 8, 0, {}).b,
       "sim: legacy area effects are not in ascending key order"},
      {"six legacy effects on a cell", legacy(41, 0, 6), ""},
      {"seven legacy effects on a cell", legacy(41, 0, 7),
       "sim: a cell holds more than six legacy effects"},
      {"seven legacy effects of a stacking spell", legacy(40, 0, 7), ""},
      {"seven effects of another mode", legacy(41, 3, 7), ""},
      {"a short attached effect", Bytes8{}.u32(0).u32(1).u8(2).u32(3).b,
       "sim: byte form truncated: an attached-effect record needs 19 byte(s), 4 left"},
      {"an attached caster flag of 2", Bytes8{}.u32(0).u32(1).attached(3, 6, 12, 1, 3, 2).b,
       "sim: attached effect 0 has invalid caster flag"},
      {"an attached effect of kind 0", Bytes8{}.u32(0).u32(1).attached(3, 6, 0).b,
       "sim: attached effect 0 has an empty field"},
      {"a spell-less effect with a caster", Bytes8{}.u32(0).u32(1).attached(3, 0, 12).b,
       "sim: attached effect 0 has an empty field"},
      {"a spell-less potion effect", Bytes8{}.u32(0).u32(1).attached(3, 0, 12, 2, 0, 0).b, ""},
      {"a spell-less effect of kind 5", Bytes8{}.u32(0).u32(1).attached(3, 0, 5, 2, 0, 0).b,
       "sim: attached effect 0 has an empty field"},
      {"two effects of one spell on a unit",
       Bytes8{}.u32(0).u32(2).attached(3, 6, 12).attached(3, 6, 13).b,
       "sim: attached effects are not strictly ordered"},
      {"targets descending", Bytes8{}.u32(0).u32(2).attached(4, 6, 12).attached(3, 8, 12).b,
       "sim: attached effects are not strictly ordered"},
      {"a book cast after an area", Bytes8{}.u32(0).u32(2).area(5, 8, 3, {}).book(kCharging).b,
       "sim: casting state 1 has invalid or out-of-order tag 3"},
      {"an area after an attached effect",
       Bytes8{}.u32(0).u32(2).attached(3, 6, 12).area(5, 8, 3, {}).b,
       "sim: casting state 1 has invalid or out-of-order tag 1"},
      {"tag 9", Bytes8{}.u32(0).u32(1).u8(9).b,
       "sim: casting state 0 has invalid or out-of-order tag 9"},
  };
  const std::vector<SpellRule> spells{{.ID = 6}, {.ID = 8}, {.ID = 40, .Arm = 3}, {.ID = 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decodeCasting(false, c.bytes, spells);
    EXPECT_EQ(got ? std::string() : got.error().message(), c.error);
  }
}

TEST(CastingBlockTest, AKindZeroEffectNeedsABlankEffectRow) {
  // Spell 20 rides the blank curse's arm when spells are known by arm.
  const std::vector<SpellRule> spells{{.ID = 20}};
  const auto bytes = Bytes8{}.u32(0).u32(1).attached(3, 20, 0).b;
  EXPECT_TRUE(decodeCasting(true, bytes, spells).has_value());
  EXPECT_FALSE(decodeCasting(false, bytes, spells).has_value());
}

TEST(CastingBlockTest, BookCastFaults) {
  struct Case {
    BookCast cast;
    const char* fault;
  };
  const Case cases[] = {
      {kCharging, ""},
      {{.Spell = 2, .Phase = 1, .Progress = 4}, "retry progress is 4, want 0..3"},
      {{.Target = 3, .Remaining = 2, .AtCell = true, .Phase = 1},
       "cell-target form carries a unit target"},
      {{.Remaining = 1, .Retained = true}, "pending phase carries a countdown"},
      {{.Progress = 2, .Retained = true}, "incomplete pending phase carries retry progress"},
      {{.Progress = 2, .Complete = true, .Retained = true}, ""},
      {{}, "pending phase is not retained"},
      {{.Phase = 1}, "charging phase has no countdown"},
      {{.Remaining = 3, .Phase = 1, .Complete = true}, "charging phase carries completion residue"},
      {{.Remaining = 3, .Phase = 2, .Complete = true, .Retained = true}, ""},
      {{.Phase = 2, .Complete = true, .Retained = true},
       "relaxing phase has inconsistent countdown, completion or retention"},
      {{.Phase = 3, .Complete = true, .Retained = true}, ""},
      {{.Phase = 4, .Complete = true},
       "boundary phase has inconsistent countdown, completion or retention"},
      {{.Phase = 5, .Retained = true}, ""},
      {{.Phase = 5, .Retained = true, .Paid = true},
       "approach phase has inconsistent countdown, completion or retention"},
      {{.Phase = 6}, "phase is 6, want 0..5"},
  };
  for (const Case& c : cases) EXPECT_EQ(bookCastFault(c.cast), c.fault);
}

ItemInstance readScroll(std::uint8_t spell) {
  ItemInstance item{.Code = 0x0E10, .Kind = 4, .Price = 3};
  item.Effects.push_back({.Kind = 41, .Operand = spell});
  return item;
}

// One scroll record: the head, then the scroll's item bytes.
Bytes8& scrollRecord(Bytes8& in, EntityID caster, EntityID target, std::int32_t x, std::int32_t y,
                     std::uint8_t flags, std::uint8_t remaining, const ItemInstance& item) {
  in.u32(caster).u32(target).u32(static_cast<std::uint32_t>(x)).u32(static_cast<std::uint32_t>(y));
  in.u16(2).u8(flags).u8(remaining);
  in.u16(item.Code).u8(item.Kind).u32(static_cast<std::uint32_t>(item.Price));
  in.u32(static_cast<std::uint32_t>(item.Effects.size()));
  for (const ItemEffect& fx : item.Effects) in.u8(fx.Kind).u8(fx.Mode).u32(fx.Operand);
  return in;
}

TEST(ScrollBlockTest, ReadsReadingsAndRefusesBadOnes) {
  Entity off = testkit::simUnit(4, 1, 1);
  off.OffMap = true;
  Entity dead = testkit::simUnit(5, 1, 1);
  dead.HP = 0;
  const std::vector<Entity> units{testkit::simUnit(2, 1, 1), testkit::simUnit(3, 2, 2), off, dead};
  // Spell 1 aims at units, 8 is a blast and 9 applies nothing.
  const std::vector<SpellRule> spells{
      {.ID = 1, .TargetsUnit = true, .Damaging = true}, {.ID = 8, .Area = true}, {.ID = 9}};
  const ItemInstance bolt = readScroll(1), blast = readScroll(8);
  struct Case {
    const char* name;
    std::function<void(Bytes8&)> records;
    std::uint32_t count;
    std::string error;
  };
  const auto one = [](EntityID caster, EntityID target, std::int32_t x, std::int32_t y,
                      std::uint8_t flags, std::uint8_t remaining, ItemInstance item) {
    return [=](Bytes8& in) { scrollRecord(in, caster, target, x, y, flags, remaining, item); };
  };
  const Case cases[] = {
      {"an active reading and a queued one",
       [&](Bytes8& in) {
         scrollRecord(in, 2, 3, 2, 2, 2, 5, bolt);
         scrollRecord(in, 2, 0, 4, 4, 5, 0, blast);
       },
       2, ""},
      {"more readings than twice the units", [](Bytes8&) {}, 9, "sim: invalid scroll count 9"},
      {"more readings than bytes", one(2, 3, 2, 2, 0, 0, bolt), 2, "sim: invalid scroll count 2"},
      {"flags past bit 2", one(2, 3, 2, 2, 8, 0, bolt), 1, "sim: invalid scroll lifecycle"},
      {"a cell reading with a target", one(2, 3, 2, 2, 1, 0, blast), 1,
       "sim: invalid scroll lifecycle"},
      {"started with nothing left", one(2, 3, 2, 2, 2, 0, bolt), 1,
       "sim: invalid scroll lifecycle"},
      {"not started with 2 left", one(2, 3, 2, 2, 0, 2, bolt), 1, "sim: invalid scroll lifecycle"},
      {"queued and started", one(2, 3, 2, 2, 6, 1, bolt), 1, "sim: invalid scroll lifecycle"},
      {"queued with a count", one(2, 3, 2, 2, 4, 1, bolt), 1, "sim: invalid scroll lifecycle"},
      {"an absent caster", one(7, 3, 2, 2, 0, 0, bolt), 1, "sim: invalid scroll caster"},
      {"a caster off the map", one(4, 3, 2, 2, 0, 0, bolt), 1, "sim: invalid scroll caster"},
      {"a dead caster", one(5, 3, 2, 2, 0, 0, bolt), 1, "sim: invalid scroll caster"},
      {"two active readings of a caster",
       [&](Bytes8& in) {
         scrollRecord(in, 2, 3, 2, 2, 0, 0, bolt);
         scrollRecord(in, 2, 3, 2, 2, 0, 0, bolt);
       },
       2, "sim: unordered scroll casters"},
      {"a queued reading before the active one",
       [&](Bytes8& in) {
         scrollRecord(in, 2, 3, 2, 2, 4, 0, bolt);
         scrollRecord(in, 2, 3, 2, 2, 0, 0, bolt);
       },
       2, "sim: unordered scroll casters"},
      {"casters descending",
       [&](Bytes8& in) {
         scrollRecord(in, 3, 2, 1, 1, 0, 0, bolt);
         scrollRecord(in, 2, 3, 2, 2, 0, 0, bolt);
       },
       2, "sim: unordered scroll casters"},
      {"a unit reading whose cell is off the map", one(2, 3, 16, 2, 0, 0, bolt), 1,
       "sim: scroll outside map"},
      {"a cell reading at a negative row", one(2, 0, 2, -1, 1, 0, blast), 1,
       "sim: scroll outside map"},
      {"a scroll of a spell without a row", one(2, 3, 2, 2, 0, 0, readScroll(5)), 1,
       "sim: invalid reserved scroll"},
      {"a scroll of a spell that applies nothing", one(2, 3, 2, 2, 0, 0, readScroll(9)), 1,
       "sim: invalid reserved scroll"},
      {"a unit spell read at a cell", one(2, 0, 2, 2, 1, 0, bolt), 1,
       "sim: invalid reserved scroll"},
      {"an item that is no scroll", one(2, 3, 2, 2, 0, 0, ItemInstance{.Code = 9, .Kind = 1}), 1,
       "sim: invalid reserved scroll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes8 in;
    in.u32(c.count);
    c.records(in);
    auto got = decodeScrolls(in.b, units, 16, 16, spells);
    EXPECT_EQ(got ? std::string() : got.error().message(), c.error);
    if (got) {
      EXPECT_EQ(got->used, in.b.size());
    }
  }
}

TEST(ScrollBlockTest, TruncationsAndTheItemReader) {
  const std::vector<Entity> units{testkit::simUnit(2, 1, 1)};
  const std::vector<SpellRule> spells{{.ID = 8, .Area = true}};
  EXPECT_EQ(messageOf(decodeScrolls(std::vector<std::uint8_t>{0, 0, 0}, units, 16, 16, spells)),
            "sim: truncated scroll count");
  Bytes8 empty;
  auto none = decodeScrolls(empty.u32(0).b, units, 16, 16, spells);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->used, 4u);
  EXPECT_TRUE(none->value.empty());

  // Two readings declared, bytes for two heads, but the first item's effects run past the end.
  Bytes8 in;
  in.u32(2).u32(2).u32(0).u32(3).u32(3).u16(0).u8(1).u8(0);
  in.u16(0x0E10).u8(4).u32(0).u32(5);
  in.b.resize(4 + 40, 0);
  EXPECT_EQ(messageOf(decodeScrolls(in.b, units, 16, 16, spells)),
            "sim: byte form truncated: reserved scroll declares 5 effect(s), which need 30 "
            "byte(s), 9 left");
}

TEST(ScrollBlockTest, RoundTripsThroughTheByteForm) {
  World w = testkit::simWorld({testkit::simUnit(2, 1, 1), testkit::simUnit(3, 2, 2)});
  w.spells = {{.ID = 1, .TargetsUnit = true, .Damaging = true}, {.ID = 8, .Area = true}};
  w.carried.resize(2);
  w.scrollCasts = {
      {.Caster = 2,
       .Target = 3,
       .X = 2,
       .Y = 2,
       .Index = 1,
       .Started = true,
       .Remaining = 5,
       .Item = readScroll(1)},
      {.Caster = 2, .X = 4, .Y = 4, .AtCell = true, .Queued = true, .Item = readScroll(8)}};
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form.has_value()) << messageOf(form);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.scrollCasts, w.scrollCasts);
  EXPECT_EQ(*MarshalBinary(back), *form);
}

}  // namespace
}  // namespace vellmark::sim
