// The core form byte by byte, against offsets and lengths computed by hand.
#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/draws.h"
#include "testkit/world_builder.h"

namespace vellmark::sim {
namespace {

std::uint32_t layoutU32(const Bytes& b, std::size_t off) {
  return static_cast<std::uint32_t>(b.at(off)) | static_cast<std::uint32_t>(b.at(off + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(off + 2)) << 16 |
         static_cast<std::uint32_t>(b.at(off + 3)) << 24;
}

std::uint64_t layoutU64(const Bytes& b, std::size_t off) {
  return layoutU32(b, off) | static_cast<std::uint64_t>(layoutU32(b, off + 4)) << 32;
}

TEST(ByteFormLayout, EmptyWorldHoldsEveryCountAndFooter) {
  const World w;
  // Header and relation 2534, group and sack counts 8, casting counts 8, scroll count 4, the
  // two item-state counts 8, the script block 1421, the actor-load, instance-weight footers 8,
  // and purses, spell and weight counts, formations, tail and structure counts, dead footer 266.
  constexpr std::size_t kFixed = 2534 + 8 + 8 + 4 + 8 + 1421 + 8 + 266;
  EXPECT_EQ(binaryBodyLen(w), kFixed);
  const Bytes form = encodePlayInto(w, {});
  // Session clock 5, fifteen empty footers, the identity floor and the delivery footer.
  ASSERT_EQ(form.size(), kFixed + 5 + 15 * 4 + 8 + 4);
  EXPECT_EQ(form[0], 95);
  EXPECT_EQ(std::count(form.begin() + 1, form.end(), 0), static_cast<long>(form.size() - 1));
  auto full = MarshalBinary(w);
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, form);
}

TEST(ByteFormLayout, HeaderPlanesAndEntityRecordSitAtTheirOffsets) {
  World w;
  w.tick = 0x1122334455667788ULL;
  w.rng.state = 0x0102030405060708ULL;
  w.rng.original = true;
  w.safeMode = true;
  w.mode = 1;
  w.bounds = {3, 2};
  w.grid = {1, 2, 3, 4, 5, 6};
  w.cost = {10, 11, 12, 13, 14, 15};
  w.height = {20, 21, 22, 23, 24, 25};
  Entity e;
  e.ID = 0xA0B0C0D0;
  e.HP = -7;
  e.HasTarget = true;
  e.TargetY = 2;
  e.HasAttackTarget = true;
  e.AttackTargetKind = 1;
  e.AlwaysHits = e.Undying = true;
  e.ActorState = 10;
  e.PendingOrder.Kind = 3;
  e.SourceBinding.TokenRow = 0x1FE;
  e.SourceBinding.GroupOwnerResolved = true;
  w.entities = {e};
  w.routes.resize(1);
  w.carried.resize(1);
  w.equipment.resize(1);
  w.entityIDFloor = 0xA0B0C0D1;
  const Bytes form = encodePlayInto(w, {});
  EXPECT_EQ(layoutU64(form, 1), w.tick);
  EXPECT_EQ(layoutU64(form, 9), w.rng.state);
  EXPECT_EQ(layoutU32(form, 17), 3u);
  EXPECT_EQ(layoutU32(form, 21), 2u);
  EXPECT_EQ(layoutU32(form, 25), 1u);
  EXPECT_EQ(form[29], 0xC1);
  EXPECT_EQ(layoutU32(form, 30), 6u);
  EXPECT_EQ(Bytes(form.begin() + 34, form.begin() + 52),
            (Bytes{1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25}));
  const std::size_t r = 52;
  EXPECT_EQ(layoutU32(form, r), 0xA0B0C0D0u);
  EXPECT_EQ(layoutU32(form, r + 16), 2u);
  EXPECT_EQ(form[r + 24], 1);
  EXPECT_EQ(layoutU32(form, r + 26), static_cast<std::uint32_t>(-7));
  EXPECT_EQ(form[r + 48], 2);
  EXPECT_EQ(form[r + 82], 3);
  // A pickup order stands the unit on guard in the form; a retreat under any order, in retreat.
  EXPECT_EQ(form[r + 100], 11);
  w.entities[0].Retreat.Known = true;
  EXPECT_EQ(encodePlayInto(w, {})[r + 100], 22);
  EXPECT_EQ(form[r + 457 + 11], 0xFE);
  EXPECT_EQ(form[r + 491], 1);
  // The tail: floor then the empty delivery footer end the core form.
  EXPECT_EQ(layoutU64(form, form.size() - 12), 0xA0B0C0D1u);
  EXPECT_EQ(layoutU32(form, form.size() - 4), 0u);
}

TEST(ByteFormLayout, CodedEntityTags) {
  struct Case {
    void (*set)(Entity&);
    std::size_t offset;
    std::uint8_t want;
  };
  const Case cases[] = {
      {[](Entity&) {}, 24, 0},
      {[](Entity& e) { e.HasTarget = true; }, 24, 1},
      {[](Entity& e) {
         e.HasTarget = true;
         e.HasPendingAttackTarget = true;
         e.PendingAttackTargetKind = 1;
       },
       24, 3},
      {[](Entity&) {}, 48, 0},
      {[](Entity& e) { e.HasAttackTarget = true; }, 48, 1},
      {[](Entity& e) {
         e.HasAttackTarget = true;
         e.AttackTargetKind = 1;
         e.AcquirePursuit = true;
       },
       48, 3},
      {[](Entity& e) {
         e.HasAttackTarget = true;
         e.AcquirePursuit = true;
         e.PursuitIdle = true;
       },
       48, 4},
      {[](Entity& e) { e.PursuitIdle = true; }, 48, 0},
      {[](Entity& e) { e.Undying = true; }, 82, 2},
  };
  for (const Case& c : cases) {
    World w;
    Entity e;
    e.ID = 1;
    e.TargetX = 5;
    c.set(e);
    w.entities = {e};
    w.routes.resize(1);
    w.carried.resize(1);
    w.equipment.resize(1);
    const Bytes form = encodePlayInto(w, {});
    EXPECT_EQ(form[34 + c.offset], c.want) << c.offset;
  }
  World w;
  Entity e;
  e.ID = 1;
  e.TargetX = 5;
  e.HasPendingAttackTarget = true;
  e.PendingAttackTarget = 0x01020304;
  w.entities = {e};
  w.routes.resize(1);
  w.carried.resize(1);
  w.equipment.resize(1);
  const Bytes form = encodePlayInto(w, {});
  EXPECT_EQ(layoutU32(form, 34 + 12), 0x01020304u);
  EXPECT_EQ(form[34 + 24], 2);
}

TEST(ByteFormLayout, StacksAndSpellsInTheirBlocks) {
  World w;
  Entity e;
  e.ID = 4;
  w.entities = {e};
  w.routes.resize(1);
  w.equipment.resize(1);
  w.carried = {{{ItemInstance{.Code = 0x0305, .Kind = 3, .Price = 9}, 3}}};
  SpellRule spray{.ID = 14, .Damaging = true, .Rays = 6, .Radius = 4};
  spray.AreaHits = 0;
  w.spells = {spray};
  const Bytes form = encodePlayInto(w, {});
  const std::size_t blocks = 34 + 492;
  // Route count, group count, sack count, then the carried codes: three codes for one stack.
  const std::size_t carried = blocks + 4 + 4 + 4;
  EXPECT_EQ(layoutU32(form, carried), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form[carried + 4 + 2 * i], 0x05);
  // Equipment codes 24, death gold 16, purses 200, then the spell count and record.
  const std::size_t spells = carried + 4 + 6 + 24 + 16 + 200;
  EXPECT_EQ(form[spells], 1);
  EXPECT_EQ(form[spells + 2 + 16], 0x82);
  EXPECT_EQ(form[spells + 2 + 22], 6);
  EXPECT_EQ(binaryBodyLen(w) + 5 + 60 + 8 + 4, form.size());
  // In the item-state block the stack is one record followed by its count.
  const std::size_t weights = spells + 2 + 36;
  const std::size_t casting = weights + 2;
  const std::size_t formations = casting + 8;
  const std::size_t item_state = formations + 50 + 4 + 4;
  EXPECT_EQ(layoutU32(form, item_state), 0u);
  EXPECT_EQ(layoutU32(form, item_state + 4), 1u);
  EXPECT_EQ(layoutU32(form, item_state + 8), 1u);
  EXPECT_EQ(form[item_state + 12], 0x05);
  EXPECT_EQ(form[item_state + 14], 3);
  EXPECT_EQ(layoutU32(form, item_state + 12 + 11), 3u);
}

TEST(ByteFormLayout, RelationsEndTheFixedRegion) {
  const World w = testkit::RichWorld(0);
  const Bytes form = encodePlayInto(w, {});
  const std::size_t len = binaryBodyLen(w);
  EXPECT_EQ(
      Bytes(form.begin() + static_cast<long>(len - 2500), form.begin() + static_cast<long>(len)),
      w.relations.cells);
  EXPECT_EQ(form[len], 1);
  EXPECT_EQ(layoutU32(form, len + 1), 9u);
  World shorter = w;
  shorter.relations.cells.resize(10);
  const Bytes short_form = encodePlayInto(shorter, {});
  EXPECT_EQ(std::count(short_form.begin() + static_cast<long>(len - 2490),
                       short_form.begin() + static_cast<long>(len), 0),
            2490);
}

TEST(ByteFormLayout, WritesIntoAGivenBufferWhenItHasRoom) {
  const World w = testkit::RichWorld(0);
  Bytes roomy;
  roomy.reserve(1 << 20);
  roomy.assign(100, 0xEE);
  const std::uint8_t* storage = roomy.data();
  const Bytes fresh = encodePlayInto(w, {});
  const Bytes reused = encodePlayInto(w, std::move(roomy));
  EXPECT_EQ(reused.data(), storage);
  EXPECT_EQ(reused, fresh);
  Bytes small;
  small.reserve(16);
  small.assign(16, 0xEE);
  const std::uint8_t* small_storage = small.data();
  const Bytes replaced = encodePlayInto(w, std::move(small));
  EXPECT_NE(replaced.data(), small_storage);
  EXPECT_EQ(replaced, fresh);
  EXPECT_GE(replaced.capacity(), 3 * binaryBodyLen(w));
}

TEST(ByteFormLayout, OutermostSectionNamesTheForm) {
  World w = testkit::RichWorld(0);
  auto both = MarshalBinary(w);
  ASSERT_TRUE(both);
  EXPECT_EQ((*both)[0], 147);
  for (Entity& e : w.entities) e.CorpseDecayed = e.Decay >= 2;
  auto rewards = MarshalBinary(w);
  ASSERT_TRUE(rewards);
  EXPECT_EQ((*rewards)[0], 132);
  for (Entity& e : w.entities) e.SuppressRewards = false;
  auto core = MarshalBinary(w);
  ASSERT_TRUE(core);
  EXPECT_EQ((*core)[0], 95);
}

TEST(ByteFormHash, IsFnvOverTheFormAndEqualForEqualWorlds) {
  const World a = testkit::RichWorld(1);
  const World b = testkit::RichWorld(1);
  auto form = encodeInto(a, {});
  ASSERT_TRUE(form);
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (std::uint8_t byte : *form) h = (h ^ byte) * 0x100000001B3ULL;
  EXPECT_EQ(Hash(a), h);
  EXPECT_EQ(Hash(a), Hash(b));
  World c = b;
  c.rng.state ^= 1;
  EXPECT_NE(Hash(c), Hash(a));
}

}  // namespace
}  // namespace vellmark::sim
