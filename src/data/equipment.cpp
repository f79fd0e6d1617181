#include "data/equipment.h"

#include "data/wear.h"
#include "exact/exact.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

bool validSlot(int slot) {
  return slot >= 1 && slot <= kEquipmentSlots;
}

}  // namespace

std::optional<ItemCode> Equipment::Code(int slot) const {
  if (!validSlot(slot)) return std::nullopt;
  return slots[static_cast<std::size_t>(slot - 1)];
}

bool Equipment::SetCode(int slot, ItemCode code) {
  if (!validSlot(slot)) return false;
  slots[static_cast<std::size_t>(slot - 1)] = code;
  return true;
}

std::optional<bool> Equipment::Occupied(int slot) const {
  if (!validSlot(slot)) return std::nullopt;
  return !slots[static_cast<std::size_t>(slot - 1)].Empty();
}

Combat BareHandCombat(std::int32_t skill_slot) {
  Combat c;
  c.AttackChargeTime = 8;
  c.AttackRelaxTime = 4;
  c.Reach = 1;
  c.SkillSlot = skill_slot;
  return c;
}

Combat FoldWeapon(const Weapon* weapon, std::int32_t bonus, Combat c) {
  if (weapon == nullptr) return c;
  const Weapon& w = *weapon;
  c.Reach = w.Range;
  if (w.ChargeTime != -1) c.AttackChargeTime = w.ChargeTime;
  if (w.RelaxTime != -1) c.AttackRelaxTime = w.RelaxTime;
  c.SpellName = w.SpellName;
  c.SpellPower = w.SpellPower;
  c.SkillSlot = (w.AttackType >= 1 && w.AttackType <= 5) ? w.AttackType : 0;
  if (w.Melee()) {
    CombatValues& v = c.Values;
    v.DamageBase = exact::addWrap32(v.DamageBase, w.DamageBase);
    v.DamageSpread = exact::addWrap32(v.DamageSpread, w.DamageSpread);
    v.ToHit = exact::addWrap32(v.ToHit, w.ToHit);
    v.Defence = exact::addWrap32(v.Defence, w.Defence);
    return c;
  }
  c.Values.ToHit = exact::addWrap32(c.Values.ToHit, bonus);
  if (w.AttackType == 11 || w.AttackType == 12) {
    c.SecondaryDamage.Base = exact::wrapUint8(c.SecondaryDamage.Base + w.DamageBase);
    c.SecondaryDamage.Spread = exact::wrapUint8(c.SecondaryDamage.Spread + w.DamageSpread);
    c.SecondaryDamage.Selector = w.AttackType == 11 ? 0 : 1;
  }
  return c;
}

void foldPiece(const ScaleTable* shapes, const ScaleTable* materials, const Collection* shields,
               const Collection* armors, ItemCode code, EquipMod& mod) {
  std::int32_t defence = 0;
  std::int32_t absorption = 0;
  if (code.B() == 2) {
    if (shields == nullptr) return;
    auto shield = ShieldFromCode(code, shapes, materials, shields);
    if (!shield) return;
    defence = shield->Defence;
    absorption = shield->Absorption;
  } else {
    if (armors == nullptr) return;
    auto armor = ArmorFromCode(code, shapes, materials, armors);
    if (!armor) return;
    defence = armor->Defence;
    absorption = armor->Absorption;
  }
  mod.Combat.Defence = exact::addWrap32(mod.Combat.Defence, defence);
  mod.Combat.Absorption = exact::addWrap32(mod.Combat.Absorption, absorption);
}

EquipMod FoldWear(const ScaleTable* shapes, const ScaleTable* materials, const Collection* shields,
                  const Collection* armors, const Equipment& equipment) {
  EquipMod mod;
  for (ItemCode code : equipment.slots) foldPiece(shapes, materials, shields, armors, code, mod);
  return mod;
}

Result<std::optional<std::int32_t>> ItemCodeWeight(ItemCode code, const ScaleTable* shapes,
                                                   const ScaleTable* materials,
                                                   const Collection* armors,
                                                   const Collection* shields,
                                                   const Collection* weapons) {
  if (shapes == nullptr || materials == nullptr) return std::nullopt;
  auto weightFailure = [&code](const Error& cause) {
    return errs::fail(gofmt::errorf("data: weight of item code 0x%04x: %w", code.value, cause));
  };
  const int b = code.B();
  if (b == 1) {
    if (weapons == nullptr) return std::nullopt;
    auto w = WeaponFromCode(code, shapes, materials, weapons);
    if (!w) return weightFailure(w.error());
    return w->Weight;
  }
  if (b == 2) {
    if (shields == nullptr) return std::nullopt;
    auto s = ShieldFromCode(code, shapes, materials, shields);
    if (!s) return weightFailure(s.error());
    return s->Weight;
  }
  if (b >= 3 && b <= 12) {
    if (armors == nullptr) return std::nullopt;
    auto a = ArmorFromCode(code, shapes, materials, armors);
    if (!a) return weightFailure(a.error());
    return a->Weight;
  }
  return std::nullopt;
}

}  // namespace vellmark::data
