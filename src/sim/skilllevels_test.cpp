#include <gtest/gtest.h>

#include "rules/rules.h"
#include "sim/byteform.h"
#include "sim/death.h"
#include "sim/skills.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

TEST(SkillLevels, HeldLevelFollowsEachGamesRaiseRule) {
  const rules::Rules r;
  const std::int32_t t1 = r.SkillXP(1), t2 = r.SkillXP(2);
  ASSERT_LT(r.SkillXP(0), t1 - 1);
  struct Case {
    std::uint8_t game;
    std::int32_t xp;
    std::int32_t level;
  };
  // The first game rises past T(L), the second on reaching T(L + 1).
  const Case cases[] = {
      {0, r.SkillXP(0), 0}, {0, t1 - 1, 1}, {0, t1, 1}, {0, t1 + 1, 2}, {0, t2, 2},
      {1, r.SkillXP(0), 0}, {1, t1 - 1, 0}, {1, t1, 1}, {1, t2 - 1, 1}, {1, t2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeldSkillLevel(c.game, r, c.xp), c.level) << int{c.game} << " " << c.xp;
  }
}

TEST(SkillLevels, SettingRefusesAbsentAndGameFormUnits) {
  World w = simWorld({simUnit(1, 2, 2), simUnit(2, 4, 4)});
  w.entities[1].ActorLoad.Source.Class = 1;
  const std::array<std::int32_t, 6> levels{1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(SetSkillLevels(w, 9, levels));
  EXPECT_FALSE(SetSkillLevels(w, 2, levels));
  EXPECT_FALSE(RepairNativeSkillLevels(w, 2, levels));
  EXPECT_EQ(w.entities[1].Skill, (std::array<std::int32_t, 6>{}));
  ASSERT_TRUE(SetSkillLevels(w, 1, levels));
  EXPECT_EQ(w.entities[0].Skill, levels);
}

TEST(SkillLevels, RepairRaisesOnlyAndLiftsTheWeaponSkillsCombatValues) {
  struct Case {
    const char* name;
    std::uint8_t xp_slot;
    std::int32_t to_hit;
    std::int32_t damage_base;
  };
  // Slot 2 rises from 10 to 30: 3 x 20 to hit, 30/5 - 10/5 to damage.
  const Case cases[] = {
      {"weapon skill 2", 2, 80, 11},
      {"weapon skill 1, not raised", 1, 20, 7},
      {"no weapon skill", 0, 20, 7},
  };
  for (const Case& c : cases) {
    Entity u = simUnit(1, 2, 2);
    u.Skill = {5, 10, 10, 10, 10, 10};
    u.XPSlot = c.xp_slot;
    u.ToHit = 20;
    u.DamageBase = 7;
    World w = simWorld({u});
    // Slot 0 is never repaired, a lower level never lowers, the ceiling is 255.
    ASSERT_TRUE(RepairNativeSkillLevels(w, 1, {99, 5, 30, 400, 10, 12})) << c.name;
    EXPECT_EQ(w.entities[0].Skill, (std::array<std::int32_t, 6>{5, 10, 30, 255, 10, 12})) << c.name;
    EXPECT_EQ(w.entities[0].ToHit, c.to_hit) << c.name;
    EXPECT_EQ(w.entities[0].DamageBase, c.damage_base) << c.name;
  }
}

TEST(TargetReferences, NormalisingDropsAttacksOnTheDeadOnly) {
  auto attacker = [](EntityID id, EntityID target) {
    Entity e = simUnit(id, static_cast<std::int32_t>(id), 2);
    e.HasAttackTarget = true;
    e.AttackTargetKind = 0;
    e.AttackTarget = target;
    return e;
  };
  Entity dead = simUnit(2, 8, 8, 2);
  dead.HP = -15;
  dead.Decay = 1;
  Entity dying = simUnit(4, 10, 10, 2);
  dying.HP = -5;
  dying.Decay = 1;
  World w = simWorld({attacker(1, 2), dead, attacker(3, 4), dying});
  w.entities[1].HP = -15;
  w.entities[3].HP = -5;
  // A decoded world is normalised as it is read.
  const Result<Bytes> form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World decoded;
  const Status read = UnmarshalBinary(decoded, *form);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_TRUE(normaliseTargetReferences(w));
  for (const World* x : {&w, &decoded}) {
    EXPECT_FALSE(x->entities[0].HasAttackTarget);
    EXPECT_TRUE(x->entities[2].HasAttackTarget);
    EXPECT_EQ(x->entities[2].AttackTarget, 4u);
  }
}

}  // namespace
}  // namespace vellmark::sim
