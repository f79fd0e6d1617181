#include "mapload/unitblocks.h"

#include <algorithm>

#include "base/edition.h"
#include "data/heroes.h"
#include "data/npcs.h"
#include "data/spellpresentation.h"
#include "data/table.h"
#include "exact/exact.h"
#include "mapload/actordef.h"
#include "mapload/currentplayers.h"
#include "mapload/definitions.h"
#include "mapload/identity.h"
#include "mapload/itemeffects.h"
#include "mapload/loadout.h"
#include "mapload/nativebasis.h"
#include "mapload/sourceitems.h"
#include "mapload/spellbooks.h"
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

// Protections whole, resistances as their low bytes.
void setProtections(SpawnBlock& b, const data::ProtectionBlock& p) {
  b.Protection = p.Protection;
  for (std::size_t i = 0; i < b.Resistance.size(); ++i) b.Resistance[i] = lowByte(p.Resistance[i]);
}

void setStats(SpawnBlock& b, const data::StatBlock& s) {
  b.Reaction = s.Reaction;
  b.Mind = s.Mind;
  b.Spirit = s.Spirit;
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
  setProtections(b, def.Protections);
  b.Mana = def.Mana;
  b.MaxMana = def.ManaMax;
  b.HealthRegenPeriod = def.HealthRegenPeriod;
  b.ManaRegenPeriod = def.ManaRegenPeriod;
  b.RotationSpeed = def.RotationSpeed;
  b.XPValue = def.XPValue;
  setStats(b, def.Stats);
  b.Capacity = kUnitCapacity;
}

bool isRiderType(std::int32_t type) {
  return type == 19 || type == 21;
}

// The block of a person's Humans row.
SpawnBlock humanBlock(const data::Table* table, const std::optional<WornList>& worn_override,
                      const zmp::Unit& placement, const Resolution& r, HumanRowDefinition human) {
  const data::HumanDef& def = human.Def;
  const zmp::UnitTail& tail = placement.Tail;
  if (worn_override) {
    human.Worn = *worn_override;
    human.Weapon = CurrentItemWeapon(table, human.Worn[0]);
  }

  SpawnBlock b;
  const bool composed = table != nullptr && (placement.Flags & 1) != 0 &&
                        table->composedNPC->contains(placement.ClassSubID);
  b.Class = r.Arm == kServerIDArm || composed ? def.TypeID : placement.ClassID;
  const bool fighter = def.ManaMax == 0;
  const bool hero = r.Arm == kNPCArm && table != nullptr && table->NPC->Hero(placement.ClassSubID);
  b.TypeID = def.TypeID;
  if (hero) {
    // The party's hero figures: 33 a male fighter, 34 a female one, two more for mages.
    b.TypeID = 33 + (def.Sex == 1 ? 1 : 0) + (def.ManaMax != 0 ? 2 : 0);
  }
  b.GainsXP = b.TypeID >= 33 && b.TypeID <= 63;

  sim::NativeActorBasis basis = basisTemplate();
  for (std::size_t i = 0; i < 5; ++i) {
    const auto v = static_cast<std::uint32_t>(def.Skill[i + 1]);
    basis.Base[4 + 2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    basis.Base[5 + 2 * i] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
  }
  b.NativeBasis = nativeInitialModifier(&human.Worn, table, def.Skill[0], true, fighter, basis);

  data::Equipment equipment;
  for (std::size_t i = 0; i < human.Worn.size(); ++i) equipment.slots[i] = {human.Worn[i].Code};
  ResolvedLoadout resolved = ResolveEquipmentLoadout(human.Weapon, false, table, equipment);
  data::Loadout loadout = resolved.Ok
                              ? std::move(resolved.Loadout)
                              : data::Loadout{.Weapon = human.Weapon, .Rules = TableRules(table)};
  ApplyItemEffects(&loadout, fighter, human.Worn);

  const data::Profile profile{.Fighter = fighter,
                              .HealthColumn = def.HealthMax != 0,
                              .ManaColumn = def.ManaMax != 0,
                              .Rider = isRiderType(def.TypeID)};
  const data::Derived first = data::DerivedWithLoadout(def, profile, loadout);
  data::HumanDef authored = def;
  if (tail.Body != 0) authored.Stats.Body = tail.Body;
  if (tail.Mind != 0) authored.Stats.Mind = tail.Mind;
  if (tail.Spirit != 0) authored.Stats.Spirit = tail.Spirit;
  if (tail.Reaction != 0) authored.Stats.Reaction = tail.Reaction;
  const data::Derived second = data::DerivedWithLoadout(authored, profile, loadout);

  b.MaxHP = second.HealthMax;
  b.Combat = second.Combat;
  setProtections(b, second.Protections);
  b.HealthRegeneration = second.HealthRegeneration;
  b.ManaRegeneration = second.ManaRegeneration;
  b.SecondaryDamage = second.SecondaryDamage;
  setStats(b, second.Stats);
  b.Capacity = second.Capacity;
  b.Skill = second.Skill;
  setBody(b.NativeBasis, second.Stats.Body);

  for (std::size_t i = 0; i < b.Skill.size(); ++i) {
    b.SkillXP[i] = loadout.Rules.SkillXPExtended(b.Skill[i]);
  }
  b.KnownSpells = EquippedPoolEffects(human.Worn).Spells | static_cast<std::uint32_t>(def.Extra25);
  const ActorKind kind = RowActorKind(true, r.Index, table);
  b.KindWord = kind.KindWord;
  b.MainSkill = kind.MainSkill;

  b.MaxMana = fighter ? 0 : std::max(second.ManaMax, 0);
  const bool authored_stats =
      tail.Body != 0 || tail.Mind != 0 || tail.Spirit != 0 || tail.Reaction != 0;
  if (!authored_stats) {
    b.HP = b.MaxHP;
    b.Mana = b.MaxMana;
  } else {
    b.HP = std::min(first.HealthMax, second.HealthMax);
    b.Mana = !fighter && first.ManaMax > 0 ? std::min(b.MaxMana, first.ManaMax) : 0;
  }

  // The turning speed follows the movement speed, as the game sets it for placed persons.
  const std::int32_t bonus = loadout.Mod.Speed;
  const std::int32_t speed =
      tail.Speed != 0
          ? tail.Speed
          : exact::addWrap32(exact::addWrap32(isRiderType(b.TypeID) ? 10 : 0, def.Speed),
                             exact::wrapInt32(std::int64_t{second.Speed} - first.Speed));
  b.Speed = exact::addWrap32(speed, bonus);
  b.SpeedModifier = bonus;
  const std::int32_t sight =
      tail.Sight != 0
          ? tail.Sight
          : exact::addWrap32(def.ScanRange,
                             exact::wrapInt32(std::int64_t{second.Sight} - first.Sight));
  b.ScanRange = lowByte(exact::addWrap32(loadout.Mod.Sight, sight));
  const std::int32_t turn =
      tail.Speed != 0 ? tail.Speed : exact::wrapInt32(std::int64_t{second.Speed} - bonus);
  b.RotationSpeed = lowByte(exact::addWrap32(bonus, turn));

  const data::UnitDef defaults;
  b.Domain = MovementDomain(def.MovementType);
  b.DyingTime = def.DyingTime;
  b.TokenSize = lowByte(def.TokenSize);
  b.HealthRegenPeriod = defaults.HealthRegenPeriod;
  b.ManaRegenPeriod = defaults.ManaRegenPeriod;
  b.XPValue = defaults.XPValue;
  b.Humanoid = true;
  b.HasHP = true;
  b.NativeClass = {.Present = true, .Fighter = fighter};
  b.SuppressCorpseLoot = personRowName(table, placement).find("NPC") != std::string::npos;
  b.Worn = human.Worn;
  b.Carried = std::move(human.Carried);
  return b;
}

}  // namespace

int BookSpellLimit(const data::Table* table) {
  static constexpr gameid::PerGame<int> kLimits{{28, 29}};
  std::uint8_t game = 0;
  if (table != nullptr && table->Edition != nullptr) {
    if (const auto* p = data::SpellPresentationFor(table->Edition->Spells)) game = p->Game;
  }
  return kLimits[game == 1 ? gameid::GameId::kes2 : gameid::GameId::kes1];
}

namespace {

// Spell n lies in 1 to the limit (at most 29) and the rules hold it as rule n - 1.
bool bookable(std::int32_t spell, std::span<const sim::SpellRule> rules, int limit) {
  if (spell < 1 || spell > std::min(limit, 29)) return false;
  const auto n = static_cast<std::size_t>(spell);
  return rules.size() >= n && rules[n - 1].ID == spell;
}

}  // namespace

void insertBookSpell(sim::Spellbook* book, std::uint32_t* known, std::int32_t spell,
                     std::span<const sim::SpellRule> rules, int limit) {
  if (!bookable(spell, rules, limit)) return;
  const auto n = static_cast<std::size_t>(spell);
  const sim::SpellRule& rule = rules[n - 1];
  sim::BookSlot& slot = n == 29 ? book->Beyond : book->Slots[n - 1];
  slot.Range = rule.MaxRange;
  slot.Defensive = rule.Defensive ? 1 : 0;
  slot.ManaCost = static_cast<std::uint16_t>(static_cast<std::uint32_t>(rule.ManaCost) & 0xFFFF);
  *known |= std::uint32_t{1} << n;
}

UnitBook unitSpellbook(std::span<const std::int32_t> params, std::span<const sim::SpellRule> rules,
                       int limit, std::int32_t type) {
  constexpr std::size_t kFirstSpellParam = 48;
  // Chances are out of 100; creature spells keep them out of 32768.
  constexpr std::int32_t kChanceScale = 327;
  UnitBook out;
  if (type == 71 || type == 72) out.Book.State = 2;
  if (params.size() <= kFirstSpellParam || params[kFirstSpellParam] <= 0) return out;
  out.Book.State = 2;
  for (std::size_t k = 0; k < out.CreatureSpells.size(); ++k) {
    const std::size_t at = kFirstSpellParam + 2 * k;
    if (at >= params.size()) break;
    const std::int32_t spell = params[at];
    if (!bookable(spell, rules, limit)) continue;
    insertBookSpell(&out.Book, &out.Known, spell, rules, limit);
    if (at + 1 < params.size()) {
      out.CreatureSpells[k] = {
          .ID = static_cast<std::uint32_t>(spell),
          .Threshold = static_cast<std::uint32_t>(exact::mulWrap32(params[at + 1], kChanceScale))};
    }
  }
  return out;
}

const CreatureBooks& DefaultCreatureBooks() {
  static const CreatureBooks books{.Rows = {
                                       {71, 1, {2, 3, 13}, {-1, 30, -1, 30, -1, -1}},
                                       {71, 2, {2, 3, 13, 11, 27}, {-1, 50, 60, 50, -1, 20}},
                                       {71, 3, {2, 8, 11, 14, 27}, {-1, 50, 50, 50, -1, 50}},
                                       {71, 4, {2, 8, 11, 14, 17, 20}, {-1, 90, 90, 90, 0, -1}},
                                       {72, 0, {2, 8, 11, 14, 17, 20}, {-1, 99, 99, 99, 20, -1}},
                                   }};
  return books;
}

const CreatureBooks& TableCreatureBooks(const data::Table* table) {
  if (table != nullptr && table->CreatureBooks) return *table->CreatureBooks;
  return DefaultCreatureBooks();
}

bool UnitMaskMage(const data::Table* table, int row) {
  if (table == nullptr || table->Units == nullptr || row < 0 || row >= table->Units->Len()) {
    return false;
  }
  const int cell = TableCreatureBooks(table).KnownCell;
  const std::vector<std::int32_t> params = table->Units->EntryParams(row);
  if (cell <= 0 || static_cast<std::size_t>(cell) >= params.size()) return false;
  const std::int32_t bits = params[static_cast<std::size_t>(cell)];
  return bits != 0 && bits != -1;
}

void CreatureBooks::add(std::int32_t type, std::int32_t face, std::span<const std::int32_t> params,
                        std::span<const sim::SpellRule> rules, int limit, std::uint32_t* known,
                        sim::Spellbook* book, std::array<std::int32_t, 6>* skills) const {
  const auto cell = [&](int at) -> std::optional<std::int32_t> {
    if (at <= 0 || static_cast<std::size_t>(at) >= params.size()) return std::nullopt;
    return params[static_cast<std::size_t>(at)];
  };
  if (const auto power = cell(PowerCell)) {
    for (std::size_t i = 1; i < skills->size(); ++i) (*skills)[i] = *power;
  }
  if (const auto bits = cell(KnownCell); bits && *bits != 0 && *bits != -1) {
    *book = sim::Spellbook{.State = 2};
    *known = 0;
    const auto set = static_cast<std::uint32_t>(*bits);
    for (int n = 1; n <= std::min(limit, 29); ++n) {
      if ((set >> n & 1) != 0) insertBookSpell(book, known, n, rules, limit);
    }
    for (std::size_t i = 1; i < skills->size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(KnownCell) + i;
      if (at >= params.size()) break;
      (*skills)[i] = params[at];
    }
  }
  const auto row = std::ranges::find_if(Rows, [&](const CreatureBookRow& r) {
    return r.TypeID == type && (r.Face == 0 || r.Face == face);
  });
  if (row == Rows.end()) return;
  for (const std::int32_t spell : row->Spells) insertBookSpell(book, known, spell, rules, limit);
  for (std::size_t i = 0; i < skills->size(); ++i) {
    if (row->Skill[i] >= 0) (*skills)[i] = row->Skill[i];
  }
}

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
  if (table != nullptr && table->DeathItems) {
    b.DeathItem = {.Chance = def.ItemChance,
                   .Min = def.ItemMin,
                   .Max = def.ItemMax,
                   .Mask = static_cast<std::uint32_t>(def.ItemMask)};
  }

  std::vector<std::int32_t> p;
  if (table != nullptr && table->Units != nullptr && row > 0 && row < table->Units->Len()) {
    p = table->Units->EntryParams(row);
  }
  const std::vector<sim::SpellRule> spell_rules = SpellRules(table);
  const int limit = BookSpellLimit(table);
  const UnitBook book = unitSpellbook(p, spell_rules, limit, def.TypeID);
  b.Book = book.Book;
  b.CreatureSpells = book.CreatureSpells;
  b.KnownSpells = book.Known;
  if (p.size() > kFirstSkillParam && p[kFirstSkillParam] >= 0) b.Skill[0] = p[kFirstSkillParam];
  if (def.Face == kWorkerFace) {
    for (std::size_t i = 1; i < b.Skill.size(); ++i) b.Skill[i] = 30;
  }
  TableCreatureBooks(table).add(def.TypeID, def.Face, p, spell_rules, limit, &b.KnownSpells,
                                &b.Book, &b.Skill);

  b.Worn = worn;
  b.NativeBasis = nativeInitialModifier(&b.Worn, table, b.Skill[0], false, true, basisTemplate());
  setBody(b.NativeBasis, def.Stats.Body);
  b.KindWord = RowActorKind(false, row, table).KindWord;
  return b;
}

sim::GhostTemplate ghostTemplate(const data::Table* table) {
  if (table == nullptr) return {};
  const int row = findUnitByName(table->Units, "Ghost");
  if (row == 0) return {};
  auto unit = unitRowDefinition(table, row, 2);
  if (!unit) return {};
  sim::GhostTemplate ghost;
  static_cast<sim::ActorDefinition&>(ghost) =
      actorDefinition(unitRowBlock(unit->Def.TypeID, row, table, unit->Def, unit->Worn), table);
  return ghost;
}

Result<SpawnBlock> blockFor(const data::Table* table, std::int64_t difficulty,
                            const std::optional<WornList>& worn_override,
                            const zmp::Unit& placement) {
  const Resolution r = Resolve(table, placement);
  VM_TRY(std::optional<UnitRowDefinition> unit, definitionFor(table, difficulty, placement));
  if (unit) {
    return withTailStats(unitRowBlock(placement.ClassID, r.Index, table, unit->Def, unit->Worn),
                         placement.Tail);
  }
  VM_TRY(std::optional<HumanRowDefinition> human, definitionForHuman(table, &r, placement));
  if (human) return humanBlock(table, worn_override, placement, r, std::move(*human));
  const data::UnitDef def;
  SpawnBlock b;
  b.Class = placement.ClassID;
  fillFromDefinition(b, def);
  b.MaxHP = 100;
  return withTailStats(std::move(b), placement.Tail);
}

}  // namespace vellmark::mapload
