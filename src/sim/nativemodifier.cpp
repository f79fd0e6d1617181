#include "sim/nativemodifier.h"

#include <algorithm>

#include "sim/items.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// Positions in the modifier block.
constexpr std::size_t kSpeed = 4, kHealthMax = 8, kHealthRegen = 10, kManaMax = 12, kManaRegen = 14,
                      kSight = 16, kToHit = 18, kSkills = 20, kDamageBase = 32, kDamageSpread = 33,
                      kElemental = 37, kDefence = 42, kAbsorption = 44, kProtection = 46;

constexpr std::uint8_t kPutOn = 1, kTakeOff = 2;
constexpr std::uint8_t kWeapon = 1, kArmour = 2, kShield = 3;

std::uint8_t addByte(std::uint8_t v, int s, int d) {
  return static_cast<std::uint8_t>((v + s * d) & 0xFF);
}

// The unit a change works on: its basis and the flags the rules read.
struct Subject {
  NativeActorBasis& Basis;
  std::int32_t Skill = 0;
  bool Humanoid = false;
  NativeClass Class;
};

void writeBack(NativeActorBasis& basis, const NativeModifierEquipmentUpdate& u) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kModifierBytes; ++i) {
    if (u.Known[i]) mask |= std::uint64_t{1} << i;
  }
  if (!basis.ModifierPresent && mask == 0) return;
  basis.ModifierPresent = true;
  basis.ModifierKnown = mask;
  basis.Modifier = u.Modifier;
}

void invalidateWord(NativeModifierEquipmentUpdate& u, std::size_t i) {
  u.invalidate(i);
  u.invalidate(i + 1);
}

// A word that may not go below zero: unknown when either byte is, else cut at zero.
void wordFloor(NativeModifierEquipmentUpdate& u, std::size_t p) {
  if (!u.Known[p] || !u.Known[p + 1]) {
    invalidateWord(u, p);
    return;
  }
  const auto word = static_cast<std::int16_t>(u.Modifier[p] | u.Modifier[p + 1] << 8);
  if (word < 0) {
    u.store(p, 0);
    u.store(p + 1, 0);
  }
}

void normaliseSpeed(NativeModifierEquipmentUpdate& u, std::uint8_t kind) {
  if (kind > 49 || !u.Known[kSpeed] || !u.Known[kSpeed + 1]) {
    invalidateWord(u, kSpeed);
    return;
  }
  const auto speed = static_cast<std::int16_t>(u.Modifier[kSpeed] | u.Modifier[kSpeed + 1] << 8);
  if (speed > 24) {
    u.store(kSpeed, 0);
    u.store(kSpeed + 1, 0);
  }
}

void applyEffect(Subject& who, int s, const shopitem::ItemEffect& fx) {
  NativeActorBasis& basis = who.Basis;
  if (fx.Kind == 2 && basis.BodyPresent) basis.BodyKnown = false;
  NativeModifierEquipmentUpdate u = modifierUpdateOf(basis);
  normaliseSpeed(u, fx.Kind);
  const bool dk = fx.Mode == 0 || fx.Mode == 1 || fx.Mode == 2 || fx.Mode == 4 || fx.Mode == 8;
  const auto o0 = static_cast<std::uint8_t>(fx.Operand & 0xFF);
  const auto o1 = static_cast<std::uint8_t>(fx.Operand >> 8 & 0xFF);
  const auto word = [&](std::size_t p) { u.wordDelta(p, s, o0, o1, dk, dk); };
  const bool absent = !who.Class.Present;
  const bool fighter = who.Class.Present && who.Class.Fighter;
  const bool caster = who.Class.Present && !who.Class.Fighter;
  const std::uint8_t k = fx.Kind;
  if (k >= 2 && k <= 5) {
    static constexpr std::array<std::size_t, 4> kStat = {0, 2, 1, 3};
    if ((fx.Mode & 8) == 0) u.byteDelta(kStat[k - 2], s, o0, dk);
  } else if (k == 7) {
    word(kHealthMax);
  } else if (k == 8) {
    word(kHealthRegen);
  } else if (k == 10 || k == 11) {
    const std::size_t p = k == 10 ? kManaMax : kManaRegen;
    if (absent) invalidateWord(u, p);
    if (caster) word(p);
  } else if (k == 12) {
    word(kToHit);
  } else if (k == 13 || k == 43 || k == 49) {
    u.byteDelta(kDamageBase, s, o0, dk);
  } else if (k == 14) {
    u.byteDelta(kDamageSpread, s, o0, dk);
  } else if (k == 15 && who.Humanoid) {
    word(kDefence);
  } else if (k == 16 && who.Humanoid) {
    word(kAbsorption);
    wordFloor(u, kAbsorption);
  } else if (k == 17 && who.Humanoid) {
    word(kSpeed);
  } else if (k == 19 && who.Humanoid) {
    u.wordDelta(kSight, s, 0, o0, dk, dk);  // whole points into the high byte
  } else if (k >= 20 && k <= 25) {
    const std::size_t p = kProtection + 2 * static_cast<std::size_t>(k - 20);
    word(p);
    wordFloor(u, p);
  } else if (k >= 26 && k <= 31) {
    const std::size_t p = kSkills + 2 * static_cast<std::size_t>(k - 26);
    if (absent) invalidateWord(u, p);
    if (fighter) word(p);
  } else if (k >= 32 && k <= 37) {
    const std::size_t p = kSkills + 2 * static_cast<std::size_t>(k - 32);
    if (absent) invalidateWord(u, p);
    if (caster) word(p);
  } else if (k >= 44 && k <= 48) {
    const std::array<std::uint8_t, 3> v = {o0, o1, static_cast<std::uint8_t>(k - 43)};
    for (std::size_t j = 0; j < v.size(); ++j) {
      if (dk) {
        u.store(kElemental + j, v[j]);
      } else {
        u.invalidate(kElemental + j);
      }
    }
  }
  writeBack(basis, u);
}

void itemEffects(Subject& who, int sign, const shopitem::ItemInstance& item) {
  for (const shopitem::ItemEffect& fx : item.Effects) applyEffect(who, sign, fx);
}

// One item put on or taken off a unit outside a world, whose items carry the records they have.
void applyEquipmentBasis(Subject& who, std::uint8_t op, const shopitem::ItemInstance& item) {
  if (item == shopitem::ItemInstance{}) return;
  const NativeEquipmentOperands operands = nativeEquipmentOperands(who.Skill, item);
  const std::uint8_t cls = operands.SourceEquipment.Class;
  const int sign = op == kPutOn ? 1 : -1;
  // A weapon comes off effects first; anything else goes on or comes off block first.
  const bool weapon_off = op == kTakeOff && cls == kWeapon;
  if (weapon_off) itemEffects(who, -1, item);
  if (cls != 0) {
    const NativeModifierEquipmentUpdate start = modifierUpdateOf(who.Basis);
    if (auto u = UpdateNativeModifierEquipment(op, start.Modifier, start.Known, operands)) {
      writeBack(who.Basis, *u);
    }
  }
  if (!weapon_off) itemEffects(who, sign, item);
}

bool sameRecordBesidesSpell(shopitem::SourceEquipment a, shopitem::SourceEquipment b) {
  a.Spell = {};
  b.Spell = {};
  return a == b;
}

}  // namespace

void NativeModifierEquipmentUpdate::store(std::size_t i, std::uint8_t v) {
  Modifier[i] = v;
  Known[i] = true;
}

void NativeModifierEquipmentUpdate::invalidate(std::size_t i) {
  Known[i] = false;
}

void NativeModifierEquipmentUpdate::byteDelta(std::size_t i, int s, std::uint8_t d, bool dk) {
  Known[i] = Known[i] && dk;
  if (Known[i]) Modifier[i] = addByte(Modifier[i], s, d);
}

void NativeModifierEquipmentUpdate::wordDelta(std::size_t i, int s, std::uint8_t d0,
                                              std::uint8_t d1, bool dk0, bool dk1) {
  const std::uint8_t lo = Modifier[i];
  const std::uint8_t hi = Modifier[i + 1];
  const bool k0 = Known[i];
  const bool k1 = Known[i + 1];
  Known[i] = k0 && dk0;
  if (Known[i]) Modifier[i] = addByte(lo, s, d0);
  bool carry_known = false;
  int carry = 0;
  if (k0 && dk0) {
    carry_known = true;
    carry = s > 0 ? (lo + d0 > 255 ? 1 : 0) : (lo < d0 ? 1 : 0);
  } else if (k0) {
    // An unknown delta cannot carry out of 0 going up, nor borrow out of 255 going down.
    carry_known = (s > 0 && lo == 0) || (s < 0 && lo == 255);
  } else if (dk0) {
    carry_known = d0 == 0;
  }
  Known[i + 1] = k1 && dk1 && carry_known;
  if (Known[i + 1]) Modifier[i + 1] = addByte(hi, s, d1 + carry);
}

void NativeModifierEquipmentUpdate::weaponToHit(int s, const NativeEquipmentOperands& op) {
  const auto& a = op.SourceEquipment.Attack;
  wordDelta(kToHit, s, a[0], a[1], op.KnownAttack[0], op.KnownAttack[1]);
}

void NativeModifierEquipmentUpdate::weapon(int s, const NativeEquipmentOperands& op) {
  const shopitem::SourceEquipment& eq = op.SourceEquipment;
  const auto& a = eq.Attack;
  const auto& ka = op.KnownAttack;
  const auto& d = eq.Defence;
  const auto& kd = op.KnownDefence;
  const bool on = s > 0;
  const auto invalidateAll = [this](std::initializer_list<std::size_t> at) {
    for (const std::size_t i : at) invalidate(i);
  };
  const auto clearElemental = [this] {
    for (std::size_t j = 0; j < 3; ++j) store(kElemental + j, 0);
  };
  if (!eq.Definition.Present || !op.KnownDefinition) {
    invalidateAll({kDamageBase, kDamageSpread, 37, 38, 39, kDefence, kDefence + 1});
    if (on) {
      invalidateAll({kToHit, kToHit + 1});
    } else {
      weaponToHit(s, op);
    }
    return;
  }
  const std::int32_t t = eq.Definition.AttackType;
  if (t >= 0 && t <= 5) {
    byteDelta(kDamageBase, s, a[14], ka[14]);
    byteDelta(kDamageSpread, s, a[15], ka[15]);
    wordDelta(kDefence, s, d[0], d[1], kd[0], kd[1]);
    if (on) {
      for (std::size_t j = 0; j < 3; ++j) {
        if (ka[19 + j]) {
          store(kElemental + j, a[19 + j]);
        } else {
          invalidate(kElemental + j);
        }
      }
    } else {
      clearElemental();
    }
    weaponToHit(s, op);
    return;
  }
  if (t == 11 || t == 12) {
    byteDelta(37, s, a[14], ka[14]);
    byteDelta(38, s, a[15], ka[15]);
    if (on) {
      store(39, static_cast<std::uint8_t>(t - 10));
      // A caster's staff aims with the wielder's skill, not its own to-hit.
      for (std::size_t j = 0; j < 2; ++j) {
        if (op.KnownSkill) {
          store(kToHit + j, static_cast<std::uint8_t>(op.Skill >> (8 * j)));
        } else {
          invalidate(kToHit + j);
        }
      }
    } else {
      store(39, 0);
      weaponToHit(s, op);
    }
    return;
  }
  if (on) {
    if (t < 10) {
      invalidateAll({kDamageBase, kDamageSpread, kDefence, kDefence + 1, 37, 38, 39});
    } else {
      invalidateAll({37, 38, 39});
    }
    invalidateAll({kToHit, kToHit + 1});
    return;
  }
  if (t < 10) {
    invalidateAll({kDamageBase, kDamageSpread, kDefence, kDefence + 1});
    clearElemental();
  }
  weaponToHit(s, op);
}

NativeModifierEquipmentUpdate modifierUpdateOf(const NativeActorBasis& basis) {
  NativeModifierEquipmentUpdate u;
  u.Modifier = basis.Modifier;
  for (std::size_t i = 0; i < kModifierBytes; ++i) {
    u.Known[i] = basis.ModifierPresent && (basis.ModifierKnown >> i & 1) != 0;
  }
  return u;
}

NativeEquipmentOperands nativeEquipmentOperands(std::int32_t skill,
                                                const shopitem::ItemInstance& item) {
  NativeEquipmentOperands op;
  op.SourceEquipment = item.SourceEquipment;
  const std::uint8_t cls = item.SourceEquipment.Class;
  op.KnownAttack.fill(cls == kWeapon);
  op.KnownDefence.fill(cls != 0);
  op.KnownDefinition = cls != 0 && item.SourceEquipment.Definition.Present;
  op.Skill = static_cast<std::uint16_t>(static_cast<std::uint32_t>(skill) & 0xFFFF);
  if (cls == 0) {
    const int b = item.Code >> 8 & 0x0F;
    if (b == 1) {
      op.SourceEquipment.Class = kWeapon;
    } else if (b == 2) {
      op.SourceEquipment.Class = kShield;
    } else if (b >= 3 && b <= 12) {
      op.SourceEquipment.Class = kArmour;
    }
  }
  return op;
}

Result<NativeModifierEquipmentUpdate> UpdateNativeModifierEquipment(
    std::uint8_t op, const std::array<std::uint8_t, kModifierBytes>& modifier,
    const std::array<bool, kModifierBytes>& known, const NativeEquipmentOperands& operands) {
  NativeModifierEquipmentUpdate u{modifier, known};
  if (op != kPutOn && op != kTakeOff) {
    return errs::fail("sim: invalid native modifier equipment operation");
  }
  const std::uint8_t cls = operands.SourceEquipment.Class;
  if (cls == 0 || cls > kShield) return errs::fail("sim: invalid native modifier equipment class");
  const int s = op == kPutOn ? 1 : -1;
  if (cls == kWeapon) {
    u.weapon(s, operands);
    return u;
  }
  const auto& d = operands.SourceEquipment.Defence;
  const auto& kd = operands.KnownDefence;
  for (std::size_t i = 0; i <= 14; i += 2) {
    u.wordDelta(kDefence + i, s, d[i], d[i + 1], kd[i], kd[i + 1]);
  }
  for (std::size_t i = 16; i <= 21; ++i) u.byteDelta(kDefence + i, s, d[i], kd[i]);
  return u;
}

void nativeItemEffects(Entity& e, int sign, const shopitem::ItemInstance& item) {
  if (e.ActorLoad.Source.Class != 0) return;
  Subject who{e.NativeBasis, e.Skill[0], e.Humanoid, e.NativeClass};
  itemEffects(who, sign, item);
}

NativeActorBasis UpdateNativeEquipmentBasis(std::uint8_t op, std::int32_t skill, bool humanoid,
                                            bool class_present, bool fighter,
                                            NativeActorBasis basis,
                                            const shopitem::ItemInstance& item) {
  if (op != kPutOn && op != kTakeOff) return basis;
  Subject who{basis, skill, humanoid, {class_present, fighter}};
  applyEquipmentBasis(who, op, item);
  return basis;
}

NativeActorBasis UpdateNativeEquipmentChangeBasis(std::int32_t skill, bool humanoid,
                                                  bool class_present, bool fighter,
                                                  NativeActorBasis basis,
                                                  const shopitem::ItemInstance& old_item,
                                                  const shopitem::ItemInstance& new_item) {
  Subject who{basis, skill, humanoid, {class_present, fighter}};
  const bool replaced = old_item.ObjectID == 0 || new_item.ObjectID != old_item.ObjectID ||
                        !sameRecordBesidesSpell(old_item.SourceEquipment, new_item.SourceEquipment);
  if (replaced) {
    applyEquipmentBasis(who, kTakeOff, old_item);
    applyEquipmentBasis(who, kPutOn, new_item);
  } else if (old_item.Effects != new_item.Effects) {
    itemEffects(who, -1, old_item);
    itemEffects(who, 1, new_item);
  }
  return basis;
}

namespace {

// The positions a wielded weapon governs.
constexpr std::array<std::size_t, 9> kWeaponArm = {
    kToHit, kToHit + 1, kDamageBase, kDamageSpread, 37, 38, 39, kDefence, kDefence + 1};

Subject subjectOf(Entity& e) {
  return Subject{e.NativeBasis, e.Skill[0], e.Humanoid, e.NativeClass};
}

}  // namespace

void applyNativeEquipmentBasis(World& w, std::size_t row, std::uint8_t op,
                               const shopitem::ItemInstance& item) {
  Entity& e = w.entities[row];
  if (Empty(item) || e.ActorLoad.Source.Class != 0) return;
  Subject who = subjectOf(e);
  if (item.SourceEquipment.Class == 0) {
    shopitem::ItemInstance constructed = item;
    constructed.SourceEquipment = itemConstructor(w, item.Code);
    applyEquipmentBasis(who, op, constructed);
    return;
  }
  applyEquipmentBasis(who, op, item);
}

void applyNativeEquipmentChange(World& w, std::size_t row, const shopitem::ItemInstance& old_item,
                                const shopitem::ItemInstance& new_item) {
  const bool modifier_present = w.entities[row].NativeBasis.ModifierPresent;
  const bool replaced = old_item.ObjectID == 0 || new_item.ObjectID != old_item.ObjectID ||
                        !sameRecordBesidesSpell(old_item.SourceEquipment, new_item.SourceEquipment);
  if (replaced) {
    applyNativeEquipmentBasis(w, row, kTakeOff, old_item);
    applyNativeEquipmentBasis(w, row, kPutOn, new_item);
  } else if (old_item.Effects != new_item.Effects) {
    nativeItemEffects(w.entities[row], -1, old_item);
    nativeItemEffects(w.entities[row], 1, new_item);
  }
  if (modifier_present) reformNativeWeaponArm(w, row);
}

void reformNativeWeaponArm(World& w, std::size_t row) {
  Entity& e = w.entities[row];
  if (e.ActorLoad.Source.Class != 0 || !e.NativeBasis.ModifierPresent) return;
  if (row >= w.equipment.size()) return;
  const auto none = [](const shopitem::ItemInstance&) { return shopitem::SourceEquipment{}; };
  e.NativeBasis = WornWeaponArm(w, e.ID, none).first;
}

std::pair<NativeActorBasis, bool> WornWeaponArm(const World& w, EntityID id,
                                                const SourceEquipmentConstructor& construct) {
  const std::int64_t at = indexOfEntity(w.entities, id);
  if (at < 0 || static_cast<std::size_t>(at) >= w.equipment.size()) return {};
  const auto row = static_cast<std::size_t>(at);
  WornSlots items = w.equipment[row];
  bool called = false;
  for (shopitem::ItemInstance& item : items) {
    if (Empty(item) || item.SourceEquipment.Class != 0) continue;
    item.SourceEquipment = itemConstructor(w, item.Code);
    if (item.SourceEquipment.Class == 0) {
      item.SourceEquipment = construct(item);
      called = true;
    }
  }
  const Entity& e = w.entities[row];
  return {formNativeWeaponArm(e.Skill[0], e.Humanoid, e.NativeClass.Present, e.NativeClass.Fighter,
                              e.NativeBasis, items),
          called};
}

NativeActorBasis formNativeWeaponArm(std::int32_t skill, bool humanoid, bool class_present,
                                     bool fighter, NativeActorBasis basis,
                                     std::span<const shopitem::ItemInstance, 12> items) {
  if (!basis.ModifierPresent) return basis;
  const auto known = [](const NativeActorBasis& b, std::size_t p) {
    return (b.ModifierKnown >> p & 1) != 0;
  };
  if (std::ranges::all_of(kWeaponArm, [&](std::size_t p) { return known(basis, p); })) {
    return basis;
  }
  NativeActorBasis scratch;
  scratch.ModifierPresent = true;
  scratch.ModifierKnown = ~std::uint64_t{0};
  Subject who{scratch, skill, humanoid, {class_present, fighter}};
  for (const shopitem::ItemInstance& item : items) applyEquipmentBasis(who, kPutOn, item);
  for (const std::size_t p : kWeaponArm) {
    if (known(basis, p) || !known(scratch, p)) continue;
    basis.Modifier[p] = scratch.Modifier[p];
    basis.ModifierKnown |= std::uint64_t{1} << p;
  }
  return basis;
}

}  // namespace vellmark::sim
