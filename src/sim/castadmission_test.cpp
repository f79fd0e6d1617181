#include "sim/castadmission.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/casting.h"
#include "sim/movement_services.h"
#include "sim/world.h"
#include "testkit/castworld.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

constexpr std::uint16_t kBolt = testkit::kCastBolt;
constexpr std::uint16_t kHeal = testkit::kCastHeal;
constexpr std::uint16_t kInert = testkit::kCastInert;
constexpr std::uint16_t kDrain = testkit::kCastDrain;
constexpr std::uint16_t kPrism = testkit::kCastPrism;
constexpr std::uint16_t kShield = testkit::kCastShield;
constexpr std::uint16_t kTeleport = testkit::kCastTeleport;

struct AdmissionCase {
  std::string name;
  std::function<void(World&)> change;
  std::uint16_t spell = kBolt;
  EntityID target = 2;
  std::string want;
  std::uint8_t busy = busyNone;
  bool release = false;
  bool skip_mana = false;
  bool second = false;
};

TEST(CastAdmissionTest, UnitTargetRefusals) {
  auto none = [](World&) {};
  const std::vector<AdmissionCase> cases = {
      {.name = "admitted", .change = none, .want = ""},
      {.name = "dead caster",
       .change = [](World& w) { w.entities[0].HP = 0; },
       .want = "caster not alive"},
      {.name = "no mana pool",
       .change = [](World& w) { w.entities[0].MaxMana = 0; },
       .want = "caster has no mana pool"},
      {.name = "creature caster casts without mana",
       .change =
           [](World& w) {
             Entity& c = w.entities[0];
             c.MaxMana = c.Mana = 0;
             c.Book.State = 2;
             c.Book.Slots[kBolt - 1] = BookSlot{.Range = 4, .ManaCost = 5};
             c.CreatureSpells[1].Threshold = 5;
           },
       .want = ""},
      {.name = "creature book without a creature spell",
       .change =
           [](World& w) {
             w.entities[0].MaxMana = 0;
             w.entities[0].Book.State = 2;
           },
       .want = "caster has no mana pool"},
      {.name = "unknown spell",
       .change = [](World& w) { w.entities[0].KnownSpells = 0; },
       .want = "spell not known"},
      {.name = "spell beyond the mask", .change = none, .spell = 32, .want = "spell not known"},
      {.name = "known spell without a row", .change = none, .spell = 3, .want = "spell row absent"},
      {.name = "nothing to apply",
       .change = none,
       .spell = kInert,
       .want = "spell has no applicable arm"},
      {.name = "drain aims at no unit",
       .change = none,
       .spell = kDrain,
       .want = "spell does not target a unit"},
      {.name = "absent target", .change = none, .target = 99, .want = "target absent"},
      {.name = "corpse refuses a bolt",
       .change = [](World& w) { w.entities[1].HP = -20; },
       .want = "target state refuses spell"},
      {.name = "corpse takes a heal",
       .change = [](World& w) { w.entities[1].HP = -20; },
       .spell = kHeal,
       .want = ""},
      {.name = "prismatic at a body",
       .change = [](World& w) { w.entities[1].HP = 0; },
       .spell = kPrism,
       .want = "prismatic primary is a body"},
      {.name = "damaging self", .change = none, .target = 1, .want = "damaging self target"},
      {.name = "self-cast bolt",
       .change = [](World& w) { w.spells[0].SelfCast = true; },
       .target = 1,
       .want = ""},
      {.name = "out of range",
       .change = [](World& w) { w.entities[1].X = 12; },
       .want = "target out of range"},
      {.name = "out of range at release",
       .change = [](World& w) { w.entities[1].X = 12; },
       .want = "",
       .release = true},
      {.name = "unseen target",
       .change = [](World& w) { w.entities[0].ScanRange = 1; },
       .want = "target not currently visible"},
      {.name = "unseen target at release",
       .change = [](World& w) { w.entities[0].ScanRange = 1; },
       .want = "",
       .release = true},
      {.name = "unseen target, second game",
       .change = [](World& w) { w.entities[0].ScanRange = 1; },
       .want = "",
       .second = true},
      {.name = "a point effect without a kind, first game",
       .change = none,
       .spell = kShield,
       .want = "row carries no effect kind"},
      {.name = "a point effect without a kind, second game",
       .change = none,
       .spell = kShield,
       .want = "",
       .second = true},
      {.name = "striking, busy with actions",
       .change = [](World& w) { w.entities[0].AttackPhase = 1; },
       .want = "caster action busy",
       .busy = busyAction},
      {.name = "striking, not asked",
       .change = [](World& w) { w.entities[0].AttackPhase = 1; },
       .want = ""},
      {.name = "recovering, retained busy",
       .change = [](World& w) { w.entities[0].CastWait = 3; },
       .want = "caster action busy",
       .busy = busyRetained},
      {.name = "short of mana",
       .change = [](World& w) { w.entities[0].Mana = 4; },
       .want = "insufficient mana"},
      {.name = "short of mana, paid",
       .change = [](World& w) { w.entities[0].Mana = 4; },
       .want = "",
       .skip_mana = true},
  };
  for (const auto& c : cases) {
    World w = testkit::castWorld(c.second);
    c.change(w);
    auto got = bookSpellAdmissionRange(w, 0, c.target, c.spell, c.skip_mana, c.busy, c.release);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    EXPECT_EQ(got->Text, c.want) << c.name;
  }
}

TEST(CastAdmissionTest, GroupSightAdmitsOnlyComputerCasters) {
  for (bool computer : {false, true}) {
    World w = testkit::castWorld(false);
    w.entities[0].ScanRange = 1;
    const std::uint32_t owner = computer ? 3 : 1;
    w.entities[0].Owner = owner;
    w.entities[0].Group = 7;
    Entity scout = testkit::simUnit(3, 7, 5, owner);
    scout.Group = 7;
    scout.ScanRange = 4;
    w.entities.push_back(scout);
    auto got = bookSpellAdmissionRange(w, 0, 2, kBolt, false, busyNone, false);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->Text, computer ? "" : "target not currently visible") << computer;
  }
}

TEST(CastAdmissionTest, CellTargetRefusals) {
  struct Case {
    std::string name;
    std::uint16_t spell;
    std::int32_t x;
    std::int32_t y;
    bool release;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"in reach", kTeleport, 6, 6, false, ""},
      {"a unit spell", kBolt, 6, 6, false, "spell does not target a cell"},
      {"at the map's width", kTeleport, 16, 4, false, "cell outside the map"},
      {"left of the map", kTeleport, -1, 4, false, "cell outside the map"},
      {"four cells away", kTeleport, 8, 4, false, "cell out of range"},
      {"four cells away at release", kTeleport, 8, 4, true, ""},
  };
  for (const auto& c : cases) {
    World w = testkit::castWorld(false);
    w.entities[0].ScanRange = 0;  // no sight test for a cell
    auto got = bookSpellCellAdmissionRange(w, 0, c.x, c.y, c.spell, false, busyNone, c.release);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    EXPECT_EQ(got->Text, c.want) << c.name;
  }
}

TEST(CastAdmissionTest, PublicRefusalsNameTheCaster) {
  World w = testkit::castWorld(false);
  auto absent = BookSpellRefusal(w, 42, 2, kBolt);
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->Text, "caster absent");
  w.entities[0].OffMap = true;
  auto off = BookSpellCellRefusal(w, 1, 6, 6, kTeleport);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->Text, "caster off map");
  w.entities[0].OffMap = false;
  w.entities[0].Mana = 0;
  auto mana = BookSpellRefusal(w, 1, 2, kBolt);
  ASSERT_TRUE(mana);
  EXPECT_EQ(mana->Kind, CastRefusalKind::InsufficientMana);
}

// Rejects with a fixed text, or admits when it is empty.
Result<CastRefusal> fixedCheck(const World&, const void* text) {
  return castRefusal(*static_cast<const std::string*>(text));
}

TEST(CastPayTest, EachGamePaysInItsOrder) {
  const std::string admit;
  const std::string refuse = "row carries no effect kind";
  struct Case {
    std::string name;
    bool second;
    bool first_refuses;
    bool apply_refuses;
    bool paid;
    std::uint8_t wait;
    bool want;
    std::int32_t mana;
  };
  const std::vector<Case> cases = {
      {"first game goes off", false, false, false, false, 0, true, 15},
      {"first game: a refused landing costs nothing", false, false, true, false, 0, false, 20},
      {"second game: a refused landing is paid", true, false, true, false, 0, false, 15},
      {"first game: a refused target is paid", false, true, false, false, 0, false, 15},
      {"second game: a refused target is paid", true, true, false, false, 0, false, 15},
      {"already paid", true, false, false, true, 0, true, 20},
      {"recovering, first game", false, false, false, false, 2, false, 20},
      {"recovering, second game", true, false, false, false, 2, false, 20},
  };
  for (const auto& c : cases) {
    World w = testkit::castWorld(c.second);
    w.entities[0].CastWait = c.wait;
    const SpellRule rule = w.spells[0];
    auto went = castPay(w, 0, c.paid, PayCheck{fixedCheck, c.first_refuses ? &refuse : &admit},
                        PayCheck{fixedCheck, c.apply_refuses ? &refuse : &admit}, rule);
    ASSERT_TRUE(went) << c.name;
    EXPECT_EQ(*went, c.want) << c.name;
    EXPECT_EQ(w.entities[0].Mana, c.mana) << c.name;
  }
  // A caster that cannot afford the spell pays nothing and does not cast.
  World w = testkit::castWorld(true);
  w.entities[0].Mana = 4;
  auto went = castPay(w, 0, false, PayCheck{}, PayCheck{}, w.spells[0]);
  ASSERT_TRUE(went);
  EXPECT_FALSE(*went);
  EXPECT_EQ(w.entities[0].Mana, 4);
}

TEST(CastPayTest, BookCostsComeFromTheLowManaWord) {
  Entity e;
  e.MaxMana = 100;
  e.Mana = 70000;  // low word 4464
  SpellRule row{.ManaCost = 5000, .bookInstance = true};
  EXPECT_FALSE(bookAffords(e, row)) << "4464 is less than 5000";
  row.bookInstance = false;
  EXPECT_TRUE(bookAffords(e, row));
  e.ActorLoad.Source.Class = 1;
  e.Mana = 10;
  row = SpellRule{.ManaCost = 30, .bookInstance = true};
  debitBook(e, row);
  EXPECT_EQ(e.Mana, -20) << "no lower bound";
  EXPECT_EQ(e.ActorLoad.Source.Stats[11], 0xFFEC) << "the game-form mana word follows";
}

TEST(BookCastListTest, KeptInCasterOrderOnePerCaster) {
  World w = testkit::castWorld(false);
  for (EntityID id : {5u, 2u, 9u}) {
    EXPECT_TRUE(queueBookCast(w, BookCast{.Caster = id, .Spell = 1}));
  }
  EXPECT_FALSE(queueBookCast(w, BookCast{.Caster = 5, .Spell = 7}));
  ASSERT_EQ(w.bookCasts.size(), 3u);
  EXPECT_EQ(w.bookCasts[0].Caster, 2u);
  EXPECT_EQ(w.bookCasts[1].Caster, 5u);
  EXPECT_EQ(w.bookCasts[1].Spell, 1) << "the existing cast is kept";
  EXPECT_EQ(w.bookCasts[2].Caster, 9u);
  EXPECT_EQ(bookCastIndex(w, 7), (std::pair<std::size_t, bool>{2, false}));
  EXPECT_TRUE(removeBookCast(w, 5));
  EXPECT_EQ(bookCastIndex(w, 9), (std::pair<std::size_t, bool>{1, true}));
}

TEST(CastReachTest, FootprintAndCellDistance) {
  // A two-cell body at (4, 4) and a caster three cells to its right: the gap between the
  // bodies is one cell, the distance between their cells three.
  World w = testkit::castWorld(true);
  w.entities[0].X = 7;
  w.entities[1].X = 4;
  w.entities[1].TokenSize = 2;
  const Entity& c = w.entities[0];
  const Entity& t = w.entities[1];
  EXPECT_TRUE(withinFootprintCastReach(c, t, 2));
  EXPECT_FALSE(withinCellCastReach(c, t, 2));
  EXPECT_TRUE(withinCastReach(w, c, t, 2, false)) << "book admission reaches by footprint";
  EXPECT_FALSE(withinCastReach(w, c, t, 2, true)) << "the second game's rule: cell distance";
  World first = testkit::castWorld(false);
  first.entities = w.entities;
  EXPECT_TRUE(withinCastReach(first, first.entities[0], first.entities[1], 2, true));
  EXPECT_TRUE(withinFootprintCastReach(c, c, 0)) << "a caster always reaches itself";
}

TEST(CastRequestTest, CancellingARetainedCast) {
  struct Case {
    std::uint8_t phase;
    bool kept;
    std::uint8_t wait;
  };
  for (const Case c :
       {Case{bookCharging, true, 0}, Case{bookRelaxing, false, 6}, Case{bookPending, false, 0}}) {
    World w = testkit::castWorld(false);
    ASSERT_TRUE(queueBookCast(w, BookCast{.Caster = 1,
                                          .Target = 2,
                                          .Spell = kBolt,
                                          .Remaining = 6,
                                          .Phase = c.phase,
                                          .Retained = true}));
    auto done = replaceRetainedCast(w, CastRequest{.Kind = castByCreature, .Caster = 0});
    ASSERT_TRUE(done);
    EXPECT_EQ(w.bookCasts.size(), c.kept ? 1u : 0u) << int(c.phase);
    if (c.kept) {
      EXPECT_FALSE(w.bookCasts[0].Retained) << "a charge still goes off once";
    }
    EXPECT_EQ(w.entities[0].CastWait, c.wait) << int(c.phase);
  }
}

TEST(CastRequestTest, ACreatureReplacesItsRetainedCastExceptWhileCharging) {
  for (std::uint8_t phase : {bookCharging, bookPending}) {
    World w = testkit::castWorld(false);
    Entity third = testkit::simUnit(3, 5, 6, 2);
    w.entities.push_back(third);
    ASSERT_TRUE(queueBookCast(
        w, BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = phase, .Retained = true}));
    w.entities[0].CastWait = 1;  // busy casting
    const CastRequest r{.Kind = castByCreature, .Caster = 0, .Spell = kHeal, .Victim = 3};
    auto owned = castOwned(w, r);
    ASSERT_TRUE(owned);
    EXPECT_TRUE(*owned) << "a busy caster's request is taken over";
    const BookCast& b = w.bookCasts[0];
    if (phase == bookCharging) {
      EXPECT_EQ(b.Spell, kBolt) << "the charge runs on";
      EXPECT_EQ(w.entities[0].AdmittedBookSpell, 0);
    } else {
      // The heal's creature aim is the caster itself.
      EXPECT_EQ(b.Spell, kHeal);
      EXPECT_EQ(b.Target, 1u);
      EXPECT_EQ(w.entities[0].AdmittedBookSpell, kHeal);
      EXPECT_EQ(b.Phase, bookPending) << "phase and countdown are kept";
    }
  }
}

TEST(CastRequestTest, RepeatsAndOwnershipOfOrders) {
  World w = testkit::castWorld(false);
  ASSERT_TRUE(
      queueBookCast(w, BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = bookCharging}));
  const CastRequest same{.Kind = castByOrder, .Caster = 0, .Spell = kBolt, .Target = 2};
  EXPECT_TRUE(castRepeats(w, same));
  CastRequest other = same;
  other.Target = 1;
  EXPECT_FALSE(castRepeats(w, other));
  CastRequest scroll = same;
  scroll.Kind = castFromScroll;
  EXPECT_FALSE(castRepeats(w, scroll)) << "only orders repeat";
  auto owned = castOwned(w, same);
  ASSERT_TRUE(owned);
  EXPECT_FALSE(*owned) << "an unpaid charge does not own an order";
  w.bookCasts[0].Paid = true;
  owned = castOwned(w, same);
  ASSERT_TRUE(owned);
  EXPECT_TRUE(*owned);
  EXPECT_TRUE(castHoldsKind(w, 0, 4));
  w.entities[0].CastWait = 2;
  EXPECT_TRUE(castRecoveryRefuses(w, CastRequest{.Kind = castByMage, .Caster = 0}));
  EXPECT_FALSE(castRecoveryRefuses(w, CastRequest{.Kind = castByCreature, .Caster = 0}));
}

TEST(CastRequestTest, ACastHoldsAUnitWhileItIsBusyCasting) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    bool holds;
  };
  const Case cases[] = {
      {"idle", [](World&) {}, false},
      {"recovering", [](World& w) { w.entities[0].CastWait = 3; }, true},
      {"a cast order pending", [](World& w) { w.entities[0].PendingOrder.Kind = 4; }, true},
      {"a book cast still approaching",
       [](World& w) {
         ASSERT_TRUE(queueBookCast(
             w, BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = bookApproach}));
       },
       false},
      {"a book cast charging",
       [](World& w) {
         ASSERT_TRUE(queueBookCast(
             w, BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = bookCharging}));
       },
       true},
  };
  for (const Case& c : cases) {
    World w = testkit::castWorld(false);
    c.setup(w);
    EXPECT_EQ(castHolds(w, 0), c.holds) << c.name;
  }
}

TEST(CastRequestTest, AComputerCasterWaitsForItsStrike) {
  const CastRefusal busy = castRefusal("caster action busy");
  for (std::uint32_t owner : {1u, 2u}) {
    World w = testkit::castWorld(false);
    w.entities[0].Owner = owner;
    w.entities[0].AttackPhase = 2;
    EXPECT_EQ(strikeHoldsCast(w, 0, busy), owner == 2) << owner;
    EXPECT_FALSE(strikeHoldsCast(w, 0, castRefusal("insufficient mana")));
  }
}

}  // namespace
}  // namespace vellmark::sim
