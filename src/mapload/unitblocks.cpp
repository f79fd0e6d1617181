#include "mapload/unitblocks.h"

#include "data/table.h"
#include "mapload/definitions.h"
#include "mapload/identity.h"
#include "mapload/unitrows.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kFirstSkillParam = 14;
constexpr std::int32_t kWorkerFace = 4;
// Ten times the default body.
constexpr std::int32_t kUnitCapacity = 300;

// The basis every block starts from: the base values and the defence values present.
sim::NativeActorBasis basisTemplate() {
  sim::NativeActorBasis b;
  b.BasePresent = true;
  b.BaseKnown = (std::uint32_t{1} << 22) - 1;
  b.DefencePresent = true;
  b.DefenceKnown = std::uint32_t{1} << 16;
  return b;
}

void setBody(sim::NativeActorBasis& basis, std::int32_t body) {
  basis.BodyPresent = true;
  basis.BodyKnown = true;
  basis.Body = static_cast<std::uint16_t>(static_cast<std::uint32_t>(body) & 0xFFFF);
}

std::uint8_t lowByte(std::int32_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

// The fields a unit row and the default block both take from a unit definition.
void fillFromDefinition(SpawnBlock& b, const data::UnitDef& def) {
  b.Domain = MovementDomain(def.MovementType);
  b.Speed = def.Speed;
  b.ScanRange = lowByte(def.ScanRange);
  b.DyingTime = def.DyingTime;
  b.Combat = def.Combat;
  b.Combat.SecondBase = 0;
  b.Combat.SecondSpread = 0;
  b.Protection = def.Protections.Protection;
  for (std::size_t i = 0; i < b.Resistance.size(); ++i) {
    b.Resistance[i] = lowByte(def.Protections.Resistance[i]);
  }
  b.Mana = def.Mana;
  b.MaxMana = def.ManaMax;
  b.HealthRegenPeriod = def.HealthRegenPeriod;
  b.ManaRegenPeriod = def.ManaRegenPeriod;
  b.RotationSpeed = def.RotationSpeed;
  b.XPValue = def.XPValue;
  b.Reaction = def.Stats.Reaction;
  b.Mind = def.Stats.Mind;
  b.Spirit = def.Stats.Spirit;
  b.Capacity = kUnitCapacity;
}

}  // namespace

std::uint8_t MovementDomain(std::int32_t movement_type) {
  switch (movement_type) {
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 0;
  }
}

SpawnBlock withTailStats(SpawnBlock block, const zmp::UnitTail& tail) {
  if (tail.Body != 0) setBody(block.NativeBasis, tail.Body);
  if (tail.Mind != 0) block.Mind = tail.Mind;
  if (tail.Spirit != 0) block.Spirit = tail.Spirit;
  if (tail.Reaction != 0) block.Reaction = tail.Reaction;
  if (tail.Speed != 0) block.Speed = tail.Speed;
  if (tail.Sight != 0) block.ScanRange = tail.Sight;
  return block;
}

SpawnBlock unitRowBlock(std::int32_t cls, int row, const data::Table* table,
                        const data::UnitDef& def, const WornList& worn) {
  SpawnBlock b;
  b.Class = cls;
  fillFromDefinition(b, def);
  b.MaxHP = def.HealthMax;
  b.SeeInvisible = lowByte(def.SeeInvisible);
  b.Withdraw = def.Withdraw;
  b.Wimpy = def.Wimpy;
  b.TokenSize = lowByte(def.TokenSize);
  b.SecondaryDamage = def.Combat.SecondaryDamage;
  b.TypeID = def.TypeID;
  b.GoldChance = def.GoldChance;
  b.TreasureMin = def.TreasureMin;
  b.TreasureMax = def.TreasureMax;
  // Death items stay zero until the table carries a death-item draw.

  if (table != nullptr && table->Units != nullptr && row > 0 && row < table->Units->Len()) {
    const std::vector<std::int32_t> p = table->Units->EntryParams(row);
    if (p.size() > kFirstSkillParam && p[kFirstSkillParam] >= 0) b.Skill[0] = p[kFirstSkillParam];
  }
  if (def.Face == kWorkerFace) {
    for (std::size_t i = 1; i < b.Skill.size(); ++i) b.Skill[i] = 30;
  }

  b.NativeBasis = basisTemplate();
  setBody(b.NativeBasis, def.Stats.Body);
  b.KindWord = RowActorKind(false, row, table).KindWord;
  b.Worn = worn;
  return b;
}

Result<SpawnBlock> blockFor(const data::Table* table, std::int64_t difficulty,
                            const std::optional<WornList>& worn_override,
                            const zmp::Unit& placement) {
  VM_TRY(std::optional<UnitRowDefinition> unit, definitionFor(table, difficulty, placement));
  if (unit) {
    const Resolution r = Resolve(table, placement);
    return withTailStats(unitRowBlock(placement.ClassID, r.Index, table, unit->Def, unit->Worn),
                         placement.Tail);
  }
  VM_TRY(std::optional<HumanRowDefinition> human, definitionForHuman(table, nullptr, placement));
  if (human) {
    (void)worn_override;
    return errs::fail("mapload: unit blocks of person rows are not available yet");
  }
  const data::UnitDef def;
  SpawnBlock b;
  b.Class = placement.ClassID;
  fillFromDefinition(b, def);
  b.MaxHP = 100;
  return withTailStats(std::move(b), placement.Tail);
}

}  // namespace vellmark::mapload
