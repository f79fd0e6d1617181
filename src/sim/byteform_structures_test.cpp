#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/helpers_test.h"
#include "sim/savedstructures.h"
#include "sim/sections_test.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

constexpr std::uint8_t kBlocking = 100;
constexpr const char* kRefusal = "malformed structure blocking section";

// Three structures: 3 blocks less than it attaches, 7 blocks what it attaches, 9 attaches
// nothing and blocks a cell all the same.
World blockedWorld(bool blocking = true) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  w.structures = {
      {.ID = 3, .Col = 2, .Row = 2, .Width = 2, .Height = 1, .Attach = 3, .Blocking = 3},
      {.ID = 7, .Col = 6, .Row = 6, .Width = 1, .Height = 1, .Attach = 1, .Blocking = 1},
      {.ID = 9, .Col = 9, .Row = 2, .Width = 2, .Height = 2, .Attach = 0, .Blocking = 0}};
  if (blocking) {
    w.structures[0].Blocking = 1;
    w.structures[2].Blocking = 4;
  }
  rebuildStructureSlots(w);
  return w;
}

Bytes records(std::initializer_list<std::uint32_t> words) {
  Bytes b;
  for (std::uint32_t v : words) detail::appendU32(b, v);
  return b;
}

TEST(StructureBlockingSection, CarriesTheMasksThatDifferFromTheAttachMasks) {
  const World w = blockedWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_EQ(form->front(), kBlocking);
  EXPECT_TRUE(HasStructureBlockingForm(*form));
  EXPECT_EQ(simtest::splitSection(*form, kBlocking).payload, records({2, 3, 1, 9, 4}));
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.structures, w.structures);
  EXPECT_EQ(*MarshalBinary(back), *form);

  // Masks that all equal the attach masks need no section; the reader gives every structure
  // its attach mask.
  auto plain = MarshalBinary(blockedWorld(false));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->front(), kCoreVersion);
  EXPECT_FALSE(HasStructureBlockingForm(*plain));
  World bare;
  ASSERT_TRUE(UnmarshalBinary(bare, *plain));
  for (const Structure& s : bare.structures) EXPECT_EQ(s.Blocking, s.Attach) << s.ID;
}

TEST(StructureBlockingSection, IsFoundBeneathLaterSections) {
  // A unit's purse wraps the blocking section in a later one.
  World w = blockedWorld();
  w.entities[0].Purse = 50;
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_GT(form->front(), kBlocking);
  EXPECT_TRUE(HasStructureBlockingForm(*form));
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.structures, w.structures);

  World plain_world = blockedWorld(false);
  plain_world.entities[0].Purse = 50;
  auto plain = MarshalBinary(plain_world);
  ASSERT_TRUE(plain);
  EXPECT_GT(plain->front(), kBlocking);
  EXPECT_FALSE(HasStructureBlockingForm(*plain));

  EXPECT_FALSE(HasStructureBlockingForm({}));
  // An outer version without a section row, and an envelope that does not open.
  Bytes odd = *form;
  odd[0] = 200;
  EXPECT_FALSE(HasStructureBlockingForm(odd));
  Bytes cut(form->begin(), form->end() - 1);
  EXPECT_FALSE(HasStructureBlockingForm(cut));
}

TEST(StructureBlockingSection, RefusesPayloadsItsWriterCannotProduce) {
  auto form = MarshalBinary(blockedWorld());
  ASSERT_TRUE(form);
  const simtest::Section s = simtest::splitSection(*form, kBlocking);
  const simtest::BadPayload bads[] = {
      {"shorter than one record",
       [](Bytes& p) {
         p = records({1, 3});
       }},
      {"a count of 0",
       [](Bytes& p) {
         p = records({0, 3, 1});
       }},
      {"a count past the records", [](Bytes& p) { p[0] = 3; }},
      {"more records than structures",
       [](Bytes& p) {
         p = records({4, 1, 5, 2, 5, 3, 1, 9, 4});
       }},
      {"identities not ascending",
       [](Bytes& p) {
         p = records({2, 9, 4, 3, 1});
       }},
      {"one identity twice",
       [](Bytes& p) {
         p = records({2, 3, 1, 3, 2});
       }},
      {"no such structure",
       [](Bytes& p) {
         p = records({2, 3, 1, 8, 4});
       }},
      {"a mask equal to the attach mask",
       [](Bytes& p) {
         p = records({2, 3, 1, 7, 1});
       }},
  };
  for (const simtest::BadPayload& b : bads) {
    simtest::Section bad = s;
    b.edit(bad.payload);
    World r = blockedWorld(false);
    const World before = r;
    EXPECT_EQ(messageOf(UnmarshalBinary(r, simtest::closeSection(bad, kBlocking))), kRefusal)
        << b.name;
    EXPECT_EQ(r.structures, before.structures) << b.name;
  }
  // The inner form's own refusal passes through unchanged.
  simtest::Section broken = s;
  broken.inner.resize(broken.inner.size() / 2);
  World r;
  const std::string inner = messageOf(UnmarshalBinary(r, broken.inner));
  ASSERT_FALSE(inner.empty());
  EXPECT_EQ(messageOf(UnmarshalBinary(r, simtest::closeSection(broken, kBlocking))), inner);
}

TEST(StructureRecords, FootprintsWithOneSideZeroOnlyBesideGameFormStructures) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  w.structures = {{.ID = 4, .Width = 1, .Height = 1, .Attach = 1, .Blocking = 1},
                  {.ID = 6, .Col = 3, .Row = 3, .Width = 2, .Height = 0}};
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  EXPECT_EQ(messageOf(UnmarshalBinary(back, *form)),
            "sim: structure 1 has incomplete footprint 2x0");
}

}  // namespace
}  // namespace vellmark::sim
