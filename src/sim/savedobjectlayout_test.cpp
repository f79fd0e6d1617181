#include "sim/savedobjectlayout.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace vellmark::sim {
namespace {

using ByteList = std::vector<std::uint8_t>;

TEST(SavedObjectLayout, OwnerAndTokenFieldsSitAtTheirOffsets) {
  ByteList b;
  appendSavedObjectLayout(b, SavedObjectOwner{.Kind = 2, .Entity = 7, .Slot = 3});
  const ByteList owner = {2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b, owner);

  b.clear();
  SavedObjectToken t;
  t.Position[0] = 0xA1;
  t.Position[11] = 0xA2;
  t.RuntimeID = 0x04030201;
  t.T0C = 0x05;
  t.T0E = 0x0706;
  t.T08 = 0x0B0A0908;
  t.T18 = 0x0D0C;
  t.T1C = 0x11100F0E;
  t.Identity = 0x15141312;
  t.Reference = 0x19181716;
  appendSavedObjectLayout(b, t);
  ASSERT_EQ(b.size(), kSavedTokenBytes);
  EXPECT_EQ(b[0], 0xA1);
  EXPECT_EQ(b[11], 0xA2);
  for (std::uint8_t v = 0x01; v <= 0x19; ++v) EXPECT_EQ(b[12 + v - 1], v) << int(v);

  b.clear();
  appendSavedObjectLayout(b, SavedObjectOrigin{.Kind = 3, .Parent = 0x0102});
  EXPECT_EQ(b, (ByteList{3, 2, 1, 0, 0, 0, 0, 0, 0}));
  b.clear();
  appendSavedObjectLayout(b, SourceItemSpell{.Present = true, .ID = 4, .Range = 5, .Defensive = 6,
                                             .ManaCost = 0x0201});
  appendSavedObjectLayout(b, ItemEffect{.Kind = 9, .Mode = 8, .Operand = 0x04030201});
  EXPECT_EQ(b, (ByteList{1, 4, 5, 6, 1, 2, 9, 8, 1, 2, 3, 4}));
}

TEST(SavedObjectLayout, BookRootsAndEquipmentHaveFixedWidths) {
  ByteList b;
  appendSavedObjectLayout(b, SavedBookRoot{});
  EXPECT_EQ(b.size(), kSavedBookRootBytes);
  SavedBookRoot full{.Entity = 9};
  full.Slots.fill(~SavedObjectID{0});
  appendSavedObjectLayout(b, full);
  EXPECT_EQ(b.size(), 2 * kSavedBookRootBytes);
  EXPECT_EQ(b[kSavedBookRootBytes], 9);
  EXPECT_EQ(b[kSavedBookRootBytes + 4], 0xFF);

  b.clear();
  SourceEquipment e{.Class = 1, .DefinitionRow = 2, .OwnKind = 3};
  e.Definition = {.Present = true, .AttackType = -2};
  e.Spell = {.Present = true, .ID = 7, .ManaCost = 0x0102};
  e.EffectsUnsupported = true;
  appendSavedObjectLayout(b, e);
  ASSERT_EQ(b.size(), kEquipmentBytes);
  EXPECT_EQ(b[49], 1);
  EXPECT_EQ(b[50], 0xFE);
  EXPECT_EQ(b[53], 0xFF);
  EXPECT_EQ(b[70], 1);
  EXPECT_EQ(b[71], 7);
  EXPECT_EQ(b[74], 2);
  EXPECT_EQ(b[76], 1);
}

TEST(SavedObjectLayout, EveryTypeReadsBackAsWritten) {
  SavedObjectToken token;
  token.Position = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  token.T08 = 0xFFFFFFFF;
  token.Reference = 0x80000000;
  SavedBookRoot book{.Entity = 0xFFFFFFFF};
  book.Slots[27] = 0x0102030405060708;
  SourceEquipment equipment{.Class = 2, .DefinitionRow = 9};
  equipment.Defence[21] = 0xEE;
  const auto values = std::tuple(
      SavedObjectOrigin{.Kind = 3, .Parent = ~SavedObjectID{0} - 1},
      SavedObjectOwner{.Kind = 4, .Entity = 1, .Object = 2, .Slot = 3, .SessionHandle = 4}, token,
      ItemEffect{.Kind = 255, .Mode = 1, .Operand = 0xDEADBEEF},
      SourceItemSpell{.Present = true, .ID = 28, .ManaCost = 0xFFFF}, equipment, book);
  std::apply(
      [](const auto&... v) {
        ByteList b;
        (appendSavedObjectLayout(b, v), ...);
        SavedObjectReader r(b);
        auto check = [&](const auto& want) {
          auto got = std::remove_cvref_t<decltype(want)>{};
          r.fixed(got);
          EXPECT_EQ(got, want);
        };
        (check(v), ...);
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_FALSE(r.failure());
      },
      values);
}

TEST(SavedObjectLayout, ReaderFlagsAndShortInput) {
  const ByteList spell = {2, 4, 0, 0, 0, 0};
  SavedObjectReader lenient(spell);
  SourceItemSpell s;
  lenient.fixed(s);
  EXPECT_TRUE(s.Present);
  EXPECT_FALSE(lenient.failure());
  SavedObjectReader strict(spell);
  strict.boolean();
  ASSERT_TRUE(strict.failure());
  EXPECT_EQ(strict.failure()->message(), "sim: noncanonical saved object boolean");

  const ByteList short_owner(24, 1);
  SavedObjectReader r(short_owner);
  SavedObjectOwner o{.Kind = 9};
  r.fixed(o);
  EXPECT_EQ(o, SavedObjectOwner{.Kind = 9});
  ASSERT_TRUE(r.failure());
  EXPECT_EQ(r.failure()->message(), "sim: truncated saved object suffix");
  // Nothing is read after the first failure.
  EXPECT_EQ(r.remaining(), 24u);
  std::uint8_t byte = 7;
  r.fixed(byte);
  EXPECT_EQ(byte, 7);

  // Arrays of counts take the packed form.
  const ByteList counts = {1, 0, 0, 0, 2, 0, 0, 0};
  SavedObjectReader c(counts);
  std::array<std::uint32_t, 2> got{};
  c.fixed(got);
  EXPECT_EQ(got, (std::array<std::uint32_t, 2>{1, 2}));
}

}  // namespace
}  // namespace vellmark::sim
