#include "mapload/actorbasis.h"

#include <array>

#include "data/defsearch.h"
#include "data/herobase.h"
#include "data/table.h"
#include "data/units.h"
#include "exact/exact.h"
#include "formats/zmp/map.h"
#include "gofmt/gofmt.h"
#include "mapload/identity.h"
#include "mapload/party.h"
#include "mapload/placed.h"
#include "mapload/sourceactors.h"
#include "mapload/unitrows.h"
#include "sim/spellbook.h"

namespace vellmark::mapload {

using gofmt::errorf;

namespace {

constexpr std::uint8_t kCreatureBinding = 4, kHumanBinding = 5;
constexpr std::uint8_t kCreatureRecord = 1, kHumanRecord = 2;
constexpr std::uint32_t kCreatureManaReserve = 95;
constexpr int kMaxRow = 65535;
// Where the modifier block sits in the game-form actor record.
constexpr std::size_t kModifierAt = 99;

std::uint16_t low16(std::int64_t v) {
  return static_cast<std::uint16_t>(v);
}
std::uint8_t low8(std::int64_t v) {
  return static_cast<std::uint8_t>(v);
}

// What the definition row gives the actor before its values are built.
struct Chosen {
  int Row = 0;
  std::string Name;
  std::uint16_t Body = 0;
  std::uint8_t Face = 0;
};

Result<Chosen> chooseOnMap(const zmp::Unit& unit, const data::Table& t, const sim::Entity& e,
                           Chosen c) {
  c.Row = Resolve(&t, unit).Index;
  if (c.Row < 0 || c.Row > kMaxRow) {
    return errs::fail(errorf("actor %d definition is unavailable", e.ID));
  }
  const data::Collection* rows = e.Humanoid ? t.Humans : t.Units;
  const bool in_rows = rows != nullptr && c.Row < rows->Len();
  if (e.Humanoid) {
    if (c.Name.empty() && in_rows) c.Name = rows->EntryName(c.Row);
    return c;
  }
  if (!in_rows) return errs::fail(errorf("actor %d definition is unavailable", e.ID));
  VM_TRY(const data::UnitDef def,
         data::NewUnitDef(rows->EntryName(c.Row), rows->EntryParams(c.Row)));
  c.Face = KeysOf(&t).placedCreatureFace(unit, def);
  c.Name = rows->EntryName(c.Row);
  c.Body = low16(def.Stats.Body);
  return c;
}

Result<Chosen> chooseHumanOffMap(const data::Table& t, int preferred_row, const sim::Entity& e,
                                 const PartyMember& m, Chosen c) {
  if (m.StartingHero) {
    const auto base =
        data::ChargenBase(t.Humans, mageFolder(m.FigureDir), femaleFolder(m.FigureDir));
    if (base && base->Row >= 1 && base->Row <= kMaxRow) c.Row = base->Row;
  }
  if (c.Row == 0 && preferred_row > 0) c.Row = preferred_row;
  if (c.Row == 0) {
    c.Row = data::FindHumanByType(t.Humans, e.TypeID);
    if (m.Class > 0) {
      if (const int by_class = data::FindHumanByType(t.Humans, m.Class); by_class != 0) {
        c.Row = by_class;
      }
    }
  }
  if (c.Row > kMaxRow) return errs::fail(errorf("party actor %d definition is unavailable", e.ID));
  return c;
}

Chosen chooseCreatureOffMap(const data::Table& t, const sim::Entity& e, const PartyMember& m,
                            Chosen c) {
  const Membership tie = m.Membership();
  if (tie.Units && tie.Is(MembershipHire)) {
    c.Row = m.DefinitionRow;
    return c;
  }
  if (!m.ID.empty()) return c;
  const UnitRowDef found = unplacedUnitRow(t.Units, e.TypeID);
  if (found.Ok && found.Row <= 255) {
    c.Row = found.Row;
    c.Name = t.Units->EntryName(found.Row);
    c.Body = low16(found.Def.Stats.Body);
    c.Face = low8(found.Def.Face);
  }
  return c;
}

std::uint32_t displayBacking(const PartyMember& m, bool human) {
  const Membership tie = m.Membership();
  if (tie.Is(MembershipHire)) return static_cast<std::uint32_t>(tie.Identity);
  if (human && tie.Is(MembershipMercenary)) return low8(m.MercenaryType);
  return 0;
}

std::uint8_t classFlags(const data::HumanState& s, const sim::Entity& e) {
  std::uint8_t flags = 0;
  if (!s.Fighter) flags |= 0x06;
  if (s.HasSpellbook) flags |= 0x02;
  if (!e.Humanoid && (e.TypeID == 71 || e.TypeID == 72)) flags |= 0x06;
  if (e.AlwaysHits) flags |= 0x10;
  return flags;
}

}  // namespace

data::HumanModifier modifierOfBytes(std::span<const std::uint8_t, 64> bytes) {
  std::array<std::uint8_t, sim::kSourceActorBytes> record{};
  std::copy(bytes.begin(), bytes.end(), record.begin() + kModifierAt);
  return sim::getSourceActor(record).Modifier;
}

data::HumanState actorHumanState(const sim::Entity& e, std::uint16_t body) {
  data::HumanState s;
  s.Stats = {body, low16(e.Reaction), low16(e.Mind), low16(e.Spirit)};
  s.Speed = low16(e.Speed);
  s.Capacity = low16(e.Capacity);
  s.Health = low16(e.HP);
  s.HealthMax = low16(e.MaxHP);
  s.HealthPeriod = low16(e.HealthRegenPeriod);
  s.Mana = low16(e.Mana);
  s.ManaMax = low16(e.MaxMana);
  s.ManaPeriod = low16(e.ManaRegenPeriod);
  s.Sight = low16(std::int64_t{e.ScanRange} << 8);
  std::uint32_t experience = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    s.SkillXP[i] = static_cast<std::uint32_t>(e.SkillXP[i]);
    experience += s.SkillXP[i];
  }
  s.Experience = experience;
  s.MoverSpeed = low8(e.RotationSpeed);
  s.HasSpellbook = sim::WirePresent(e.Book, e.KnownSpells);
  s.TypeID = low16(e.TypeID);
  s.HasOwner = e.Owner != 0;

  data::HumanAttack& a = s.Attack;
  a.ToHit = low16(e.ToHit);
  a.DamageBase = low8(e.DamageBase);
  a.DamageSpread = low8(e.DamageSpread);
  for (std::size_t i = 0; i < 6; ++i) a.Skill[i] = low16(e.Skill[i]);
  a.Active = e.XPSlot;
  a.SecondBase = e.SecondBase;
  a.SecondSpread = e.SecondSpread;
  a.ElementalBase = e.SecondaryDamage.Base;
  a.ElementalSpread = e.SecondaryDamage.Spread;
  if (a.ElementalBase != 0 || a.ElementalSpread != 0) {
    a.ElementalKind = low8(e.SecondaryDamage.Selector + 1);
  }

  data::HumanDefence& d = s.Defence;
  d.Defence = low16(e.Defence);
  d.Absorption = low16(e.Absorption);
  for (std::size_t i = 0; i < 5; ++i) {
    d.Protection[i + 1] = low16(e.Protection[i]);
    d.Resistance[i + 1] = e.Resistance[i];
  }
  return s;
}

Result<ConstructedActor> ConstructActorBasis(const zmp::Unit* unit, const data::Table* table,
                                             std::uint32_t identity, std::uint32_t runtime_id,
                                             const data::HumanState* human, int preferred_row,
                                             const sim::Entity& entity, const PartyMember& member) {
  if (table == nullptr) return errs::fail("actor constructor lacks definitions");
  const data::Table& t = *table;
  const bool humanoid = entity.Humanoid;
  Chosen c{
      .Name = member.Name, .Body = low16(member.Hero.Stats.Body), .Face = low8(member.FigureFace)};
  if (unit != nullptr) {
    VM_TRY(c, chooseOnMap(*unit, t, entity, std::move(c)));
  } else if (humanoid) {
    VM_TRY(c, chooseHumanOffMap(t, preferred_row, entity, member, std::move(c)));
  } else {
    c = chooseCreatureOffMap(t, entity, member, std::move(c));
  }

  sim::Entity e = entity;
  e.ActionClock = {};
  data::HumanState state;
  if (humanoid) {
    if (human == nullptr) {
      return errs::fail(errorf("actor %d lacks its maintained Human constructor basis", e.ID));
    }
    state = *human;
    e.Speed = static_cast<std::int16_t>(state.Speed);
    e.Capacity = static_cast<std::int16_t>(state.Capacity);
    e.ScanRange = low8(state.Sight >> 8);
    e.PotionHeadroom = {};
  } else {
    state = actorHumanState(e, c.Body);
    state.Fighter = true;
    state.ManaReservePercent = kCreatureManaReserve;
    state.Modifier.HealthRegeneration = low16(e.HealthRegeneration);
    state.Modifier.ManaRegeneration = low16(e.ManaRegeneration);
  }

  sim::SourceActor source = HumanSourceActor(humanoid ? kHumanRecord : kCreatureRecord, state);
  source.Reach = e.Reach;
  source.AttackCharge = low8(e.AttackCharge);
  source.AttackRelax = low8(e.AttackRelax);
  source.EquipmentRuntimePresent = true;

  sim::SourceBinding& b = e.SourceBinding;
  b = {};
  b.Class = humanoid ? kHumanBinding : kCreatureBinding;
  b.Identity = identity;
  b.RuntimeID = runtime_id;
  b.TokenRow = low16(c.Row);
  b.TypeID = low16(e.TypeID);
  b.Face = c.Face;
  b.DisplayBacking = displayBacking(member, humanoid);

  if (humanoid) {
    const bool hero_type = e.TypeID < 26;
    if (c.Face == 0 || member.FigureFace > 255 || member.FigureFace < 0 ||
        (hero_type && member.FigureFace > 127)) {
      return errs::fail(errorf("actor %d lacks valid Human portrait", e.ID));
    }
    if (hero_type && femaleFolder(member.FigureDir)) b.Face |= 0x80;
    const SeededActor seed = SourceActorSeed(table, b);
    if (seed.Fault) return errs::fail(*seed.Fault);
    e.DyingTime = seed.Actor.DyingTime;
  }
  b.ClassFlags = classFlags(state, e);

  e.ActorLoad = {.Present = true,
                 .OwnWeight = 0,
                 .ContainerPresent = true,
                 .InsertIndex = 0,
                 .Accumulator = 0,
                 .Source = source};
  e.NativeBasis = {};
  e.SpeedModifier = 0;
  e.HumanMovement = {.Present = true,
                     .RawSpeed = static_cast<std::int16_t>(e.Speed),
                     .NativeSpeed = e.Speed,
                     .Load = e.Load,
                     .Capacity = e.Capacity};
  if (auto fault = sim::Validate(b, e)) return errs::fail(*fault);
  return ConstructedActor{std::move(e), std::move(c.Name)};
}

sim::Entity ConstructActorLoad(std::span<const sim::ItemStack> carried, sim::Entity e,
                               const sim::WornSlots& worn) {
  std::uint16_t own = 0;
  for (const sim::ItemInstance& item : worn) {
    if (item.Code != 0) own = low16(own + static_cast<std::uint16_t>(item.Weight));
  }
  std::int64_t accumulator = 0;
  for (const sim::ItemStack& stack : carried) {
    accumulator += std::int64_t{stack.Count} * stack.Item.Weight;
  }
  sim::ActorLoad& l = e.ActorLoad;
  l.OwnWeight = static_cast<std::int16_t>(own);
  l.Accumulator = exact::wrapInt32(accumulator);
  const std::int32_t load = sim::CurrentLoad(l);
  e.Load = load;
  e.HumanMovement.Load = load;
  l.Source.Stats[sim::kSourceWeight] = own;
  l.Source.Stats[sim::kSourceLoad] = low16(load);
  l.Source.Modifier.HealthRegeneration = low16(e.HealthRegeneration);
  return e;
}

}  // namespace vellmark::mapload
