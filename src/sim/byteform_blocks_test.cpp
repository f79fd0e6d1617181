// The block decoders of the fixed region over bytes laid out by hand.
#include <gtest/gtest.h>

#include "sim/byteform.h"

namespace vellmark::sim {
namespace {

// Little-endian bytes of a list of (value, width) pairs.
Bytes blockBytes(std::initializer_list<std::pair<std::int64_t, int>> fields) {
  Bytes b;
  for (auto [v, width] : fields) {
    for (int i = 0; i < width; ++i)
      b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  }
  return b;
}

template <class T>
std::string blockError(const Result<T>& r) {
  return r ? "no error" : r.error().message();
}

TEST(ByteFormBlocks, Routes) {
  Entity aimed;
  aimed.HasTarget = true;
  aimed.TargetX = 2;
  aimed.TargetY = 1;
  const Entity idle;
  struct Case {
    Entity entity;
    Bytes bytes;
    std::string want;
  };
  const std::vector<Case> cases = {
      {idle, blockBytes({{0, 4}}), "no error"},
      {idle, blockBytes({{1, 4}, {0, 4}, {0, 4}}),
       "sim: entity record 0: a route of 1 cell(s) on an entity with no target"},
      {aimed, blockBytes({{2, 4}, {1, 4}, {0, 4}, {2, 4}, {1, 4}}), "no error"},
      {aimed, blockBytes({{2, 4}, {2, 4}, {1, 4}, {2, 4}, {1, 4}}),
       "sim: entity record 0: route cells 0 and 1 are (2,1) and (2,1), which are not neighbours"},
      {aimed, blockBytes({{2, 4}, {0, 4}, {1, 4}, {2, 4}, {1, 4}}),
       "sim: entity record 0: route cells 0 and 1 are (0,1) and (2,1), which are not neighbours"},
      {aimed, blockBytes({{1, 4}, {3, 4}, {1, 4}}),
       "sim: entity record 0: route cell 0 is (3,1), outside 3x2"},
      {aimed, blockBytes({{1, 4}, {1, 4}, {-1, 4}}),
       "sim: entity record 0: route cell 0 is (1,-1), outside 3x2"},
      {aimed, blockBytes({{1, 4}, {1, 4}, {1, 4}}),
       "sim: entity record 0: its route ends at (1,1) and its target is (2,1)"},
      {aimed, blockBytes({{0, 2}}),
       "sim: byte form truncated: entity 0's route count needs 4 byte(s), 2 left"},
      {aimed, blockBytes({{0x20000000, 4}, {0, 4}}),
       "sim: byte form truncated: entity 0's route declares 536870912 cell(s), which is "
       "4294967296 byte(s), and 4 are left"},
  };
  for (const Case& c : cases) {
    const Entity units[] = {c.entity};
    auto r = decodeRoutes(c.bytes, 3, 2, units);
    EXPECT_EQ(blockError(r), c.want);
    if (r) {
      EXPECT_EQ(r->used, c.bytes.size());
    }
  }
}

TEST(ByteFormBlocks, Groups) {
  auto group = [](std::uint32_t owner, std::uint32_t number, std::uint8_t order) {
    return blockBytes({{owner, 4}, {number, 4}, {1, 1}, {order, 1}, {-3, 4}, {5, 4}});
  };
  auto many = [](std::initializer_list<Bytes> records) {
    Bytes b = blockBytes({{static_cast<std::int64_t>(records.size()), 4}});
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
  };
  EXPECT_EQ(blockError(decodeGroups(many({group(1, 2, 17), group(2, 1, 5)}))), "no error");
  EXPECT_EQ(blockError(decodeGroups(many({group(1, 2, 6)}))),
            "sim: group record 0 is (1,2): order 6 is not one of the six this build writes");
  EXPECT_EQ(blockError(decodeGroups(many({group(2, 1, 0), group(1, 9, 0)}))),
            "sim: group record 1 is (1,9), which does not ascend past (2,1)");
  EXPECT_EQ(blockError(decodeGroups(many({group(0xFFFFFFFF, 1, 0), group(1, 9, 0)}))),
            "sim: group record 1 is (1,9), which does not ascend past (4294967295,1)");
  EXPECT_EQ(blockError(decodeGroups(blockBytes({{0xFFFFFFFF, 4}, {0, 2}}))),
            "sim: byte form declares 4294967295 group record(s), whose records are 77309411310 "
            "byte(s), and carries 2 byte(s) after the count");
  auto ok = decodeGroups(many({group(1, 2, 3)}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->used, 22u);
  EXPECT_EQ(ok->value[0], (GroupAI{1, 2, 1, 3, -3, 5, 0}));
}

TEST(ByteFormBlocks, Sacks) {
  auto sack = [](std::int32_t x, std::int32_t y) {
    return blockBytes({{x, 4}, {y, 4}, {9, 4}, {1, 4}, {0x0305, 2}});
  };
  auto many = [](std::initializer_list<Bytes> records) {
    Bytes b = blockBytes({{static_cast<std::int64_t>(records.size()), 4}});
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
  };
  auto two = decodeSacks(3, 2, many({sack(0, 1), sack(2, 1)}));
  ASSERT_TRUE(two) << two.error().message();
  EXPECT_EQ(two->value[1].Items, (std::vector<std::uint16_t>{0x0305}));
  EXPECT_EQ(two->value[1].ItemInstances, (std::vector<ItemInstance>{{.Code = 0x0305}}));
  EXPECT_EQ(blockError(decodeSacks(3, 2, many({sack(1, 1), sack(1, 1)}))),
            "sim: sack 1 is (1,1), which does not ascend past (1,1)");
  EXPECT_EQ(blockError(decodeSacks(3, 2, many({sack(2, 0), sack(0, 0)}))),
            "sim: sack 1 is (0,0), which does not ascend past (2,0)");
  EXPECT_EQ(blockError(decodeSacks(3, 2, many({sack(3, 0)}))),
            "sim: sack 0: sack at (3,0) is outside 3x2");
  EXPECT_EQ(blockError(decodeSacks(3, 2, blockBytes({{1, 4}, {0, 4}, {0, 4}, {0, 4}, {9, 4}}))),
            "sim: byte form truncated: sack 0 declares 9 item(s), which is 18 byte(s), and 0 are "
            "left");
}

TEST(ByteFormBlocks, CarriedCodesGatherIntoStacks) {
  const Entity units[2];
  auto r = decodeCarried(blockBytes({{3, 4}, {7, 2}, {9, 2}, {7, 2}, {0, 4}}), units);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value[0], (std::vector<ItemStack>{{{.Code = 7}, 2}, {{.Code = 9}, 1}}));
  EXPECT_TRUE(r->value[1].empty());
  EXPECT_EQ(blockError(decodeCarried(blockBytes({{1, 4}, {0, 2}, {0, 4}}), units)),
            "sim: entity record 0: carried item 0 has code zero, which is not an item");
}

TEST(ByteFormBlocks, SpellFlags) {
  auto record = [](std::uint16_t id, std::uint8_t flags, std::uint8_t radius) {
    Bytes b = blockBytes({{1, 2},
                          {id, 2},
                          {4, 4},
                          {0, 4},
                          {0, 4},
                          {1, 1},
                          {5, 1},
                          {flags, 1},
                          {0, 4},
                          {0, 1},
                          {radius, 1},
                          {0, 4},
                          {0, 1},
                          {0, 1},
                          {0, 4},
                          {0, 2},
                          {0, 1}});
    EXPECT_EQ(b.size(), 38u);
    return b;
  };
  struct Case {
    std::uint16_t id;
    std::uint8_t flags, radius;
    std::string want;
  };
  const Case cases[] = {
      {14, 0x82, 5, "no error"},
      {14, 0x82, 100, "no error"},
      {14, 0x82, 101, "sim: sim: spell 14 sets a target filter its row has no arm for"},
      {14, 0x82, 0, "sim: spell record 0: ray cap flag with a cap of 0"},
      {2, 0x82, 5, "sim: spell record 0: flags byte is 0x82, which sets an undefined bit"},
      {14, 0xC8, 5, "sim: spell record 0: flags byte is 0xc8, which sets an undefined bit"},
      {2, 0x20, 0, "sim: spell record 0: flags byte is 0x20, which sets an undefined bit"},
      {2, 0x40, 0, "sim: spell record 0: flags byte is 0x40, which sets an undefined bit"},
      {2, 0x4A, 0, "no error"},
      {2, 0x06, 0,
       "sim: spell record 0: flags byte is 0x06, which is both damaging and restorative"},
      {0, 0x01, 0, "sim: sim: spell at index 0 is id 0, which names no row"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blockError(decodeSpells(record(c.id, c.flags, c.radius))), c.want)
        << int(c.id) << " " << int(c.flags);
  }
  auto spray = decodeSpells(record(14, 0x82, 5));
  ASSERT_TRUE(spray);
  EXPECT_EQ(spray->value[0].Rays, 5);
  EXPECT_EQ(spray->value[0].Radius, 0);
  auto self = decodeSpells(record(2, 0x22, 3));
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->value[0].SelfCast);
  EXPECT_FALSE(self->value[0].HealHostile);
  EXPECT_EQ(self->value[0].Radius, 3);
  auto hostile = decodeSpells(record(6, 0x24, 0));
  ASSERT_TRUE(hostile);
  EXPECT_TRUE(hostile->value[0].HealHostile);
  auto area = decodeSpells(record(8, 0x4A, 0));
  ASSERT_TRUE(area);
  EXPECT_EQ(area->value[0].AreaHits, 1);
  EXPECT_EQ(area->used, 38u);
}

TEST(ByteFormBlocks, ItemWeightsAndItems) {
  auto none = decodeItemWeights(blockBytes({{0, 2}}));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->used, 2u);
  EXPECT_EQ(blockError(decodeItemWeights(blockBytes({{2, 2}, {5, 2}, {1, 4}, {5, 2}, {2, 4}}))),
            "sim: item-weight record 1 names code 5, which is not above record 0's 5");
  EXPECT_EQ(blockError(decodeItemWeights(blockBytes({{1, 2}, {0, 2}, {1, 4}}))),
            "sim: item-weight record 0 names code 0, which is not an item");
  EXPECT_EQ(blockError(decodeItemWeights(blockBytes({{3, 2}, {5, 2}}))),
            "sim: byte form declares 3 item weight(s), whose records are 18 byte(s), and carries 2 "
            "byte(s) after the count");

  auto empty = decodeItemBytes(blockBytes({{0, 2}, {0, 1}, {0, 4}, {0, 4}}), "sack 0 item 0");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->value, ItemInstance{});
  EXPECT_EQ(
      blockError(decodeItemBytes(blockBytes({{0, 2}, {3, 1}, {0, 4}, {0, 4}}), "sack 0 item 1")),
      "sim: sack 0 item 1 has empty code with item metadata");
  EXPECT_EQ(blockError(decodeItemBytes(blockBytes({{5, 2}, {3, 1}, {0, 4}, {0x7FFFFFFF, 4}}),
                                       "entity 1 carried stack 0")),
            "sim: byte form truncated: entity 1 carried stack 0 declares 2147483647 effect(s), "
            "which need 12884901882 byte(s), 0 left");
  EXPECT_EQ(blockError(decodeItemBytes(blockBytes({{5, 2}}), "entity 0 equipment slot 1")),
            "sim: byte form truncated: entity 0 equipment slot 1 head needs 11 byte(s), 2 left");
  auto potion = decodeItemBytes(
      blockBytes({{0x305, 2}, {3, 1}, {-2, 4}, {1, 4}, {6, 1}, {1, 1}, {40, 4}, {99, 1}}), "x");
  ASSERT_TRUE(potion);
  EXPECT_EQ(potion->used, 17u);
  EXPECT_EQ(potion->value,
            (ItemInstance{.Code = 0x305, .Kind = 3, .Effects = {{6, 1, 40}}, .Price = -2}));
}

TEST(ByteFormBlocks, FixedWidthBlocksNeedTheirBytes) {
  Entity units[2];
  EXPECT_EQ(blockError(decodeEquipment(Bytes(47, 0), units)),
            "sim: byte form truncated: the equipment section needs 48 byte(s), 47 left");
  EXPECT_EQ(blockError(decodeTreasure(Bytes(31, 0), units)),
            "sim: byte form truncated: the death-gold section needs 32 byte(s), 31 left");
  EXPECT_EQ(blockError(decodePurses(Bytes(199, 0))),
            "sim: byte form truncated: the purse section needs 200 byte(s), 199 left");
  EXPECT_EQ(blockError(decodeSpells(Bytes(1, 0))),
            "sim: byte form truncated: the spell table's count needs 2 byte(s), 1 left");
  Bytes gold = blockBytes({{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {-1, 4}});
  auto used = decodeTreasure(gold, units);
  ASSERT_TRUE(used);
  EXPECT_EQ(*used, 32u);
  EXPECT_EQ(units[1].TreasureMax, -1);
  EXPECT_EQ(units[0].GoldChance, 2);
}

}  // namespace
}  // namespace vellmark::sim
