#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/deadbodies_form.h"
#include "sim/helpers_test.h"
#include "sim/sections_test.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

Entity corpse(EntityID id, std::int32_t x, std::array<std::uint32_t, 3> refs) {
  Entity e = testkit::simUnit(id, x, 4);
  e.HP = -10;
  e.Decay = 2;
  e.CorpseDecayed = true;
  e.BodyReferences = refs;
  return e;
}

OriginalDeadRecord deadRecord(EntityID id, std::uint32_t identity) {
  OriginalDeadRecord d;
  d.ID = id;
  d.Source.Identity = identity;
  d.Source.ArchiveIndex = static_cast<std::uint16_t>(id);
  d.Source.Class = 2;
  d.State = {1, 0x0203, 128, 128, 3, -20, 0};
  d.Current = d.State;
  return d;
}

// Unit 1 lives, units 2 and 3 are bodies past their dwell holding reference words and unit 4
// is dying. The game's dead list keeps actors 31 and 30 (in that order) with a maximum health
// from the save, and actor 32 without one.
World bodyWorld() {
  Entity dying = testkit::simUnit(4, 8, 4);
  dying.HP = -5;
  dying.Decay = 1;
  dying.Dwell = 3;
  World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), corpse(2, 4, {5, 0, 6}), corpse(3, 6, {0, 7, 0}), dying});
  OriginalDeadRecord first = deadRecord(31, 0xABCD);
  first.Source.MaxHPPresent = true;
  first.Source.MaxHP = 44;
  OriginalDeadRecord second = deadRecord(30, 0xABCE);
  second.Source.MaxHPPresent = true;
  second.Source.MaxHP = -3;
  w.originalDead = {first, second, deadRecord(32, 0xABCF)};
  return w;
}

std::string refusal(const Bytes& form) {
  World w = bodyWorld();
  const Bytes before = *MarshalBinary(w);
  const Status st = UnmarshalBinary(w, form);
  EXPECT_EQ(*MarshalBinary(w), before) << "a refused form leaves the world as it was";
  return simtest::messageOf(st);
}

// The body references (36 payload bytes) and the maximum health (20 payload bytes) close the
// form, each in its envelope.
constexpr std::size_t kReferencesSection = 36 + 9;
constexpr std::size_t kHealthSection = 20 + 9;

TEST(DeadBodySections, RoundTripWithHandCheckedBytes) {
  const World w = bodyWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 123);
  const std::size_t refs_at = form->size() - kHealthSection - kReferencesSection;
  // clang-format off
  const Bytes want = {
      2, 0, 0, 0,                                          // two bodies
      2, 0, 0, 0,   5, 0, 0, 0,   0, 0, 0, 0,   6, 0, 0, 0,  // unit 2
      3, 0, 0, 0,   0, 0, 0, 0,   7, 0, 0, 0,   0, 0, 0, 0,  // unit 3
      36, 0, 0, 0,  95,  'B', 'D', 'R', '1',               // around the core form
      2, 0, 0, 0,                                          // two dead records
      30, 0, 0, 0,  0xFD, 0xFF, 0xFF, 0xFF,                // 30 first, its health -3
      31, 0, 0, 0,  44, 0, 0, 0,
      20, 0, 0, 0,  120, 'D', 'M', 'H', '1'};              // around the references
  // clang-format on
  EXPECT_EQ(Bytes(form->begin() + static_cast<std::ptrdiff_t>(refs_at), form->end()), want);
  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.entities, w.entities);
  EXPECT_EQ(back.originalDead, w.originalDead);
  EXPECT_EQ(*MarshalBinary(back), *form);
}

TEST(DeadBodySections, TheWriterCarriesOnlyDeadBodiesReferences) {
  World bare = bodyWorld();
  for (Entity& e : bare.entities) e.BodyReferences = {};
  for (OriginalDeadRecord& d : bare.originalDead) {
    d.Source.MaxHPPresent = false;
    d.Source.MaxHP = 0;
  }
  auto form = MarshalBinary(bare);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_FALSE(simtest::holdsSection(*form, 120)) << "no references, no section";
  EXPECT_FALSE(simtest::holdsSection(*form, 123)) << "no maximum health, no section";

  struct Case {
    const char* name;
    std::size_t row;
    const char* want;
  };
  const Case cases[] = {
      {"living", 0, "sim: body references on living actor 1"},
      {"dying", 3, "sim: body references on living actor 4"},
  };
  for (const Case& c : cases) {
    World w = bodyWorld();
    w.entities[c.row].BodyReferences = {0, 0, 9};
    EXPECT_EQ(simtest::messageOf(MarshalBinary(w)), c.want) << c.name;
  }

  // A dead record whose actor is still a unit takes the unit's maximum health.
  World bound = bodyWorld();
  bound.originalDead = {deadRecord(2, 0xABCD)};
  bound.originalDead[0].Source.MaxHPPresent = true;
  bound.originalDead[0].Source.MaxHP = 44;
  bound.entities[1].MaxHP = 0x0102;
  auto health = appendOriginalDeadHealth(bound, Bytes{95});
  ASSERT_TRUE(health) << health.error().message();
  EXPECT_EQ(*health,
            (Bytes{123, 1, 0, 0, 0, 2, 0, 0, 0, 2, 1, 0, 0, 12, 0, 0, 0, 95, 'D', 'M', 'H', '1'}));
}

TEST(DeadBodySections, MalformedPayloadsAreRefused) {
  const Bytes form = *MarshalBinary(bodyWorld());
  const std::size_t health = form.size() - kHealthSection;
  const std::size_t refs = health - kReferencesSection;
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> edits;
    const char* want;
  };
  const char* bdr = "malformed body references";
  const char* dmh = "malformed original dead maximum health section";
  const Case cases[] = {
      {"health count 0", {{health, 0}}, dmh},
      {"health count past the payload", {{health, 3}}, dmh},
      {"health count short of the payload", {{health, 1}}, dmh},
      {"health of no dead record", {{health + 4, 33}}, dmh},
      {"health in descending order", {{health + 4, 31}, {health + 12, 30}}, dmh},
      {"health twice for one record", {{health + 12, 30}}, dmh},
      {"health around a form not older", {{form.size() - 5, 123}}, dmh},
      {"references count 0", {{refs, 0}}, bdr},
      {"references count short of the payload", {{refs, 1}}, bdr},
      {"references of no unit", {{refs + 4, 9}}, bdr},
      {"references on a living unit", {{refs + 4, 1}}, bdr},
      {"references on a dying unit", {{refs + 20, 4}}, bdr},
      {"references in descending order", {{refs + 4, 3}, {refs + 20, 2}}, bdr},
      {"all-zero references", {{refs + 8, 0}, {refs + 16, 0}}, bdr},
      {"references around a form not older", {{refs + 36 + 4, 120}}, bdr},
  };
  for (const Case& c : cases) {
    Bytes bad = form;
    for (const auto& [at, value] : c.edits) bad[at] = value;
    EXPECT_EQ(refusal(bad), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

TEST(BodyReferenceRestore, SetsDeadBodiesWordsAllOrNothing) {
  World w = bodyWorld();
  const std::vector<BodyReferenceRecord> good = {
      {2, {9, 8, 7}, BodyWords{.AttackCharge = 200, .HealthHundredths = 99, .CreditSpell = -3}},
      {3, {}, std::nullopt},
      {1, {}, std::nullopt},
  };
  const Status st = RestoreBodyReferences(w, good);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(w.entities[1].BodyReferences, (std::array<std::uint32_t, 3>{9, 8, 7}));
  EXPECT_EQ(w.entities[1].AttackCharge, 200);
  EXPECT_EQ(w.entities[1].HealthHundredths, 99);
  EXPECT_EQ(w.entities[1].KillCreditSpell, -3);
  EXPECT_EQ(w.entities[2].BodyReferences, (std::array<std::uint32_t, 3>{})) << "zeros clear";

  struct Case {
    const char* name;
    BodyReferenceRecord bad;
    const char* want;
  };
  const Case cases[] = {
      {"no such actor", {9, {1, 0, 0}, std::nullopt}, "sim: body references name no actor"},
      {"references on a living actor",
       {1, {0, 1, 0}, std::nullopt},
       "sim: body references on living actor 1"},
      {"references on a dying actor",
       {4, {0, 0, 1}, std::nullopt},
       "sim: body references on living actor 4"},
      {"words on a dying actor", {4, {}, BodyWords{}}, "sim: body words on living actor 4"},
      {"a remainder of 100",
       {3, {}, BodyWords{.HealthHundredths = 100}},
       "sim: body 3 health remainder is 100, the largest legal value is 99"},
  };
  for (const Case& c : cases) {
    World r = bodyWorld();
    const std::vector<Entity> before = r.entities;
    // A sound entry goes first: a later refusal must not leave it applied.
    const std::vector<BodyReferenceRecord> records = {good[0], c.bad};
    EXPECT_EQ(simtest::messageOf(RestoreBodyReferences(r, records)), c.want) << c.name;
    EXPECT_EQ(r.entities, before) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
