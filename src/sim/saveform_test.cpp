// Proven forms, the save-form gate and the writer's checks.
#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "testkit/world_builder.h"

namespace vellmark::sim {
namespace {

std::string saveFormError(const Status& s) {
  return s ? "no error" : s.error().message();
}

// A sectioned form no other test writes: its tick is unique.
Bytes uniqueSectionedForm(std::uint64_t tick) {
  World w = testkit::RichWorld(0);
  w.tick = tick;
  auto form = MarshalBinary(w);
  EXPECT_TRUE(form);
  return *form;
}

FormDigest memoDigest(std::uint8_t seed) {
  FormDigest d{};
  d[0] = 0xA5;
  d[1] = seed;
  return d;
}

TEST(ProvenForms, ASectionedFormDecodedIntoAnEmptyWorldIsRemembered) {
  const Bytes form = uniqueSectionedForm(0x5151);
  const auto digest = formDigest(World{}, form);
  ASSERT_TRUE(digest.has_value());
  EXPECT_FALSE(provenFormHas(*digest));
  World first;
  ASSERT_TRUE(UnmarshalBinary(first, form));
  EXPECT_TRUE(provenFormHas(*digest));
  World second;
  ASSERT_TRUE(UnmarshalBinary(second, form));
  EXPECT_EQ(*MarshalBinary(second), form);

  // A world that holds anything never consults or fills the memo.
  const Bytes other = uniqueSectionedForm(0x5252);
  World busy = testkit::RichWorld(1);
  EXPECT_FALSE(formDigest(busy, other).has_value());
  ASSERT_TRUE(UnmarshalBinary(busy, other));
  EXPECT_FALSE(provenFormHas(*formDigest(World{}, other)));

  // A core form without sections never has a digest; nor does a refused form get one.
  World core_world = testkit::RichWorld(0);
  for (Entity& e : core_world.entities) {
    e.SuppressRewards = false;
    e.CorpseDecayed = e.Decay >= 2;
  }
  auto core = MarshalBinary(core_world);
  ASSERT_TRUE(core);
  ASSERT_EQ((*core)[0], 95);
  EXPECT_FALSE(formDigest(World{}, *core).has_value());
  Bytes broken = uniqueSectionedForm(0x5353);
  broken[broken.size() - 10] ^= 0xFF;
  World refused;
  EXPECT_FALSE(UnmarshalBinary(refused, broken));
  EXPECT_FALSE(provenFormHas(*formDigest(World{}, broken)));
}

TEST(ProvenForms, KeepsTheSixteenMostRecent) {
  for (std::uint8_t i = 0; i < 16; ++i) provenFormAdd(memoDigest(i));
  // Looking digest 0 up makes it the most recent, so the next eviction takes digest 1.
  EXPECT_TRUE(provenFormHas(memoDigest(0)));
  provenFormAdd(memoDigest(16));
  EXPECT_FALSE(provenFormHas(memoDigest(1)));
  EXPECT_TRUE(provenFormHas(memoDigest(0)));
  EXPECT_TRUE(provenFormHas(memoDigest(16)));
  provenFormAdd(memoDigest(17));
  EXPECT_FALSE(provenFormHas(memoDigest(2)));
  EXPECT_TRUE(provenFormHas(memoDigest(3)));
}

TEST(SaveFormGate, SortsFormsByVersion) {
  struct Case {
    Bytes form;
    std::string want;
  };
  Bytes core(10, 0);
  core[0] = 95;
  Bytes older = core;
  older[0] = 94;
  Bytes ancient = core;
  ancient[0] = 93;
  Bytes newer = core;
  newer[0] = 148;
  Bytes bad_section = uniqueSectionedForm(0x5454);
  bad_section[bad_section.size() - 6] = 0xFF;
  const Case cases[] = {
      {{}, "sim: byte form is empty"},
      {core, "no error"},
      {older, "no error"},
      {ancient, "this save is too old to open: format 93. This build reads 94 and later"},
      {newer, "this save is newer than this build: format 148"},
      {uniqueSectionedForm(0x5555), "no error"},
      {bad_section, "malformed corpse decayed section"},
  };
  for (const Case& c : cases) EXPECT_EQ(saveFormError(CheckSaveForm(c.form)), c.want);
}

TEST(ByteFormWriter, RefusesWorldsThatFailItsChecks) {
  struct Case {
    std::function<void(World&)> change;
    std::string want;
  };
  const std::vector<Case> cases = {
      {[](World& w) { w.entityIDFloor = (std::uint64_t{1} << 32); }, "no error"},
      {[](World& w) { w.entityIDFloor = (std::uint64_t{1} << 32) + 1; },
       "sim: entity identity floor exceeds namespace"},
      {[](World& w) {
         w.entities[1].ActionClock = {false, 4};
       },
       "sim: absent action clock carries a deadline"},
      {[](World& w) {
         w.entities[0].FlightRun = {false, 1, 0, 0};
       },
       "sim: invalid flight release run"},
      {[](World& w) { w.originalDead[0].Source.MaxHP = 40; },
       "sim: absent original dead maximum health carries state"},
      {[](World& w) { w.currentTerminalActors = {{.ID = 7, .HP = -700}}; },
       "sim: current terminal actor 7 collides with a live entity"},
      {[](World& w) { w.currentTerminalActors = {{.ID = 31, .HP = -700}}; },
       "sim: current terminal actor 31 collides with a retained dead actor"},
      {[](World& w) { w.entities[0].AdmittedBookSpell = 99; }, "invalid admitted book selection"},
      {[](World& w) { w.bookCasts[0].Target = 1000; },
       "sim: actor 3 retains an unresolved cast target"},
      {[](World& w) {
         w.sacks[0].ItemInstances[0].WeightPresent = false;
         w.sacks[0].ItemInstances[0].Weight = 0;
       },
       "no error"},
      {[](World& w) {
         w.sacks[0].ItemInstances[0].WeightPresent = false;
         w.sacks[0].ItemInstances[0].Weight = 4;
       },
       "sim: item 0: absent item weight has residue 4"},
      {[](World& w) {
         w.equipment[0][3].WeightPresent = true;
         w.equipment[0][3].Weight = 1;
       },
       "sim: item 9: empty item has explicit weight"},
      {[](World& w) { w.entities[2].BodyReferences[1] = 5; },
       "no error"},
      {[](World& w) { w.entities[0].BodyReferences[1] = 5; },
       "sim: body references on living actor 3"},
      {[](World& w) { w.savedStructures.resize(1); },
       "sim: absent saved structure mode carries state"},
      {[](World& w) { w.entities[1].summonKey = 3; }, "no error"},
      {[](World& w) { w.tick = std::uint64_t{1} << 32; },
       "sim: source session subtick exceeds uint32"},
      {[](World& w) {
         w.hasSessionClock = false;
         w.fullTick = 3;
       },
       "sim: absent session clock carries a full counter"},
  };
  for (const Case& c : cases) {
    World w = testkit::RichWorld(0);
    c.change(w);
    auto form = MarshalBinaryInto(w, Bytes(8, 1));
    EXPECT_EQ(form ? "no error" : form.error().message(), c.want);
  }
}

}  // namespace
}  // namespace vellmark::sim
