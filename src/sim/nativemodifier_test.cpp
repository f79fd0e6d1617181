#include "sim/nativemodifier.h"

#include <gtest/gtest.h>

#include "sim/items_ops.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A basis whose modifier block is present, all zero and known in every byte.
NativeActorBasis knownModifier() {
  NativeActorBasis b;
  b.ModifierPresent = true;
  b.ModifierKnown = ~std::uint64_t{0};
  return b;
}

std::uint16_t wordAt(const NativeActorBasis& b, std::size_t p) {
  return static_cast<std::uint16_t>(b.Modifier[p] | b.Modifier[p + 1] << 8);
}

bool known(const NativeActorBasis& b, std::size_t p) {
  return b.ModifierPresent && (b.ModifierKnown >> p & 1) != 0;
}

TEST(NativeModifier, WordDeltasCarryOnlyWhatIsKnown) {
  struct Case {
    const char* name;
    std::uint8_t lo, hi;
    bool k0, k1;
    int s;
    std::uint8_t d0, d1;
    bool dk0, dk1;
    std::uint8_t want_lo, want_hi;
    bool want_k0, want_k1;
  };
  const Case cases[] = {
      {"a known carry", 255, 0, true, true, +1, 1, 0, true, true, 0, 1, true, true},
      {"a known borrow", 0, 1, true, true, -1, 1, 0, true, true, 255, 0, true, true},
      {"an unknown low byte loses the carry", 255, 0, false, true, +1, 1, 0, true, true, 255, 0,
       false, false},
      {"a whole high step needs no low byte", 255, 0, false, true, +1, 0, 1, true, true, 255, 1,
       false, true},
      {"nothing borrows out of 255", 255, 5, true, true, -1, 9, 2, false, true, 255, 3, false,
       true},
      {"nothing carries out of 0", 0, 5, true, true, +1, 9, 2, false, true, 0, 7, false, true},
      {"an unknown delta may carry out of 1", 1, 5, true, true, +1, 9, 2, false, true, 1, 5, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeModifierEquipmentUpdate u;
    u.Modifier[8] = c.lo;
    u.Modifier[9] = c.hi;
    u.Known[8] = c.k0;
    u.Known[9] = c.k1;
    u.wordDelta(8, c.s, c.d0, c.d1, c.dk0, c.dk1);
    EXPECT_EQ(u.Known[8], c.want_k0);
    EXPECT_EQ(u.Known[9], c.want_k1);
    if (c.want_k0) {
      EXPECT_EQ(u.Modifier[8], c.want_lo);
    }
    if (c.want_k1) {
      EXPECT_EQ(u.Modifier[9], c.want_hi);
    }
  }
}

ItemInstance withEffects(std::vector<shopitem::ItemEffect> effects, std::uint16_t code = 0x0301) {
  ItemInstance item;
  item.Code = code;
  item.Effects = std::move(effects);
  return item;
}

Entity humanoid(const NativeActorBasis& basis) {
  Entity e;
  e.Humanoid = true;
  e.NativeBasis = basis;
  return e;
}

TEST(NativeModifier, ItemEffects) {
  // Attributes skip effects of mode 8 and add known ones byte-wise.
  NativeActorBasis base = knownModifier();
  base.Modifier[2] = 10;
  Entity e = humanoid(base);
  nativeItemEffects(e, 1, withEffects({{3, 8, 5}}));
  EXPECT_EQ(e.NativeBasis, base);
  nativeItemEffects(e, 1, withEffects({{3, 0, 0x0105}}));
  EXPECT_EQ(e.NativeBasis.Modifier[2], 15);
  nativeItemEffects(e, -1, withEffects({{3, 3, 5}}));  // mode 3 is not a known delta
  EXPECT_FALSE(known(e.NativeBasis, 2));

  // Absorption never goes below zero.
  Entity armoured = humanoid(knownModifier());
  armoured.NativeBasis.Modifier[44] = 3;
  nativeItemEffects(armoured, -1, withEffects({{16, 0, 5}}));
  EXPECT_EQ(wordAt(armoured.NativeBasis, 44), 0);
  EXPECT_TRUE(known(armoured.NativeBasis, 44) && known(armoured.NativeBasis, 45));
  // A creature has no absorption word of its own.
  Entity creature = armoured;
  creature.Humanoid = false;
  creature.NativeBasis.Modifier[44] = 3;
  nativeItemEffects(creature, 1, withEffects({{16, 0, 5}}));
  EXPECT_EQ(wordAt(creature.NativeBasis, 44), 3);

  // The elemental bytes make a block appear on a unit without one.
  Entity bare = humanoid({});
  nativeItemEffects(bare, 1, withEffects({{44, 0, 0x0302}}));
  EXPECT_TRUE(bare.NativeBasis.ModifierPresent);
  EXPECT_EQ(bare.NativeBasis.ModifierKnown, 7ull << 37);
  EXPECT_EQ((std::array{bare.NativeBasis.Modifier[37], bare.NativeBasis.Modifier[38],
                        bare.NativeBasis.Modifier[39]}),
            (std::array<std::uint8_t, 3>{2, 3, 1}));

  // A unit with a game-form record keeps its values there.
  Entity sourced = humanoid(base);
  sourced.ActorLoad.Source.Class = 2;
  nativeItemEffects(sourced, 1, withEffects({{3, 0, 5}}));
  EXPECT_EQ(sourced.NativeBasis, base);
}

TEST(NativeModifier, SpeedIsNormalisedBeforeEachEffect) {
  struct Case {
    const char* name;
    std::int16_t speed;
    std::uint8_t kind;
    std::optional<std::int16_t> want;  // none: unknown
  };
  const Case cases[] = {
      {"a fast word is cut before an effect", 25, 7, 0},
      {"a slow word stays", -3, 7, -3},
      {"a high kind loses the word", -3, 50, std::nullopt},
      {"the speed effect adds after the cut", 25, 17, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeActorBasis b = knownModifier();
    b.Modifier[4] = static_cast<std::uint8_t>(c.speed & 0xFF);
    b.Modifier[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(c.speed) >> 8);
    Entity e = humanoid(b);
    nativeItemEffects(e, 1, withEffects({{c.kind, 0, 2}}));
    EXPECT_EQ(known(e.NativeBasis, 4), c.want.has_value());
    if (c.want) {
      EXPECT_EQ(static_cast<std::int16_t>(wordAt(e.NativeBasis, 4)), *c.want);
    }
  }
}

TEST(NativeModifier, SkillEffectsFollowTheCalling) {
  struct Case {
    const char* name;
    NativeClass cls;
    std::uint8_t kind;
    bool want_known;
    std::uint16_t want;
  };
  const Case cases[] = {
      {"fighter school skill on a fighter", {true, true}, 27, true, 4},
      {"fighter school skill on a caster", {true, false}, 27, true, 0},
      {"caster school skill on a caster", {true, false}, 33, true, 4},
      {"caster school skill on a fighter", {true, true}, 33, true, 0},
      {"no calling", {false, false}, 27, false, 0},
      {"mana on a fighter", {true, true}, 10, true, 0},
      {"mana on a caster", {true, false}, 10, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity e = humanoid(knownModifier());
    e.NativeClass = c.cls;
    nativeItemEffects(e, 1, withEffects({{c.kind, 0, 4}}));
    const std::size_t p = c.kind == 10 ? 12 : 22;
    EXPECT_EQ(known(e.NativeBasis, p), c.want_known);
    if (c.want_known) {
      EXPECT_EQ(wordAt(e.NativeBasis, p), c.want);
    }
  }
}

shopitem::SourceEquipment weaponRecord(std::int32_t attack_type) {
  shopitem::SourceEquipment eq;
  eq.Class = 1;
  eq.Attack[0] = 20;  // to-hit
  eq.Attack[14] = 6;  // damage base
  eq.Attack[15] = 3;  // damage spread
  eq.Attack[19] = 9;  // elemental base
  eq.Defence[0] = 2;  // defence
  eq.Definition = {.Present = true, .AttackType = attack_type};
  return eq;
}

ItemInstance recorded(const shopitem::SourceEquipment& eq, std::uint64_t object = 0) {
  ItemInstance item;
  item.ObjectID = object;
  item.Code = 0x0101;
  item.SourceEquipment = eq;
  return item;
}

TEST(NativeModifier, WornItemBlocks) {
  const std::int32_t skill = 0x0123;
  // A melee weapon adds its damage, defence and to-hit and sets its elemental bytes.
  const NativeActorBasis sword = UpdateNativeEquipmentBasis(
      1, skill, true, true, true, knownModifier(), recorded(weaponRecord(1)));
  EXPECT_EQ(wordAt(sword, 18), 20);
  EXPECT_EQ(sword.Modifier[32], 6);
  EXPECT_EQ(sword.Modifier[33], 3);
  EXPECT_EQ(wordAt(sword, 42), 2);
  EXPECT_EQ(sword.Modifier[37], 9);
  // Taking it off again leaves the block as it was.
  EXPECT_EQ(
      UpdateNativeEquipmentBasis(2, skill, true, true, true, sword, recorded(weaponRecord(1))),
      knownModifier());

  // A staff aims with the wielder's skill; taking it off takes back its own to-hit.
  const NativeActorBasis staff = UpdateNativeEquipmentBasis(
      1, skill, true, true, true, knownModifier(), recorded(weaponRecord(11)));
  EXPECT_EQ(wordAt(staff, 18), 0x0123);
  EXPECT_EQ(staff.Modifier[39], 1);
  const NativeActorBasis unstaffed =
      UpdateNativeEquipmentBasis(2, skill, true, true, true, staff, recorded(weaponRecord(11)));
  EXPECT_EQ(wordAt(unstaffed, 18), 0x0123 - 20);
  EXPECT_EQ(unstaffed.Modifier[39], 0);

  // A weapon without a definition makes its positions unknown.
  shopitem::SourceEquipment bare = weaponRecord(1);
  bare.Definition = {};
  const NativeActorBasis unknown =
      UpdateNativeEquipmentBasis(1, skill, true, true, true, knownModifier(), recorded(bare));
  EXPECT_EQ(unknown.ModifierKnown & (3ull << 18 | 3ull << 32 | 7ull << 37 | 3ull << 42), 0u);

  // An armour piece adds its defence words and resistance bytes; an item known only by its code
  // makes them unknown, and a unit without a block gains none.
  shopitem::SourceEquipment helm;
  helm.Class = 2;
  helm.Defence[2] = 4;   // absorption
  helm.Defence[16] = 7;  // first resistance
  const NativeActorBasis helmed =
      UpdateNativeEquipmentBasis(1, skill, true, true, true, knownModifier(), recorded(helm));
  EXPECT_EQ(wordAt(helmed, 44), 4);
  EXPECT_EQ(helmed.Modifier[58], 7);
  ItemInstance coded;
  coded.Code = 0x0401;
  const NativeActorBasis guessed =
      UpdateNativeEquipmentBasis(1, skill, true, true, true, knownModifier(), coded);
  EXPECT_EQ(guessed.ModifierKnown, (1ull << 42) - 1);
  EXPECT_EQ(UpdateNativeEquipmentBasis(1, skill, true, true, true, {}, recorded(helm)),
            NativeActorBasis{});
  EXPECT_EQ(UpdateNativeEquipmentBasis(0, skill, true, true, true, helmed, recorded(helm)), helmed);
}

TEST(NativeModifier, WeaponsComeOffEffectsFirst) {
  // The elemental effect and a melee weapon's block both write bytes 37 to 39: whichever runs
  // last decides them.
  ItemInstance sword = recorded(weaponRecord(1));
  sword.Effects = {{44, 0, 0x0504}};
  const NativeActorBasis on =
      UpdateNativeEquipmentBasis(1, 0, true, true, true, knownModifier(), sword);
  EXPECT_EQ(on.Modifier[37], 4);  // the effect after the block
  const NativeActorBasis off = UpdateNativeEquipmentBasis(2, 0, true, true, true, on, sword);
  EXPECT_EQ((std::array{off.Modifier[37], off.Modifier[38], off.Modifier[39]}),
            (std::array<std::uint8_t, 3>{0, 0, 0}));  // the block after the effect
}

TEST(NativeModifier, RefusedUpdates) {
  const NativeModifierEquipmentUpdate start = modifierUpdateOf(knownModifier());
  NativeEquipmentOperands op = nativeEquipmentOperands(0, recorded(weaponRecord(1)));
  EXPECT_EQ(UpdateNativeModifierEquipment(3, start.Modifier, start.Known, op).error().message(),
            "sim: invalid native modifier equipment operation");
  op.SourceEquipment.Class = 4;
  EXPECT_EQ(UpdateNativeModifierEquipment(1, start.Modifier, start.Known, op).error().message(),
            "sim: invalid native modifier equipment class");
  ItemInstance odd;
  odd.Code = 0x0E01;  // a magic item has no block
  EXPECT_EQ(nativeEquipmentOperands(0, odd).SourceEquipment.Class, 0);
}

TEST(NativeModifier, SlotChanges) {
  shopitem::SourceEquipment eq = weaponRecord(1);
  ItemInstance old_item = recorded(eq, 7);
  old_item.Effects = {{7, 0, 10}};
  NativeActorBasis worn =
      UpdateNativeEquipmentBasis(1, 0, true, true, true, knownModifier(), old_item);
  ASSERT_EQ(wordAt(worn, 8), 10);

  // The same object with another item spell: nothing comes off or goes on.
  ItemInstance respelled = old_item;
  respelled.SourceEquipment.Spell = {.Present = true, .ID = 3};
  EXPECT_EQ(UpdateNativeEquipmentChangeBasis(0, true, true, true, worn, old_item, respelled), worn);
  // The same object with a stronger effect: only the effects change.
  ItemInstance stronger = old_item;
  stronger.Effects[0].Operand = 12;
  NativeActorBasis changed = worn;
  changed.Modifier[37] = 99;  // the block would reset this byte if the weapon came off
  const NativeActorBasis got =
      UpdateNativeEquipmentChangeBasis(0, true, true, true, changed, old_item, stronger);
  EXPECT_EQ(wordAt(got, 8), 12);
  EXPECT_EQ(got.Modifier[37], 99);
  // Another object replaces it: its block is taken off and the new one put on.
  ItemInstance other = stronger;
  other.ObjectID = 8;
  const NativeActorBasis swapped =
      UpdateNativeEquipmentChangeBasis(0, true, true, true, changed, old_item, other);
  EXPECT_EQ(wordAt(swapped, 8), 12);
  EXPECT_EQ(swapped.Modifier[37], 9);
  // An empty slot receiving an item only puts it on.
  EXPECT_EQ(UpdateNativeEquipmentChangeBasis(0, true, true, true, knownModifier(), {}, old_item),
            worn);
}

TEST(NativeModifier, WeaponArmFromWornItems) {
  std::array<ItemInstance, 12> worn{};
  shopitem::SourceEquipment axe = weaponRecord(2);
  axe.Attack[14] = 7;
  worn[0] = recorded(axe);
  worn[6] = withEffects({{13, 0, 3}}, 0x0E01);  // its code gives it no block
  NativeActorBasis basis = knownModifier();
  basis.Modifier.fill(5);
  basis.ModifierKnown &= ~(std::uint64_t{1} << 32);
  const NativeActorBasis formed = formNativeWeaponArm(0, true, true, true, basis, worn);
  EXPECT_EQ(formed.Modifier[32], 10);
  EXPECT_EQ(formed.ModifierKnown, ~std::uint64_t{0});
  NativeActorBasis rest = formed;
  rest.Modifier[32] = basis.Modifier[32];
  rest.ModifierKnown = basis.ModifierKnown;
  EXPECT_EQ(rest, basis);  // known bytes keep their values

  // With every weapon-arm byte known nothing changes, whatever is worn.
  NativeActorBasis full = knownModifier();
  full.Modifier.fill(5);
  EXPECT_EQ(formNativeWeaponArm(0, true, true, true, full, worn), full);
}

TEST(NativeModifier, UnitsKeepingABasisChangeTheirGear) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)});
  Entity& e = w.entities[0];
  e.Humanoid = true;
  e.NativeBasis = knownModifier();
  shopitem::SourceEquipment mail;
  mail.Class = 2;
  mail.OwnKind = 6;
  mail.Defence[2] = 4;  // absorption
  ItemInstance piece = recorded(mail, 0);
  piece.Code = 0x0601;
  piece.Kind = 1;
  w.carried[0] = {{piece, 1}};
  ASSERT_TRUE(equip(w, 0, 0, 6, 0, {}));
  EXPECT_EQ(w.equipment[0][5].Code, 0x0601);
  EXPECT_EQ(wordAt(w.entities[0].NativeBasis, 44), 4);
  ASSERT_TRUE(unequip(w, 0, 6));
  EXPECT_EQ(wordAt(w.entities[0].NativeBasis, 44), 0);
  EXPECT_EQ(w.entities[0].NativeBasis.ModifierKnown, ~std::uint64_t{0});

  // An item whose code the world cannot build and which names a weapon: the given constructor
  // is asked, and without a definition the unknown arm stays unknown.
  w.entities[0].NativeBasis.ModifierKnown &= ~(std::uint64_t{1} << 32);
  w.equipment[0][0] = ItemInstance{.Code = 0x0103, .Kind = 1};
  int asked = 0;
  const auto [formed, called] = WornWeaponArm(w, 1, [&](const ItemInstance&) {
    ++asked;
    return shopitem::SourceEquipment{};
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(formed.ModifierKnown >> 32 & 1, 0u);
  EXPECT_EQ(WornWeaponArm(w, 9, nullptr), (std::pair<NativeActorBasis, bool>{}));
}

}  // namespace
}  // namespace vellmark::sim
