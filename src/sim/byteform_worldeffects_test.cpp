#include <functional>

#include <gtest/gtest.h>

#include "sim/areadrivers.h"
#include "sim/byteform.h"
#include "sim/effectpass.h"
#include "sim/fireball.h"
#include "sim/helpers_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// The 38 bytes that at least precede the trailer in a whole form.
const Bytes kFront(38, 0xAB);

SavedWorldEffects driverSet() {
  SavedWorldEffects set;
  set.Areas.push_back(
      {.ID = 3, .Root = -1, .Identity = 9, .Key = 0x0201, .Layer = 255, .Mode = 1, .Spell = 4});
  set.Areas.push_back({.ID = 0x0105,
                       .Root = 0,
                       .Identity = 0x11223344,
                       .Key = 0x0504,
                       .Layer = 2,
                       .Mode = 3,
                       .Spell = 29,
                       .Cells = {0x0504, 0x0604}});
  set.Projectiles.push_back(
      {.ID = 7, .Phases = 4, .Target = 0x0A0B, .HasTarget = true, .TargetStructure = true});
  set.Projectiles.push_back({.ID = 8, .Retired = true});
  return set;
}

TEST(WorldEffectTrailer, WritesItsBytesAndReadsThemBack) {
  World w;
  w.savedWorldEffects = driverSet();
  const Bytes form = appendSavedWorldEffects(w, kFront);
  const Bytes body = {
      2,    0,    0,    0,  // two areas
      3,    0,    0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 9,
      0,    0,    0,    1, 2,    255,  1,    4,    0,  // a finished blast
      0,    0,    0,    0,                             // with no cells
      5,    1,    0,    0, 0,    0,    0,    0,    0x44,
      0x33, 0x22, 0x11, 4, 5,    2,    3,    29,   0,       // a lasting area
      2,    0,    0,    0, 4,    5,    4,    6,             // and its two cells
      2,    0,    0,    0,                                  // two projectiles
      7,    0,    4,    0, 0x0B, 0x0A, 0,    0,    0b1001,  // at a structure
      8,    0,    0,    0, 0,    0,    0,    0,    0b0010,  // arrived
  };
  Bytes want = kFront;
  want.insert(want.end(), body.begin(), body.end());
  want.insert(want.end(), {static_cast<std::uint8_t>(body.size()), 0, 0, 0});
  ASSERT_EQ(form, want);

  auto back = splitSavedWorldEffects(form);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(std::equal(back->rest.begin(), back->rest.end(), kFront.begin(), kFront.end()));
  ASSERT_TRUE(back->set.has_value());
  EXPECT_EQ(*back->set, driverSet());
  World again;
  again.savedWorldEffects = back->set;
  EXPECT_EQ(appendSavedWorldEffects(again, kFront), form);

  // No set, and a set without drivers (tokens are not carried here), write the length 0 alone
  // and read back as no set.
  for (bool present : {false, true}) {
    World none;
    if (present) none.savedWorldEffects = SavedWorldEffects{.Tokens = {SavedObjectToken{}}};
    const Bytes empty = appendSavedWorldEffects(none, kFront);
    ASSERT_EQ(empty.size(), kFront.size() + 4);
    EXPECT_EQ(Bytes(empty.end() - 4, empty.end()), Bytes(4, 0));
    auto read = splitSavedWorldEffects(empty);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->set.has_value());
    EXPECT_EQ(read->rest.size(), kFront.size());
  }
}

TEST(WorldEffectTrailer, RefusesMalformedBodies) {
  World w;
  w.savedWorldEffects = driverSet();
  const Bytes good = appendSavedWorldEffects(w, kFront);
  const std::size_t body = good.size() - kFront.size() - 4;
  auto setLen = [](Bytes& f, std::uint32_t len) {
    for (int i = 0; i < 4; ++i) f[f.size() - 4 + i] = static_cast<std::uint8_t>(len >> (8 * i));
  };
  const std::size_t at = kFront.size();
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
  };
  const Case cases[] = {
      {"shorter than the floor", [](Bytes& f) { f.assign(37, 0); }},
      {"a length past the floor",
       [&](Bytes& f) { setLen(f, static_cast<std::uint32_t>(body + 5)); }},
      {"a length below 8", [&](Bytes& f) { setLen(f, 7); }},
      {"too many areas",
       [&](Bytes& f) {
         f[at] = 0;
         f[at + 1] = 0x80;
       }},
      {"areas past the body", [&](Bytes& f) { f[at] = 4; }},
      {"cells past the body", [&](Bytes& f) { f[at + 4 + 18] = 200; }},
      {"too many cells",
       [&](Bytes& f) {
         f[at + 4 + 20] = 1;
         f[at + 4 + 18] = 1;
       }},
      {"a projectile too few", [&](Bytes& f) { f[at + 4 + 22 + 26] = 1; }},
      {"a projectile too many", [&](Bytes& f) { f[at + 4 + 22 + 26] = 3; }},
      {"an unknown flag", [](Bytes& f) { f[f.size() - 5] = 16; }},
  };
  for (const Case& c : cases) {
    Bytes f = good;
    c.edit(f);
    EXPECT_EQ(messageOf(splitSavedWorldEffects(f)), "sim: invalid world-effect continuation footer")
        << c.name;
  }
}

TEST(WorldEffectTrailer, AFirstGameWorldThatShotRoundTrips) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2)}, nullptr, 16, 16);
  ASSERT_TRUE(releaseFireBallBursts(w, 5, 6, 0, 0));
  ASSERT_EQ(w.savedWorldEffects->Projectiles.size(), 1u);
  for (int tick = 0; tick < 3; ++tick) {
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.savedWorldEffects, w.savedWorldEffects);
    EXPECT_EQ(back.savedProjectiles, w.savedProjectiles);
    auto again = MarshalBinary(back);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *form);
    // Past its segments the burst is gone: the empty set and the used identity still travel.
    for (int step = 0; step < 11; ++step) ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  }
  EXPECT_TRUE(w.savedWorldEffects->Projectiles.empty());
  EXPECT_NE(w.savedProjectiles.FreeIndex, 0);
}

TEST(WorldEffectTrailer, TheWriterRefusesASetTheChecksRefuse) {
  World w = testkit::simWorld({}, nullptr, 16, 16);
  w.savedWorldEffects = SavedWorldEffects{};
  // A live projectile driver without its record.
  w.savedWorldEffects->Projectiles.push_back({.ID = 3});
  EXPECT_EQ(messageOf(MarshalBinary(w)), "sim: invalid retained world-effect continuation");
}

}  // namespace
}  // namespace vellmark::sim
