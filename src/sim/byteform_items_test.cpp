#include <gtest/gtest.h>

#include <algorithm>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::put32;

// Prices no other field of the form spells out, so that an item's bytes can be found.
const ItemInstance kAxe{.Code = 0x0A0A, .Kind = 1, .Price = 0x0A0B0C0D};
const ItemInstance kRing{.Code = 0x0B0B, .Kind = 2, .Price = 0x0B0C0D0E};

// The second unit carries two axes and a ring; the first carries nothing.
World packWorld(std::uint8_t dialect) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)},
                              testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  w.carried[1] = {ItemStack{kAxe, 2}, ItemStack{kRing, 1}};
  return w;
}

// Where the item-state count of the stack holding `item` sits: just past the item's 11 bytes.
std::size_t stackCountAt(const Bytes& form, const ItemInstance& item) {
  const std::uint8_t head[] = {static_cast<std::uint8_t>(item.Code),
                               static_cast<std::uint8_t>(item.Code >> 8),
                               item.Kind,
                               static_cast<std::uint8_t>(item.Price),
                               static_cast<std::uint8_t>(item.Price >> 8),
                               static_cast<std::uint8_t>(item.Price >> 16),
                               static_cast<std::uint8_t>(item.Price >> 24),
                               0,
                               0,
                               0,
                               0};
  const auto at = std::ranges::search(form, head);
  EXPECT_FALSE(at.empty());
  EXPECT_TRUE(std::ranges::search(at.end(), form.end(), std::begin(head), std::end(head)).empty());
  return static_cast<std::size_t>(at.end() - form.begin());
}

TEST(ItemStateFormTest, CarriedStacksMustAgreeWithTheCodeProjection) {
  for (std::uint8_t dialect : {0, 1}) {
    const World w = packWorld(dialect);
    auto good = MarshalBinary(w);
    ASSERT_TRUE(good) << good.error().message();
    World back;
    ASSERT_EQ(messageOf(UnmarshalBinary(back, *good)), "");
    EXPECT_EQ(back.carried, w.carried);

    struct Case {
      std::function<void(Bytes&)> poke;
      const char* error;
    };
    const Case cases[] = {
        // One axe more than the codes hold.
        {[](Bytes& b) { put32(b, stackCountAt(b, kAxe), 3); },
         "sim: entity 1 carried item state holds 4 item(s), code projection 3"},
        // As many items as the codes hold, but a ring stands where the codes hold an axe.
        {[](Bytes& b) {
           const std::size_t at = stackCountAt(b, kRing) - 11;
           b[at] = 0x0A;
           b[at + 1] = 0x0A;
         },
         "sim: entity 1 carried item state holds 3 item(s), code projection 3"},
        {[](Bytes& b) { put32(b, stackCountAt(b, kAxe), 0); },
         "sim: entity 1 carried stack 0 holds 0 item(s)"},
        {[](Bytes& b) { put32(b, stackCountAt(b, kRing), UINT32_MAX); },
         "sim: entity 1 carried stack 1 holds 4294967295 item(s)"},
    };
    for (const Case& c : cases) {
      Bytes bad = *good;
      c.poke(bad);
      World target = packWorld(dialect);
      const auto before = MarshalBinary(target);
      ASSERT_TRUE(before);
      EXPECT_EQ(messageOf(UnmarshalBinary(target, bad)), c.error) << int(dialect);
      const auto after = MarshalBinary(target);
      ASSERT_TRUE(after);
      EXPECT_EQ(*after, *before);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

// One sack of two items, one unit carrying one stack of explicit weight 0x2345 (ordinal 2), and
// an explicit weight of 0x1234 on the first unit's third worn slot (ordinal 2 + 1 + 2 = 5).
World weightWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)},
                              testkit::dialectScript(ScriptDialect{}));
  EXPECT_TRUE(pourSack(w, 1, 1, 0, std::vector{kAxe, kRing}));
  ItemInstance heavy = kAxe;
  heavy.Weight = 0x2345;
  heavy.WeightPresent = true;
  w.carried[0] = {ItemStack{heavy, 1}};
  w.equipment[0][2] = kRing;
  w.equipment[0][2].Weight = 0x1234;
  w.equipment[0][2].WeightPresent = true;
  return w;
}

// Where the instance-weight records start: two 6-byte records followed by their length, 12.
std::size_t weightRecordsAt(const Bytes& form) {
  const std::uint8_t part[] = {2, 0, 0, 0, 0x45, 0x23, 5, 0, 0, 0, 0x34, 0x12, 12, 0, 0, 0};
  const auto at = std::ranges::search(form, part);
  EXPECT_FALSE(at.empty());
  return static_cast<std::size_t>(at.begin() - form.begin());
}

TEST(InstanceWeightFormTest, RoundTripAndRefusals) {
  const World w = weightWorld();
  auto good = MarshalBinary(w);
  ASSERT_TRUE(good) << messageOf(good);
  const std::size_t at = weightRecordsAt(*good);

  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *good));
  EXPECT_EQ(back.carried[0], w.carried[0]);
  EXPECT_EQ(back.equipment[0][2], w.equipment[0][2]);
  EXPECT_FALSE(back.equipment[0][1].WeightPresent);

  struct Case {
    std::uint32_t first, second;
    const char* want;
  };
  const Case cases[] = {
      {2, 2, "sim: instance-weight ordinals are not strictly increasing"},
      {5, 2, "sim: instance-weight ordinals are not strictly increasing"},
      {2, 99, "sim: instance-weight ordinal is outside the item population"},
      {3, 5, "sim: instance-weight ordinal 3 names an empty item"},
      {3, 4, "sim: instance-weight ordinal 4 names an empty item"},
      {1, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
    Bytes form = *good;
    put32(form, at, c.first);
    put32(form, at + 6, c.second);
    World got;
    const Status st = UnmarshalBinary(got, form);
    if (c.want != nullptr) {
      EXPECT_EQ(messageOf(st), c.want);
      continue;
    }
    ASSERT_TRUE(st) << messageOf(st);
    // The weight follows its ordinal: here the sack's second item takes the stack's weight.
    EXPECT_EQ(got.sacks[0].ItemInstances[1].Weight, 0x2345);
    EXPECT_TRUE(got.sacks[0].ItemInstances[1].WeightPresent);
    EXPECT_FALSE(got.carried[0][0].Item.WeightPresent);
  }
}

}  // namespace
}  // namespace vellmark::sim
