#include "sim/actors.h"

namespace vellmark::sim {

Entity NewActor(const ActorDefinition& d, const ActorPlacement& p) {
  Entity e;
  e.ID = p.ID;
  e.X = p.X;
  e.Y = p.Y;
  e.Facing = p.Facing;
  e.DesiredFacing = p.Facing;
  e.Owner = p.Owner;
  e.Group = p.Group;
  e.MapUnitID = p.MapUnitID;
  e.ClientClassFixed = p.ClientClassFixed;
  e.SuppressRewards = p.SuppressRewards;
  e.Purse = p.Purse;

  e.Class = d.Class;
  e.TypeID = d.TypeID;
  e.Humanoid = d.Humanoid;
  e.Domain = d.Domain;
  e.HP = d.HP;
  e.MaxHP = d.MaxHP;
  e.Mana = d.Mana;
  e.MaxMana = d.MaxMana;
  e.HealthRegenPeriod = d.HealthRegenPeriod;
  e.ManaRegenPeriod = d.ManaRegenPeriod;
  e.HealthRegeneration = d.HealthRegeneration;
  e.ManaRegeneration = d.ManaRegeneration;
  e.Speed = d.Speed;
  e.SpeedModifier = d.SpeedModifier;
  e.RotationSpeed = d.RotationSpeed;
  e.Capacity = d.Capacity;
  e.ScanRange = d.ScanRange;
  e.SeeInvisible = d.SeeInvisible;
  e.Reach = d.Reach;
  e.TokenSize = d.TokenSize;
  e.DyingTime = d.DyingTime;
  e.Withdraw = d.Withdraw;
  e.Wimpy = d.Wimpy;
  e.ToHit = d.Combat.ToHit;
  e.Defence = d.Combat.Defence;
  e.Absorption = d.Combat.Absorption;
  e.DamageBase = d.Combat.DamageBase;
  e.DamageSpread = d.Combat.DamageSpread;
  e.SecondBase = d.SecondBase;
  e.SecondSpread = d.SecondSpread;
  e.SecondaryDamage = d.SecondaryDamage;
  e.AlwaysHits = d.AlwaysHits;
  e.AttackCharge = d.AttackCharge;
  e.AttackRelax = d.AttackRelax;
  e.Protection = d.Protection;
  e.Resistance = d.Resistance;
  e.WeaponSpell = d.WeaponSpell;
  e.WeaponSpellLevel = d.WeaponSpellLevel;
  e.WeaponSpellSource = d.WeaponSpellSource;
  e.KnownSpells = d.KnownSpells;
  e.Book = d.Book;
  e.CreatureSpells = d.CreatureSpells;
  e.AutoSpell = d.AutoSpell;
  e.XPValue = d.XPValue;
  e.Reaction = d.Reaction;
  e.Mind = d.Mind;
  e.Spirit = d.Spirit;
  e.XPSlot = d.XPSlot;
  e.GainsXP = d.GainsXP;
  e.GoldChance = d.GoldChance;
  e.TreasureMin = d.TreasureMin;
  e.TreasureMax = d.TreasureMax;
  e.DeathItem = d.DeathItem;
  e.Skill = d.Skill;
  e.SkillXP = d.SkillXP;
  e.SuppressCorpseLoot = d.SuppressCorpseLoot;
  e.NativeBasis = d.NativeBasis;
  e.NativeClass = d.NativeClass;
  e.NativeTraining = d.NativeTraining;
  e.KindWord = d.KindWord;
  e.MainSkill = d.MainSkill;
  return e;
}

namespace {

// Sums item and effect values, refusing as soon as the bound would be passed.
struct HoldingTally {
  std::uint64_t total = 0;
  bool within = true;

  void add(std::uint64_t n) {
    if (!within) return;
    if (n > kHoldingBound - total) {
      within = false;
      return;
    }
    total += n;
  }
  void item(const ItemInstance& it) { add(std::uint64_t{it.Effects.size()} + 1); }
  void stack(const ItemStack& s) {
    if (s.Count == 0) return;
    const std::uint64_t each = std::uint64_t{s.Item.Effects.size()} + 1;
    if (each > kHoldingBound) {
      within = false;
      return;
    }
    // Both factors are now below 2^32, so the product fits in 64 bits.
    add(std::uint64_t{s.Count} * each);
  }
  void worn(const WornSlots& slots) {
    for (const ItemInstance& it : slots) item(it);
  }
};

}  // namespace

bool cheatHoldingCapacity(const World& w, std::span<const ItemStack> extra,
                          const WornSlots* extra_worn, bool count_sacks) {
  HoldingTally tally;
  for (std::size_t i = 0; i < w.entities.size() && tally.within; ++i) {
    if (!Alive(w.entities[i])) continue;
    if (i < w.carried.size()) {
      for (const ItemStack& s : w.carried[i]) tally.stack(s);
    }
    // A unit always has twelve slots, empty or not.
    tally.worn(i < w.equipment.size() ? w.equipment[i] : WornSlots{});
  }
  for (const ItemStack& s : extra) tally.stack(s);
  if (extra_worn != nullptr) tally.worn(*extra_worn);
  if (count_sacks) {
    for (const Sack& sack : w.sacks) {
      for (const ItemInstance& it : sack.ItemInstances) tally.item(it);
    }
  }
  return tally.within;
}

std::int32_t ExperienceValue(const Entity& e) {
  if (e.Humanoid || e.ActorLoad.Source.Class == 2) {
    std::int64_t sum = 0;
    for (std::size_t slot = 1; slot < e.SkillXP.size(); ++slot) sum += e.SkillXP[slot];
    return static_cast<std::int32_t>(sum / 100);
  }
  return e.XPValue;
}

}  // namespace vellmark::sim
