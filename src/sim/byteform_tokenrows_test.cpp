#include <gtest/gtest.h>

#include <vector>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/savedstructures.h"
#include "sim/sections_test.h"
#include "sim/structures.h"
#include "sim/tokenrows.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/sourceworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

constexpr std::uint8_t kTokenRows = 130;
constexpr const char* kRefusal = "malformed token row section";

// Three units, the first and third bound with token rows 300 and 0x2A5, the second unbound;
// two saved structures, the second with token 0x1234.
World tokenWorld() {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 1, 1), testkit::simUnit(2, 3, 1), testkit::simUnit(3, 5, 1)});
  testkit::bindGeneratedUnit(w.entities[0], 0x101);
  testkit::bindGeneratedUnit(w.entities[2], 0x303);
  w.entities[0].SourceBinding.TokenRow = 300;
  w.entities[2].SourceBinding.TokenRow = 0x2A5;
  const std::vector<Structure> live = {
      {.ID = 10, .Col = 3, .Row = 4, .Width = 1, .Height = 1, .Attach = 1, .Kind = 1},
      {.ID = 20,
       .Col = 7,
       .Row = 8,
       .Width = 2,
       .Height = 1,
       .Attach = 3,
       .Kind = 34,
       .Blocking = 1}};
  std::vector<SavedStructure> saved = {
      {.ID = 10, .Class = 1, .SourceKey = 100, .ArchiveIndex = 1, .Position = {3, 4}},
      {.ID = 20, .Class = 4, .SourceKey = 200, .ArchiveIndex = 2, .Position = {7, 8}}};
  saved[1].Token0C = 0x1234;
  saved[1].Blocking = 1;
  const std::vector<SavedStructureCell> cells = {{0x0403, 1, 2, 10, true},
                                                 {0x0807, 0, 0, 20, true}};
  EXPECT_TRUE(ImportOriginalStructures(w, live, saved, cells, Bytes(w.grid.size(), 0)));
  return w;
}

TEST(TokenRowSection, CarriesHighBytesOfWideTokens) {
  const World w = tokenWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  const simtest::Section s = simtest::innerSection(*form, kTokenRows);
  EXPECT_EQ(s.payload, (Bytes{0, 0, 0, 0, 1,           // unit 0: 300
                              2, 0, 0, 0, 2,           // unit 2: 0x2A5
                              1, 0, 0, 0x80, 0x12}));  // structure 1: 0x1234
  // The unit record keeps only the low byte.
  const Bytes core = simtest::peelTo(*form, kCoreVersion);
  EXPECT_EQ(core[kHeaderLen + 3 * w.grid.size() + 457 + 11], 44);

  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.entities[0].SourceBinding.TokenRow, 300);
  EXPECT_EQ(back.entities[2].SourceBinding.TokenRow, 0x2A5);
  EXPECT_EQ(back.savedStructures, w.savedStructures);
  EXPECT_EQ(*MarshalBinary(back), *form);

  World narrow = w;
  narrow.entities[0].SourceBinding.TokenRow = 0xFF;
  narrow.entities[2].SourceBinding.TokenRow = 7;
  narrow.savedStructures[1].Token0C = 0xFF;
  auto plain = MarshalBinary(narrow);
  ASSERT_TRUE(plain) << messageOf(plain);
  EXPECT_FALSE(simtest::holdsSection(*plain, kTokenRows));
}

TEST(TokenRowSection, RefusesMalformedRecords) {
  const World w = tokenWorld();
  const simtest::Section s = simtest::innerSection(*MarshalBinary(w), kTokenRows);
  const std::vector<simtest::BadPayload> bads = {
      {"an empty body", [](Bytes& p) { p.clear(); }},
      {"a partial record", [](Bytes& p) { p.pop_back(); }},
      {"high byte 0", [](Bytes& p) { p[4] = 0; }},
      {"an unbound unit", [](Bytes& p) { p[0] = 1; }},
      {"a unit past the list", [](Bytes& p) { p[5] = 3; }},
      {"one index twice", [](Bytes& p) { p[5] = 0; }},
      {"a structure past the list", [](Bytes& p) { p[10] = 2; }},
      {"a structure before a unit",
       [](Bytes& p) {
         const Bytes structure(p.begin() + 10, p.end());
         p.erase(p.begin() + 10, p.end());
         p.insert(p.begin(), structure.begin(), structure.end());
       }},
  };
  simtest::expectPayloadsRefused(s, kTokenRows, bads, kRefusal, [] { return tokenWorld(); });
}

}  // namespace
}  // namespace vellmark::sim
