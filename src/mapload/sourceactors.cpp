#include "mapload/sourceactors.h"

#include <string>
#include <vector>

#include "data/defsearch.h"
#include "data/table.h"
#include "errs/errs.h"
#include "gofmt/gofmt.h"
#include "mapload/placed.h"
#include "mapload/unitrows.h"
#include "sim/actors.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kUnitActor = 1, kHumanActor = 2;

Result<data::UnitDef> unitDefAt(const data::Collection* units, int row) {
  return data::NewUnitDef(units->EntryName(row), units->EntryParams(row));
}

bool gainsExperience(std::uint16_t type) {
  return type >= 33 && type <= 63;
}

}  // namespace

Result<data::HumanDef> sourceHumanDef(const data::Table* table, int row) {
  const std::vector<std::int32_t> params = table->Humans->EntryParams(row);
  if (params.empty()) return data::HumanDefaults();
  return data::NewHumanDef(table->Humans->EntryName(row), params);
}

SeededActor SourceActorSeed(const data::Table* table, const sim::SourceBinding& binding) {
  const int row = binding.DefinitionRow();
  const std::uint8_t cls = binding.ActorClass();
  sim::ActorDefinition def;
  def.Class = binding.TypeID & 0xFF;
  def.TypeID = binding.TypeID;
  def.Humanoid = cls == kHumanActor;
  auto seeded = [&](std::optional<Error> fault) {
    return SeededActor{sim::NewActor(def, {}), std::move(fault)};
  };
  if (cls == kUnitActor) {
    const data::Collection* units = table != nullptr ? table->Units : nullptr;
    if (units == nullptr || row >= units->Len()) {
      return seeded(gofmt::errorf("source Unit row %d unavailable", row));
    }
    Result<data::UnitDef> unit = unitDefAt(units, row);
    if (!unit && row == 0) {
      int other = data::FindUnit(units, binding.TypeID & 0xFF, binding.Face);
      if (other == 0) other = unplacedUnitRow(units, binding.TypeID).Row;
      if (other != 0) unit = unitDefAt(units, other);
    }
    if (!unit) return seeded(unit.error());
    def.RotationSpeed = unit->RotationSpeed;
    def.DyingTime = unit->DyingTime;
    def.Withdraw = unit->Withdraw;
    def.Wimpy = unit->Wimpy;
    def.SeeInvisible = static_cast<std::uint8_t>(unit->SeeInvisible);
    def.XPValue = unit->XPValue;
    def.GoldChance = unit->GoldChance;
    def.TreasureMin = unit->TreasureMin;
    def.TreasureMax = unit->TreasureMax;
    def.AlwaysHits = unit->Combat.AlwaysHits;
    // The table carries no death-item draw, so no death item is rolled.
    return seeded(std::nullopt);
  }
  const data::Collection* humans = table != nullptr ? table->Humans : nullptr;
  if (cls != kHumanActor || humans == nullptr || row >= humans->Len()) {
    return seeded(
        gofmt::errorf("source actor class %d Human row %d unavailable", binding.Class, row));
  }
  auto human = sourceHumanDef(table, row);
  if (!human) return seeded(human.error());
  def.RotationSpeed = human->RotationSpeed;
  def.DyingTime = human->DyingTime;
  def.GainsXP = gainsExperience(binding.TypeID);
  def.SuppressCorpseLoot = humans->EntryName(row).find("NPC") != std::string::npos;
  return seeded(std::nullopt);
}

data::HumanState SourceHumanState(std::int32_t weight, const sim::SourceActor& source) {
  data::HumanState s;
  const auto& v = source.Stats;
  s.Stats = {v[sim::kSourceBody], v[sim::kSourceReaction], v[sim::kSourceMind],
             v[sim::kSourceSpirit]};
  s.Speed = v[sim::kSourceSpeed];
  s.Weight = v[sim::kSourceWeight];
  s.Load = v[sim::kSourceLoad];
  s.Capacity = v[sim::kSourceCapacity];
  s.Health = v[sim::kSourceHealth];
  s.HealthMax = v[sim::kSourceHealthMax];
  s.HealthPeriod = v[sim::kSourceHealthPeriod];
  s.Mana = v[sim::kSourceMana];
  s.ManaMax = v[sim::kSourceManaMax];
  s.ManaPeriod = v[sim::kSourceManaPeriod];
  s.Attack = source.Attack;
  s.Base = source.Base;
  s.Defence = source.Defence;
  s.Modifier = source.Modifier;
  s.SkillXP = source.SkillXP;
  s.Experience = source.Experience;
  s.ManaFloor = source.ManaFloor;
  s.Sight = source.Sight;
  s.TypeID = source.TypeID;
  s.MoverSpeed = source.MoverSpeed;
  s.Fighter = source.Fighter;
  s.HasSpellbook = source.HasSpellbook;
  s.HasOwner = source.HasOwner;
  s.ManaReservePercent = source.ManaReservePercent;
  s.InventoryWeight = weight;
  return s;
}

sim::SourceActor HumanSourceActor(std::uint8_t cls, const data::HumanState& s) {
  sim::SourceActor r;
  r.Class = cls;
  r.Stats = {s.Stats.Body,   s.Stats.Reaction, s.Stats.Mind, s.Stats.Spirit, s.Speed,
             s.Weight,       s.Load,           s.Capacity,   s.Health,       s.HealthMax,
             s.HealthPeriod, s.Mana,           s.ManaMax,    s.ManaPeriod};
  r.Attack = s.Attack;
  r.Base = s.Base;
  r.Defence = s.Defence;
  r.Modifier = s.Modifier;
  r.SkillXP = s.SkillXP;
  r.Experience = s.Experience;
  r.ManaFloor = s.ManaFloor;
  r.Sight = s.Sight;
  r.TypeID = s.TypeID;
  r.MoverSpeed = s.MoverSpeed;
  r.Fighter = s.Fighter;
  r.HasSpellbook = s.HasSpellbook;
  r.HasOwner = s.HasOwner;
  r.ManaReservePercent = s.ManaReservePercent;
  return r;
}

sim::SourceActor humanSourceWithRuntime(const data::HumanState& s, const sim::SourceActor& prev) {
  sim::SourceActor r = HumanSourceActor(prev.Class, s);
  r.Reach = prev.Reach;
  r.AttackCharge = prev.AttackCharge;
  r.AttackRelax = prev.AttackRelax;
  r.EquipmentRuntimePresent = prev.EquipmentRuntimePresent;
  return r;
}

data::HumanAttack sourceAttack(std::span<const std::uint8_t, 24> b) {
  auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
  data::HumanAttack a;
  a.ToHit = word(0);
  for (std::size_t i = 0; i < 6; ++i) a.Skill[i] = word(2 + 2 * i);
  a.DamageBase = b[14];
  a.DamageSpread = b[15];
  a.Active = b[16];
  a.SecondBase = b[17];
  a.SecondSpread = b[18];
  a.ElementalBase = b[19];
  a.ElementalSpread = b[20];
  a.ElementalKind = b[21];
  a.Tail = {b[22], b[23]};
  return a;
}

Result<sim::SourceActor> deriveSourceActor(const sim::SourceActor& source, std::int32_t weight,
                                           const rules::Rules& rules) {
  const data::HumanState state = SourceHumanState(weight, source).WithRules(rules);
  auto derived = state.Derive();
  if (!derived) return std::unexpected(derived.error());
  const std::int32_t cap = rules.SkillCap();
  data::HumanAttack& a = derived->Attack;
  for (std::size_t i = 1; i <= 5; ++i) {
    const std::int32_t skill = a.Skill[i];
    if (skill <= cap) continue;
    if (i == a.Active) {
      a.ToHit = static_cast<std::uint16_t>(a.ToHit - 3 * (skill - cap));
      a.DamageBase = static_cast<std::uint8_t>(a.DamageBase - (skill / 5 - cap / 5));
    }
    a.Skill[i] = static_cast<std::uint16_t>(cap);
  }
  return humanSourceWithRuntime(*derived, source);
}

Result<PartyMember> SourceActorPerson(std::string_view name, const data::Table* table,
                                      const sim::Entity& e) {
  const sim::SourceBinding& b = e.SourceBinding;
  const int row = b.DefinitionRow();
  if (b.ActorClass() != kHumanActor || table == nullptr || table->Humans == nullptr ||
      row >= table->Humans->Len()) {
    return errs::fail(gofmt::errorf("source person row %d unavailable", row));
  }
  auto def = sourceHumanDef(table, row);
  if (!def) return std::unexpected(def.error());
  const std::uint16_t type = b.TypeID;
  bool mage = type == 23 || type == 24;
  bool female = def->Sex == 1;
  std::int64_t face = b.Face;
  if (type < 26) {
    female = (b.Face & 0x80) != 0;
    face = b.Face & 0x7F;
  } else if (type >= 32 && type <= 63) {
    const auto k = static_cast<std::uint8_t>(type - 33);
    female = (k & 1) != 0;
    mage = (k & 2) != 0;
  }
  const std::string folder = mage ? (female ? "fmage" : "mmage") : figureFolder(0, female);
  const data::HumanState state = SourceHumanState(e.ActorLoad.Accumulator, sim::SourceNow(e));
  PartyMember m;
  m.ID = gofmt::sprintf("join:%d", e.ID);
  m.Name = name;
  m.PlayerCharacter = e.TypeID >= 33 && e.TypeID <= 63;
  m.SuppressCorpseLoot = e.SuppressCorpseLoot;
  m.Class = e.Class;
  m.Mage = mageFolder(folder);
  m.Profile = {.Fighter = def->ManaMax == 0,
               .HealthColumn = def->HealthMax != 0,
               .ManaColumn = def->ManaMax != 0,
               .Rider = def->TypeID == 19 || def->TypeID == 21};
  m.FigureDir = folder;
  m.FigureFace = face;
  m.Hero = state.Hero();
  return m;
}

Result<sim::Domain> SourceActorDomain(std::uint8_t domain) {
  if (domain < 1 || domain > 3) {
    return errs::fail(gofmt::errorf("unsupported saved actor movement domain %d", domain));
  }
  return static_cast<sim::Domain>(domain - 1);
}

}  // namespace vellmark::mapload
