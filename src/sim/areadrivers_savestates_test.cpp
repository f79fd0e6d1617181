#include <functional>

#include <gtest/gtest.h>

#include "sim/areadrivers.h"
#include "sim/areaeffects.h"
#include "sim/helpers_test.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/castworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

constexpr std::uint16_t kMeteors = 21;  // staged, saves its cells, first stage after 1 tick
constexpr std::uint16_t kAcid = 9;      // staged, first stage after 1 tick
constexpr std::uint16_t kCloud = 8;
constexpr std::uint16_t kEarthWall = 19;  // harmless
constexpr std::uint16_t kPlainSpell = 50;

// A second-game world, whose damage grows with power past a byte, with a rule for each area.
World saveWorld() {
  World w = testkit::castWorld(true);
  w.spells = {
      SpellRule{.ID = kMeteors, .School = 2, .Area = true, .Distribution = 5},
      SpellRule{.ID = kAcid, .Area = true, .Distribution = 5},
      SpellRule{.ID = kCloud,
                .DamageMin = 200,
                .DamageMax = 400,
                .School = 3,
                .Damaging = true,
                .Area = true,
                .Radius = 2},
      SpellRule{.ID = kEarthWall, .Area = true, .Radius = 1},
      SpellRule{.ID = kPlainSpell, .Area = true, .EffectKind = 2, .EffectMagnitude = 70000},
  };
  return w;
}

CellEffect area(std::uint16_t spell, std::uint8_t mode, std::uint8_t phase) {
  return {.Key = 0x0505,
          .Spell = spell,
          .Remaining = 30,
          .Caster = 1,
          .HasCaster = true,
          .Power = 30,
          .Mode = mode,
          .Phase = phase,
          .Direction = 3,
          .Cells = {0x0505, 0x0506}};
}

TEST(AreaSaveStates, EachLiveAreaInTheGameForm) {
  const CellKeys cells{0x0505, 0x0506};
  SavedEffect damage{.Class = kDirectDamageClass, .E0C = kCloud};
  damage.DirectDamage[19] = 255;
  damage.DirectDamage[20] = 255;
  damage.DirectDamage[21] = 3;
  SavedEffect pair{.Class = kDirectDamageClass, .E0C = kCloud};
  pair.DirectDamage[19] = 20;
  pair.DirectDamage[20] = 30;
  pair.DirectDamage[21] = 3;
  const SavedEffect restored{.Class = kPlainEffectClass, .E3C = 6, .E40 = 9, .E0C = 77};
  struct Case {
    const char* name;
    CellEffect a;
    std::function<void(AreaSaveState&)> want;
  };
  const Case cases[] = {
      {"a staged area before its first stage", area(kMeteors, 2, 0),
       [&](AreaSaveState& s) {
         s.Stage = 0;
         s.Remaining = 0;
         s.Policy.RingLife = 30;
         s.Policy.RingCells = cells;
       }},
      {"a staged area after its second stage", area(kMeteors, 2, 4),
       [&](AreaSaveState& s) {
         s.Stage = 2;
         s.Remaining = 2;
         s.Policy.RingLife = 30;
         s.Policy.RingCells = cells;
       }},
      {"a staged area that keeps no cells", area(kAcid, 2, 5),
       [&](AreaSaveState& s) {
         s.Stage = 2;
         s.Remaining = 1;
         s.Policy.RingLife = 30;
       }},
      {"a damaging cloud past a byte of damage", area(kCloud, 3, 7),
       [&](AreaSaveState& s) {
         s.Radius = 2;
         s.Payload = damage;
         s.Policy.CloudPhase = 7;
       }},
      {"a cloud with a fixed damage pair",
       [] {
         CellEffect a = area(kCloud, 3, 7);
         a.DamageMin = 20;
         a.DamageMax = 50;
         return a;
       }(),
       [&](AreaSaveState& s) {
         s.Radius = 2;
         s.Payload = pair;
         s.Policy.CloudPhase = 7;
       }},
      {"a harmless wall", area(kEarthWall, 3, 0),
       [&](AreaSaveState& s) {
         s.Radius = 1;
         s.Payload = SavedEffect{.Class = kPlainEffectClass, .E0C = kEarthWall};
       }},
      {"a point effect keeps its whole magnitude", area(kPlainSpell, 3, 0),
       [&](AreaSaveState& s) {
         s.Payload =
             SavedEffect{.Class = kPlainEffectClass, .E3C = 17, .E40 = 70000, .E0C = kPlainSpell};
       }},
      {"a restored cloud keeps what it was restored with",
       [&] {
         CellEffect a = area(kCloud, 3, 7);
         a.Current = CurrentAreaPayload{.Radius = 4, .Stopped = true, .Payload = restored};
         return a;
       }(),
       [&](AreaSaveState& s) {
         s.Radius = 4;
         s.Stopped = true;
         s.Payload = restored;
         s.Policy.CloudPhase = 7;
         s.Policy.DerivedPayload = false;
       }},
  };
  for (const Case& c : cases) {
    World w = saveWorld();
    w.effects = {c.a};
    AreaSaveState want{
        .Key = 0x0505,
        .Spell = c.a.Spell,
        .Remaining = 30,
        .Mode = c.a.Mode,
        .Direction = 3,
        .Cells = cells,
        .Policy = {.DerivedPayload = true, .Power = 30, .Caster = 1, .HasCaster = true}};
    want.Payload =
        SavedEffect{.Class = kPlainEffectClass, .E0C = static_cast<std::uint8_t>(c.a.Spell)};
    c.want(want);
    auto states = NativeAreaSaveStates(w);
    ASSERT_TRUE(states) << c.name << ": " << states.error().message();
    ASSERT_EQ(states->size(), 1u) << c.name;
    EXPECT_EQ((*states)[0], want) << c.name;
  }
}

TEST(AreaSaveStates, AModeOneEffectSplitsMagnitudeAndDuration) {
  World w = saveWorld();
  w.spells[4].EffectMode = 1;
  w.spells[4].EffectMagnitude = -3;
  w.effects = {area(kPlainSpell, 3, 0)};
  auto states = NativeAreaSaveStates(w);
  ASSERT_TRUE(states) << states.error().message();
  const SavedEffect& p = *(*states)[0].Payload;
  EXPECT_EQ(p.E3D, 1);
  EXPECT_EQ(p.E40 & 0xFFFF, 0xFFFDu);
}

TEST(AreaSaveStates, NoAreasNoStatesAndAnAreaWithoutARuleRefusesTheList) {
  World w = saveWorld();
  auto none = NativeAreaSaveStates(w);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  w.effects = {area(kCloud, 3, 0), area(77, 3, 0)};
  EXPECT_EQ(messageOf(NativeAreaSaveStates(w)), "sim: current area 77 has no spell rule");
}

TEST(AreaSaveStates, SavedSpellEffectsAreCopiedWithTheirChildrenShared) {
  World w = saveWorld();
  SavedSpellEffect t{.Class = kSpellTransportClass,
                     .ST44 = std::make_shared<SavedSpellEffect>(
                         SavedSpellEffect{.Class = kAreaEffectClass, .AE4C = 4})};
  SetSavedSpellEffects(w, {t});
  std::vector<SavedSpellEffect> copy = SavedSpellEffects(w);
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].ST44.get(), w.savedSpellEffects[0].ST44.get());
  copy[0].ST4C = 9;
  EXPECT_EQ(w.savedSpellEffects[0].ST4C, 0) << "the list itself is a copy";
  SetSavedSpellEffects(w, {});
  EXPECT_TRUE(w.savedSpellEffects.empty());
}

}  // namespace
}  // namespace vellmark::sim
