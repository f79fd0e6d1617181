#include "mapload/partyactors.h"

#include "data/table.h"
#include "exact/exact.h"
#include "mapload/herobands.h"
#include "mapload/itemeffects.h"
#include "mapload/iteminstance.h"
#include "mapload/memberitems.h"
#include "mapload/nativebasis.h"
#include "mapload/partystock.h"
#include "mapload/siege.h"
#include "mapload/sourceitems.h"
#include "mapload/spawn.h"
#include "mapload/spellbooks.h"
#include "sim/actors.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kWeaponSpellEffect = 41;
constexpr std::int32_t kHealthPeriod = 100, kManaPeriod = 50;
constexpr std::uint32_t kBaseBytesKnown = 0x3FFFFF;
constexpr std::uint32_t kFirstResistanceKnown = 1u << 16;
constexpr std::size_t kBaseSkillBytes = 4;  // skills 1 to 5 as 16-bit words

const shopitem::ItemEffect* weaponSpellEffect(const ItemInstance& item) {
  for (const shopitem::ItemEffect& e : item.Effects) {
    if (e.Kind == kWeaponSpellEffect) return &e;
  }
  return nullptr;
}

bool gainsExperience(std::int32_t type) {
  return type >= 33 && type <= 63;
}

sim::ActorPlacement placementOf(const PartyMember& member, sim::EntityID id, Cell cell) {
  sim::ActorPlacement p;
  p.ID = id;
  p.X = cell.X;
  p.Y = cell.Y;
  p.Owner = 1;
  p.MapUnitID = member.Saved ? member.Saved->MapUnitID : 0;
  return p;
}

// The carried history's basis and class replace whatever the unit was built with.
void takeHistory(const PartyMember& member, sim::ActorDefinition& def) {
  if (!member.Carry || !member.Carry->NativeHistory) return;
  const NativeCarryHistory& history = *member.Carry->NativeHistory;
  def.NativeBasis = history.Basis;
  def.NativeClass = {history.Class.Present, history.Class.Fighter};
}

void takeKind(MemberKind kind_of, const data::Table* table, const PartyMember& member,
              const SpawnBlock& block, sim::ActorDefinition& def) {
  const ActorKind kind = kind_of(table, member, block);
  def.KindWord = kind.KindWord;
  def.MainSkill = kind.MainSkill;
}

sim::Entity created(const PartyMember& member, const sim::ActorDefinition& def,
                    sim::ActorPlacement placement) {
  sim::Entity e = sim::NewActor(def, placement);
  if (member.Kept) e.ActionClock = {true, member.Kept->Deadline};
  return e;
}

Result<PartyActor> unitMemberActor(const data::Table* table, const PartyMember& member,
                                   sim::EntityID id, Cell cell, MemberKind kind_of) {
  auto siege = siegeDefinition(table, member);
  if (!siege) return std::unexpected(siege.error());
  sim::ActorDefinition def = siege->Definition;
  takeHistory(member, def);
  takeKind(kind_of, table, member, siege->Block, def);
  PartyActor out{created(member, def, placementOf(member, id, cell)), std::nullopt};
  const SpawnBlock& block = siege->Block;
  if (!noWornItems(block.Worn) || !block.Carried.empty()) {
    sim::Stock stock;
    stock.ID = id;
    stock.ItemInstances = block.Carried;
    stock.EquippedItems = block.Worn;
    out.Stock = std::move(stock);
  }
  return out;
}

// The template basis of a member without a carried history: the base and first resistance
// bytes known, its school skills in the base block, and its worn items put on.
sim::NativeActorBasis memberBasis(const PartyMember& member, WornList* worn,
                                  const data::Table* table) {
  sim::NativeActorBasis basis;
  basis.BasePresent = true;
  basis.BaseKnown = kBaseBytesKnown;
  basis.DefencePresent = true;
  basis.DefenceKnown = kFirstResistanceKnown;
  for (std::size_t s = 1; s <= 5; ++s) {
    const auto word = static_cast<std::uint16_t>(member.Hero.Skill[s]);
    const std::size_t at = kBaseSkillBytes + 2 * (s - 1);
    basis.Base[at] = static_cast<std::uint8_t>(word & 0xFF);
    basis.Base[at + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  return nativeInitialModifier(worn, table, member.Hero.Skill[0], true, member.Profile.Fighter,
                               basis);
}

struct WeaponSpellChoice {
  std::uint16_t Spell = 0;
  std::int32_t Level = 0;
  sim::WeaponSpellSource Source = 0;
};

WeaponSpellChoice weaponSpellOf(const data::Table* table, const ItemInstance& weapon,
                                const data::Derived& d) {
  if (const shopitem::ItemEffect* e = weaponSpellEffect(weapon)) {
    return {static_cast<std::uint16_t>(e->Operand & 0xFFFF),
            static_cast<std::int16_t>(e->Operand >> 16), 1};
  }
  WeaponSpellChoice out;
  out.Spell = static_cast<std::uint16_t>(SpellIDByToken(table, d.Combat.SpellName).value_or(0));
  out.Level = d.Combat.SpellPower;
  out.Source = out.Spell != 0 || out.Level != 0 ? 2 : 0;
  return out;
}

Result<PartyActor> humanMemberActor(const data::Table* table, const PartyMember& member,
                                    sim::EntityID id, Cell cell, const PartyMember& leader,
                                    MemberKind kind_of) {
  const bool build_spells = !member.Carry || (table != nullptr && table->CarriedWornSpellBuild);
  WornList worn = MemberItemEquipment(table, member);
  if (build_spells) {
    const std::vector<sim::SpellRule> rules = SpellRules(table);
    for (ItemInstance& item : worn) {
      if (weaponSpellEffect(item) != nullptr) item = SourceEquippedItem(table, item, rules);
    }
  }
  std::vector<ItemInstance> carried = MemberCarriedItems(table, member);
  NormalizeShieldLoadout(&worn, &carried, table);
  const bool history = member.Carry && member.Carry->NativeHistory;
  sim::NativeActorBasis basis =
      history ? sim::NativeActorBasis{} : memberBasis(member, &worn, table);

  auto spawned = PartySpawnWithTable(table, member);
  if (!spawned) return std::unexpected(spawned.error());
  const data::Derived& d = spawned->Derived;

  sim::ActorDefinition def;
  def.Humanoid = true;
  def.TokenSize = 1;
  def.NativeClass.Present = true;
  def.NativeTraining.Present = true;
  if (member.Saved) {
    const Saved& s = *member.Saved;
    def.HP = s.HP;
    def.MaxHP = s.MaxHP;
    def.Mana = s.Mana;
    def.MaxMana = s.MaxMana;
    def.HealthRegenPeriod = s.HealthRegenPeriod;
    def.ManaRegenPeriod = s.ManaRegenPeriod;
  } else {
    def.HP = def.MaxHP = spawned->Health;
    def.Mana = def.MaxMana = spawned->Mana;
    def.HealthRegenPeriod = kHealthPeriod;
    def.ManaRegenPeriod = kManaPeriod;
  }
  // A book in use keeps only the member's own spells.
  const std::uint32_t worn_spells =
      member.SpellbookRestored || member.Book.State != 0 ? 0 : EquippedPoolEffects(worn).Spells;
  const WeaponSpellChoice spell = weaponSpellOf(table, worn[0], d);
  const data::Derived plain = member.Hero.Recompute(data::Profile{}, data::Loadout{});
  const std::int32_t type = member.ServerTypeID();
  auto dying = partyDyingTime(type, table, member, leader);
  if (!dying) return std::unexpected(dying.error());
  basis.BodyPresent = true;
  basis.BodyKnown = true;
  basis.Body = static_cast<std::uint16_t>(d.Stats.Body);

  def.Class = member.Class;
  def.TypeID = type;
  def.HealthRegeneration = d.HealthRegeneration;
  def.ManaRegeneration = d.ManaRegeneration;
  def.Speed = d.Speed;
  def.SpeedModifier = d.SpeedModifier;
  def.RotationSpeed = d.RotationSpeed;
  def.Capacity = d.Capacity;
  def.ScanRange = static_cast<std::uint8_t>(d.Sight);
  def.Reach = static_cast<std::uint8_t>(d.Combat.Reach);
  def.DyingTime = *dying;
  def.Combat = d.Combat.Values;
  def.SecondBase = d.Combat.SecondBase;
  def.SecondSpread = d.Combat.SecondSpread;
  def.AlwaysHits = d.Combat.AlwaysHits;
  def.SecondaryDamage = {d.SecondaryDamage.Base, d.SecondaryDamage.Spread,
                         d.SecondaryDamage.Selector};
  def.AttackCharge = d.Combat.AttackChargeTime;
  def.AttackRelax = d.Combat.AttackRelaxTime;
  def.Protection = d.Protections.Protection;
  for (std::size_t i = 0; i < def.Resistance.size(); ++i) {
    def.Resistance[i] = static_cast<std::uint8_t>(d.Protections.Resistance[i]);
  }
  def.WeaponSpell = spell.Spell;
  def.WeaponSpellLevel = spell.Level;
  def.WeaponSpellSource = spell.Source;
  def.KnownSpells = worn_spells | member.KnownSpells;
  def.Book = member.Book;
  def.Reaction = d.Stats.Reaction;
  def.Spirit = d.Stats.Spirit;
  def.Mind = plain.Stats.Mind;
  def.XPSlot = static_cast<std::uint8_t>(d.Combat.SkillSlot);
  def.GainsXP = gainsExperience(type);
  def.Skill = d.Skill;
  def.SkillXP = member.Carry ? member.Carry->SkillXP : plain.SkillXP;
  def.SuppressCorpseLoot = member.SuppressCorpseLoot;
  def.NativeBasis = basis;
  def.NativeClass.Fighter = member.Profile.Fighter;
  def.NativeTraining.Levels = member.Hero.Skill;
  takeHistory(member, def);
  takeKind(kind_of, table, member, SpawnBlock{}, def);

  sim::ActorPlacement placement = placementOf(member, id, cell);
  placement.ClientClassFixed = member.Hired();
  PartyActor out{created(member, def, placement), std::nullopt};
  const bool live = member.Carry && member.Carry->LiveLoad;
  if (!carried.empty() || !noWornItems(worn) || live) {
    sim::Stock stock;
    stock.ID = id;
    if (member.Carry) {
      stock.OrderedStacks = member.Carry->OrderedStacks;
      stock.LoadState = member.Carry->LiveLoad;
    }
    stock.ItemInstances = std::move(carried);
    stock.EquippedItems = worn;
    out.Stock = std::move(stock);
  }
  return out;
}

}  // namespace

Result<PartyActor> partyMemberActor(const data::Table* table, const PartyMember& member,
                                    sim::EntityID id, Cell cell, const PartyMember& leader,
                                    MemberKind kind_of) {
  if (member.UnitMember()) return unitMemberActor(table, member, id, cell, kind_of);
  return humanMemberActor(table, member, id, cell, leader, kind_of);
}

}  // namespace vellmark::mapload
