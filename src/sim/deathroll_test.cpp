#include "sim/deathroll.h"

#include <gtest/gtest.h>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Answers bounded draws from a list and records each bound asked for.
class ScriptedDraws : public DrawSource {
 public:
  explicit ScriptedDraws(std::vector<std::int32_t> answers) : answers_(std::move(answers)) {}
  std::int32_t uniform(std::int32_t n) override {
    asked.push_back(n);
    const std::int32_t v = next_ < answers_.size() ? answers_[next_] : 0;
    ++next_;
    return v;
  }
  std::vector<std::int32_t> asked;

 private:
  std::vector<std::int32_t> answers_;
  std::size_t next_ = 0;
};

Entity looter(std::int32_t type) {
  Entity e = testkit::simUnit(1, 2, 2);
  e.TypeID = type;
  e.GoldChance = 50;
  e.TreasureMin = 5;
  e.TreasureMax = 10;
  e.DeathItem = {.Chance = 30, .Min = 1, .Max = 9, .Mask = 0x10};
  return e;
}

World lootWorld(bool second, Entity e) {
  return testkit::simWorld({e}, second ? testkit::dialectScript(1) : nullptr);
}

TEST(DeathRoll, DrawsInTheGamesOrder) {
  const ItemInstance sword{.Code = 0x1101, .Effects = {{.Kind = 3, .Operand = 2}}, .Price = 40};
  const ItemInstance axe{.Code = 0x1102};
  struct Case {
    const char* name;
    bool second;
    std::int32_t type;
    bool suppressed;
    std::vector<std::int32_t> answers;
    std::vector<std::int32_t> asked;
    std::int32_t gold;
    std::optional<ItemInstance> item;
  };
  const Case cases[] = {
      {"first game below the threshold", false, 64, false, {}, {}, 0, {}},
      {"second game at 64 rolls", true, 64, false, {49, 10, 99}, {100, 10, 100}, 15, {}},
      {"second game below 64", true, 63, false, {}, {}, 0, {}},
      {"first game without an item roll", false, 65, false, {0, 0}, {100, 10}, 5, {}},
      {"gold chance missed", false, 65, false, {50}, {100}, 0, {}},
      {"second game suppressed", true, 70, true, {}, {}, 0, {}},
      {"first game suppressed still rolls", false, 70, true, {3, 7}, {100, 10}, 12, {}},
      {"item due, second candidate", true, 70, false, {60, 29, 1}, {100, 100, 1}, 0, axe},
      {"item chance missed", true, 70, false, {60, 30}, {100, 100}, 0, {}},
  };
  for (const Case& c : cases) {
    Entity e = looter(c.type);
    e.SuppressRewards = c.suppressed;
    World w = lootWorld(c.second, e);
    std::vector<DeathItemRoll> seen;
    SetDeathItemDraw(w, [&](const DeathItemRoll& roll, const std::function<std::int32_t()>&) {
      seen.push_back(roll);
      return std::vector<ItemInstance>{sword, axe};
    });
    ScriptedDraws draws(c.answers);
    w.rng.scripted = &draws;
    const DeathLoot loot = deathRoll(w, 0);
    EXPECT_EQ(draws.asked, c.asked) << c.name;
    EXPECT_EQ(loot.gold, c.gold) << c.name;
    EXPECT_EQ(loot.present, c.item.has_value()) << c.name;
    if (c.item) {
      EXPECT_EQ(loot.item, *c.item) << c.name;
      EXPECT_EQ(seen, std::vector<DeathItemRoll>{e.DeathItem}) << c.name;
    }
  }
}

TEST(DeathRoll, GoldChanceBounds) {
  // The chance draw runs 0 to 100: a chance of 100 misses on exactly 100, a chance of 0 always
  // misses but still draws.
  struct Case {
    std::int32_t chance, draw, gold;
    std::size_t draws;
  } cases[] = {{100, 100, 0, 1}, {100, 99, 5, 2}, {0, 0, 0, 1}};
  for (const Case& c : cases) {
    Entity e = looter(65);
    e.GoldChance = c.chance;
    World w = lootWorld(false, e);
    ScriptedDraws draws({c.draw, 0});
    w.rng.scripted = &draws;
    EXPECT_EQ(deathRoll(w, 0).gold, c.gold) << c.chance << " " << c.draw;
    EXPECT_EQ(draws.asked.size(), c.draws) << c.chance << " " << c.draw;
  }
}

TEST(DeathRoll, CandidatesInTheGamesOwnGenerator) {
  // The game's recurrence, computed here from its definition.
  auto next = [](std::uint32_t& s, std::int32_t n) {
    s = s * 214013u + 2531011u;
    const std::int32_t r = static_cast<std::int32_t>((s >> 16) & 0x7FFF);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(r) * (n + 1) / 32768);
  };
  Entity e = looter(70);
  e.GoldChance = 101;  // always pays
  e.DeathItem.Chance = 101;
  World w = lootWorld(true, e);
  w.rng.set(random::ModeOriginal, 12345);
  std::int32_t raws_taken = 0;
  SetDeathItemDraw(w, [&](const DeathItemRoll&, const std::function<std::int32_t()>& raw) {
    raw();
    ++raws_taken;
    return std::vector<ItemInstance>{ItemInstance{.Code = 0x2201}};
  });
  std::uint32_t s = 12345;
  next(s, 100);
  const std::int32_t gold = 5 + next(s, 10);
  next(s, 100);
  next(s, 0);  // the candidate function's raw draw; the single candidate takes no pick
  const DeathLoot loot = deathRoll(w, 0);
  EXPECT_EQ(loot.gold, gold);
  EXPECT_TRUE(loot.present);
  EXPECT_EQ(loot.item.Code, 0x2201);
  EXPECT_EQ(raws_taken, 1);
  EXPECT_EQ(w.rng.state, s);

  // No candidates: absent after the item-chance draw. An entirely empty candidate: absent.
  for (const auto& offered : {std::vector<ItemInstance>{}, std::vector<ItemInstance>{{}}}) {
    World again = lootWorld(true, e);
    SetDeathItemDraw(
        again, [&](const DeathItemRoll&, const std::function<std::int32_t()>&) { return offered; });
    EXPECT_FALSE(deathRoll(again, 0).present) << offered.size();
  }
  // Without a candidate function nothing drops.
  World bare = lootWorld(true, e);
  EXPECT_FALSE(deathRoll(bare, 0).present);
}

TEST(DeathItemSection, RoundTripsAndRefusals) {
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 6; ++id) units.push_back(testkit::simUnit(id, id, 1));
  units[3].DeathItem = {.Chance = 20, .Min = -3, .Max = 9, .Mask = 0x80000001u};
  units[4].DeathItem = {.Mask = 2};
  const World w = testkit::simWorld(units);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 134);
  const std::size_t n = form->size();
  ASSERT_EQ(bytesio::le32(form->data() + n - 9), 40u);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[3].DeathItem, w.entities[3].DeathItem);
  EXPECT_EQ(back.entities[4].DeathItem, w.entities[4].DeathItem);
  EXPECT_EQ(back.entities[0].DeathItem, DeathItemRoll{});

  const std::size_t start = n - 9 - 40;
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  } cases[] = {
      {"indices 4 then 3", 20, 3},
      {"an index past the units", 20, 6},
      {"an all-zero record", 36, 0},
  };
  for (const Case& c : cases) {
    Bytes bad = *form;
    bad[start + c.offset] = c.value;
    World out;
    auto st = UnmarshalBinary(out, bad);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), "malformed death item section") << c.name;
  }
  // 30 bytes: not a whole number of records.
  Bytes cut(form->begin(), form->begin() + static_cast<std::ptrdiff_t>(start + 30));
  cut.insert(cut.end(), form->end() - 9, form->end());
  cut[cut.size() - 9] = 30;
  World out;
  auto st = UnmarshalBinary(out, cut);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "malformed death item section");

  // No unit with a roll: no section.
  const World plain = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  auto bare = MarshalBinary(plain);
  ASSERT_TRUE(bare);
  EXPECT_NE((*bare)[0], 134);
}

}  // namespace
}  // namespace vellmark::sim
