#include "sim/raise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/casting.h"
#include "sim/helpers_test.h"
#include "sim/source.h"
#include "sim/spelleffect.h"
#include "sim/summons.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// A body of `max_hp` at decay stage `stage`, with a body value of 9, past healing, so it
// holds no cell.
Entity corpse(EntityID id, std::int32_t x, std::int32_t y, DecayStage stage,
              std::int32_t max_hp = 30) {
  Entity e = testkit::simUnit(id, x, y, 2);
  e.HP = -20;
  e.MaxHP = max_hp;
  e.Decay = stage;
  e.CorpseDecayed = true;
  e.NativeBasis.Body = 9;
  e.NativeBasis.BodyPresent = true;
  return e;
}

// The second game's raise kinds as spell creatures, told apart by their type.
std::vector<SpellCreature> raiseCreatures() {
  std::vector<SpellCreature> out;
  std::int32_t type = 100;
  for (const char* name : {"F_Zombie.1", "F_Skeleton.1", "Ghost"}) {
    SpellCreature c{.Name = name, .Actor = testkit::simUnit(0, 0, 0, 0)};
    c.Actor.TypeID = type++;
    c.Actor.MaxHP = c.Actor.HP = 50;
    c.Actor.NativeBasis.Body = 4;
    out.push_back(std::move(c));
  }
  return out;
}

// Caster 1 (owner 1) at (10, 10) with the control-spirit spell; the given bodies.
World raiseWorld(std::vector<Entity> bodies, std::uint16_t spell = 22) {
  std::vector<Entity> units{testkit::simUnit(1, 10, 10, 1)};
  units.insert(units.end(), bodies.begin(), bodies.end());
  World w = testkit::simWorld(units, testkit::dialectScript(1), 32, 32, 3);
  w.spells = {SpellRule{.ID = spell, .Arm = 25}};
  DeclareSpellCreatures(w, raiseCreatures());
  return w;
}

TEST(RaiseTest, EachStageRisesAsItsKind) {
  struct Case {
    const char* name;
    Entity body;
    std::int32_t type;  // 0: does not rise
    std::int32_t hp;
    std::uint16_t body_value;
  };
  Entity undead = corpse(3, 12, 12, 2);
  undead.TypeID = 90;
  const Case cases[] = {
      {"stage 2, at full health with the body's value", corpse(3, 12, 12, 2), 100, 30, 9},
      {"stage 3, at half health with half the body plus one", corpse(3, 12, 12, 3), 101, 15, 5},
      {"stage 4, with the creature's own body", corpse(3, 12, 12, 4), 102, 15, 4},
      {"stage 1 does not rise", corpse(3, 12, 12, 1), 0, 0, 0},
      {"an undead type never rises", undead, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = raiseWorld({c.body});
    // An actor that departed earlier: its identity is the lowest pooled one, so the raised unit
    // takes it and is built from the body.
    w.currentTerminalActors = {{.ID = 2, .Cell = 0x0505, .HP = -700, .Stage = 5}};
    CastObservation obs;
    w.castObservation = &obs;
    auto raised = raiseControlSpirit(w, 0, 1);
    ASSERT_TRUE(raised.has_value()) << messageOf(raised);
    EXPECT_EQ(*raised, c.type != 0);
    if (c.type == 0) {
      EXPECT_EQ(w.entities.size(), 2u);
      continue;
    }
    ASSERT_EQ(w.entities.size(), 2u) << "the body is consumed and a unit made";
    const Entity& u = w.entities[1];
    EXPECT_EQ(u.ID, 2u);
    EXPECT_EQ(u.ID, w.burst.raised);
    EXPECT_EQ(u.TypeID, c.type);
    EXPECT_EQ(u.Owner, 1u);
    EXPECT_EQ(u.HP, c.hp);
    EXPECT_EQ(u.MaxHP, c.hp);
    EXPECT_EQ(u.NativeBasis.Body, c.body_value);
    EXPECT_EQ(u.X, 12) << "spread 0 places on the body's cell";
    EXPECT_EQ(u.ActorState, 11);
    ASSERT_EQ(obs.createdActors.size(), 1u);
    EXPECT_EQ(obs.createdActors[0].ID, u.ID);
  }
}

TEST(RaiseTest, AFreshBodyIsTakenBeforeBones) {
  World w = raiseWorld({corpse(2, 12, 12, 3), corpse(3, 12, 12, 2)});
  EXPECT_EQ(controlSpiritCorpseAt(w, 12, 12, 1), 2);
  ASSERT_TRUE(*raiseControlSpirit(w, 0, 1));
  EXPECT_EQ(w.burst.raised, 3u) << "the consumed body's identity is pooled and taken again";
  EXPECT_EQ(w.entities[w.entities.size() - 1].TypeID, 100);
  EXPECT_EQ(w.entities[w.entities.size() - 1].ID, 3u);
  EXPECT_GE(indexOfEntity(w.entities, 2), 0);
}

TEST(RaiseTest, ARaiseThatTakesTheBodysOwnIdentityIsBuiltFromTheCreature) {
  // The consumed body leaves a terminal row; the pooled creation takes its identity back.
  World w = raiseWorld({corpse(2, 12, 12, 3)});
  ASSERT_TRUE(*raiseControlSpirit(w, 0, 1));
  ASSERT_EQ(w.entities.size(), 2u);
  const Entity& u = w.entities[1];
  EXPECT_EQ(u.ID, 2u);
  EXPECT_EQ(u.TypeID, 101);
  EXPECT_EQ(u.MaxHP, 25) << "half the creature's health, not the body's";
  EXPECT_EQ(u.NativeBasis.Body, 3) << "half the creature's body plus one";
  EXPECT_TRUE(w.currentTerminalActors.empty()) << "the pooled row is taken";
}

TEST(RaiseTest, AFailedCreationPutsTheBodyBack) {
  // A living unit holds the only cell the raised unit may take.
  World w = raiseWorld({corpse(2, 12, 12, 2), testkit::simUnit(3, 12, 12, 2)});
  const auto units = w.entities;
  auto raised = raiseControlSpirit(w, 0, 1);
  ASSERT_TRUE(raised.has_value()) << messageOf(raised);
  EXPECT_FALSE(*raised);
  EXPECT_EQ(w.entities, units);
  EXPECT_EQ(w.burst.raised, 0u);
}

TEST(RaiseTest, StrikesQueueNoMoreRaisesThanBodies) {
  World w = raiseWorld({corpse(2, 12, 12, 2)});
  EXPECT_TRUE(*queueControlSpirit(w, 0, 1));
  EXPECT_FALSE(*queueControlSpirit(w, 0, 1)) << "one body, one raise";
  ASSERT_EQ(w.burst.raises.size(), 1u);
  ASSERT_TRUE(drainControlSpirit(w));
  EXPECT_TRUE(w.burst.raises.empty());
  ASSERT_EQ(w.entities.size(), 2u);
  EXPECT_EQ(w.entities[1].TypeID, 100);
  EXPECT_EQ(w.entities[0].SpellFX, 4);
  EXPECT_EQ(w.entities[0].SpellFXSpell, 22);
  EXPECT_EQ(w.entities[1].SpellFXSpell, 22);

  // A caster gone before the drain raises nothing.
  World gone = raiseWorld({corpse(2, 12, 12, 2)});
  ASSERT_TRUE(*queueControlSpirit(gone, 0, 1));
  gone.entities.erase(gone.entities.begin());
  gone.carried.erase(gone.carried.begin());
  gone.equipment.erase(gone.equipment.begin());
  gone.routes.erase(gone.routes.begin());
  ASSERT_TRUE(drainControlSpirit(gone));
  ASSERT_EQ(gone.entities.size(), 1u);
  EXPECT_EQ(gone.entities[0].ID, 2u) << "the body stays";
}

TEST(RaiseTest, ASpellPastByteRangeMarksWithZero) {
  World w = raiseWorld({corpse(2, 12, 12, 2)}, 300);
  ASSERT_TRUE(*queueControlSpirit(w, 0, 1));
  ASSERT_TRUE(drainControlSpirit(w));
  ASSERT_EQ(w.entities.size(), 2u);
  EXPECT_EQ(w.entities[0].SpellFX, 4);
  EXPECT_EQ(w.entities[0].SpellFXSpell, 0);
  EXPECT_EQ(w.entities[1].SpellFXSpell, 0);
}

TEST(RaiseTest, TheFirstGameRaisesFreshBodiesFromTheGhostTemplate) {
  struct Case {
    const char* name;
    DecayStage stage;
    std::int32_t max_hp;
    std::int32_t hp;  // 0: does not rise
  };
  const Case cases[] = {
      {"half the body's health", 2, 31, 15},
      {"never below one", 2, 1, 1},
      {"bones do not rise", 3, 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entity> units{testkit::simUnit(1, 10, 10, 1), corpse(2, 12, 12, c.stage, c.max_hp)};
    units[0].Group = 4;
    World w = testkit::simWorld(units, nullptr, 32, 32, 3);
    w.ghost.Class = 7;
    w.ghost.MaxHP = w.ghost.HP = 80;
    // The game's own generator draws the start facing of an inherited unit.
    w.rng = Rng{.state = 3, .original = true};
    const World before = w;
    Rng want = w.rng;
    const auto facing = static_cast<std::uint8_t>(want.uniform(128) + 64);
    want.uniform(128);  // the record built from the template's stats draws too
    auto raised = raiseControlSpirit(w, 0, 1);
    ASSERT_TRUE(raised.has_value()) << messageOf(raised);
    ASSERT_EQ(*raised, c.hp != 0);
    if (c.hp == 0) {
      EXPECT_EQ(w.entities, before.entities);
      EXPECT_EQ(w.rng, before.rng);
      continue;
    }
    ASSERT_EQ(w.entities.size(), 2u);
    EXPECT_EQ(indexOfEntity(w.entities, 2), -1) << "the body is consumed";
    const Entity& u = w.entities[1];
    EXPECT_EQ(u.Class, 7);
    EXPECT_EQ(u.HP, c.hp);
    EXPECT_EQ(u.MaxHP, c.hp);
    EXPECT_EQ(u.X, 12);
    EXPECT_EQ(u.Y, 12);
    EXPECT_EQ(u.Owner, 1u);
    EXPECT_EQ(u.Group, 4u) << "the raised unit inherits the caster's group";
    EXPECT_EQ(u.Facing, facing);
    EXPECT_EQ(w.rng, want);
  }
}

TEST(RaiseTest, AControlSpiritLandingRaisesInBothGames) {
  const SpellRule spirit{.ID = 22, .Arm = 25};
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    World w = raiseWorld({corpse(2, 12, 12, 2)});
    if (!second) {
      w = testkit::simWorld(w.entities, nullptr, 32, 32, 3);
      w.spells = {spirit};
      w.ghost.Class = 7;
    }
    auto landed = ordinaryEffectPayload(w, -1, 1, 0, false, spirit);
    ASSERT_TRUE(landed.has_value()) << messageOf(landed);
    EXPECT_FALSE(*landed) << "no caster, no raise";
    landed = ordinaryEffectPayload(w, 0, 1, 0, false, spirit);
    ASSERT_TRUE(landed.has_value()) << messageOf(landed);
    EXPECT_TRUE(*landed);
    ASSERT_EQ(w.entities.size(), 2u);
    EXPECT_EQ(w.entities[1].ID, w.burst.raised);
    EXPECT_EQ(w.entities[1].Class, second ? w.spellCreatures[0].Actor.Class : 7);
    EXPECT_EQ(w.entities[1].Owner, 1u);
  }
}

TEST(RaiseTest, AWeaponStrikeRaisesTheBodyUnderItsVictimAtTheEndOfTheTick) {
  // The victim stands on a fresh body.
  World w = raiseWorld({corpse(2, 12, 12, 2), testkit::simUnit(3, 12, 12, 2)});
  auto queued = weaponSpellApply(w, 0, 2, 1, nullptr, w.spells[0]);
  ASSERT_TRUE(queued.has_value()) << messageOf(queued);
  EXPECT_TRUE(*queued);
  ASSERT_EQ(w.burst.raises, (std::vector<ControlSpiritRaise>{{.Caster = 1, .X = 12, .Y = 12}}));
  EXPECT_EQ(w.entities.size(), 3u) << "nothing rises before the drain";
  // The victim steps off before the drain: the raise takes only the body's own cell.
  w.entities[2].X = 13;
  ASSERT_TRUE(drainControlSpirit(w));
  EXPECT_TRUE(w.burst.raises.empty());
  const std::int64_t raised = indexOfEntity(w.entities, w.burst.raised);
  ASSERT_GE(raised, 0);
  EXPECT_EQ(w.entities[static_cast<std::size_t>(raised)].TypeID, 100) << "the body rose";
  EXPECT_EQ(w.entities[static_cast<std::size_t>(raised)].X, 12);
}

TEST(RaiseTest, AGameFormRecordCarriesTheRaisedStats) {
  // A stage-3 body whose game-form record holds body 20, rising as a creature that has a record.
  Entity body = corpse(2, 12, 12, 3, 41);
  body.ActorLoad.Source.Class = 1;
  body.ActorLoad.Source.Stats[kSourceBody] = 20;
  body.ToHit = 7;
  body.Defence = -3;
  body.Reaction = 9;
  body.Mind = 6;
  body.Spirit = 5;
  World w = raiseWorld({body});
  w.spellCreatures[1].Actor.ActorLoad.Source.Class = 1;
  const std::optional<Entity> u = raisedGhost(w, 0, 1, 40, false);
  ASSERT_TRUE(u.has_value());
  const SourceActor& r = u->ActorLoad.Source;
  EXPECT_EQ(u->ID, 40u);
  EXPECT_EQ(u->HP, 20);
  EXPECT_EQ(r.Stats[kSourceBody], 11) << "half the body plus one";
  EXPECT_EQ(u->NativeBasis.Body, 4) << "the record holds the body, not the basis";
  EXPECT_EQ(r.Stats[kSourceReaction], 5);
  EXPECT_EQ(r.Stats[kSourceMind], 6);
  EXPECT_EQ(r.Stats[kSourceSpirit], 5);
  EXPECT_EQ(r.Stats[kSourceHealth], 20);
  EXPECT_EQ(r.Stats[kSourceHealthMax], 20);
  EXPECT_EQ(r.Attack.ToHit, 7);
  EXPECT_EQ(r.Defence.Defence, 0xFFFD);
  EXPECT_FALSE(raisedGhost(w, 0, 0, 40, false).has_value()) << "the living caster does not rise";
}

TEST(RaiseTest, WithoutTheControlSpiritSpellTheDefaultProfileHoldsAndNeedsTheGhostTemplate) {
  World w = raiseWorld({corpse(2, 12, 12, 2)});
  w.spells.clear();
  EXPECT_TRUE(corpseRaiseProfile(w).prefer);
  EXPECT_FALSE(raiseTemplate(w, w.entities[1]).has_value());
  EXPECT_FALSE(*queueControlSpirit(w, 0, 1));
}

}  // namespace
}  // namespace vellmark::sim
