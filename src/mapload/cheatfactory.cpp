#include "mapload/cheatfactory.h"

#include <algorithm>
#include <array>
#include <map>

#include "data/table.h"
#include "data/units.h"
#include "mapload/actorbasis.h"
#include "mapload/gear.h"
#include "mapload/identity.h"
#include "mapload/iteminstance.h"
#include "mapload/missionstart.h"
#include "mapload/party.h"
#include "mapload/roster.h"
#include "mapload/sourceactors.h"
#include "mapload/sourceitems.h"
#include "sim/actors.h"
#include "sim/headlessops.h"
#include "sim/items_ops.h"
#include "sim/summons.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kMaxNameBytes = 4096;
constexpr int kLastNamedRow = 255;
constexpr std::uint32_t kTemplateAt = 3200;  // 12.5 cells in 1/256 cell
constexpr std::int64_t kCheatMapCells = 40;
constexpr std::uint16_t kMagicItemCode = 14 << 8;
constexpr std::size_t kUnitServerParam = 55, kHumanServerParam = 24;
constexpr std::uint32_t kNPCFlag = 1, kServerHumanFlag = 16;

bool nameUsable(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes;
}

Error unavailable() {
  return Error("actor definition is unavailable");
}
Error unknown() {
  return Error("actor name is unknown");
}

std::optional<std::int32_t> positiveParam(const data::Collection& rows, int row,
                                          std::size_t index) {
  const std::vector<std::int32_t> p = rows.EntryParams(row);
  if (p.size() <= index || p[index] <= 0) return std::nullopt;
  return p[index];
}

Result<CheatPlacement> placeByClass(std::string_view name, const data::Table& table,
                                    data::Table& copy, zmp::Unit unit) {
  if (const int row = cheatDefinitionRow(name, table.Units); row >= 0) {
    auto def = data::NewUnitDef(table.Units->EntryName(row), table.Units->EntryParams(row));
    if (!def) return errs::fail(unavailable());
    if (def->TypeID != 0) {
      if (def->TypeID < 26 || def->TypeID > 255 || def->Face > 255) {
        return errs::fail(unavailable());
      }
      copy.setUnits(std::make_shared<CheatDefinition>(table.Units, row));
      unit.ClassID = static_cast<std::int16_t>(def->TypeID);
      unit.ClassSubID = static_cast<std::uint16_t>(def->Face);
      return CheatPlacement{row, unit};
    }
  }
  const int row = cheatDefinitionRow(name, table.Humans);
  if (row < 0) return errs::fail(unknown());
  copy.NPC = data::NPCDefs{};
  copy.composedNPC = std::map<std::int32_t, int>{{1, row}};
  unit.ClassID = 1;
  unit.ClassSubID = 1;
  unit.Flags = kNPCFlag;
  return CheatPlacement{row, unit};
}

Result<CheatPlacement> placeByServer(std::string_view name, const data::Table& table,
                                     data::Table& copy, zmp::Unit unit) {
  if (const int row = cheatDefinitionRow(name, table.Units); row >= 0) {
    if (const auto server = positiveParam(*table.Units, row, kUnitServerParam)) {
      copy.setUnits(std::make_shared<CheatDefinition>(table.Units, row));
      unit.ServerID = static_cast<std::uint32_t>(*server);
      return CheatPlacement{row, unit};
    }
  }
  if (const int row = cheatDefinitionRow(name, table.Humans); row >= 0) {
    if (const auto server = positiveParam(*table.Humans, row, kHumanServerParam)) {
      copy.setHumans(std::make_shared<CheatDefinition>(table.Humans, row));
      unit.ServerID = static_cast<std::uint32_t>(*server);
      unit.Flags = kServerHumanFlag;
      return CheatPlacement{row, unit};
    }
  }
  return errs::fail(unknown());
}

using PlaceFn = Result<CheatPlacement> (*)(std::string_view, const data::Table&, data::Table&,
                                           zmp::Unit);
// By the keys' scheme: the first game's class keys, the second game's server keys.
constexpr std::array<PlaceFn, 2> kPlacements = {placeByClass, placeByServer};

std::optional<shopitem::ItemInstance> itemOfCell(std::string_view text, const data::Table* t) {
  const ItemCell cell = ParseItemCell(text, t);
  if (cell.Fault || cell.Unknown != 0) return std::nullopt;
  if (auto w = resolveWeaponCell(text, t)) return w->Item;
  if (auto s = resolveShieldCell(text, t)) return s->Item;
  if (auto a = resolveArmorCell(text, t)) return a->Item;
  return std::nullopt;
}

}  // namespace

int cheatDefinitionRow(std::string_view name, const data::Collection* rows) {
  if (rows == nullptr) return -1;
  const int end = std::min(rows->Len(), kLastNamedRow + 1);
  for (int row = 1; row < end; ++row) {
    if (rows->EntryName(row) == name) return row;
  }
  return -1;
}

Result<CheatPlacement> cheatPlacement(const UnitKeys& keys, std::string_view name,
                                      const data::Table& table, data::Table& copy,
                                      const zmp::Unit& unit) {
  return kPlacements[keys.classPlacementFields() ? 0 : 1](name, table, copy, unit);
}

zmp::Unit cheatTemplateUnit() {
  zmp::Unit u;
  u.X = kTemplateAt;
  u.Y = kTemplateAt;
  u.CurrentHP = 0;
  return u;
}

data::HumanState cheatHumanState(const sim::Entity& e) {
  const sim::NativeActorBasis& basis = e.NativeBasis;
  data::HumanState s = actorHumanState(e, basis.Body);
  s.Fighter = e.NativeClass.Fighter;
  s.Base = sourceAttack(basis.Base);
  s.Modifier = modifierOfBytes(basis.Modifier);
  s.Defence.Resistance[0] = basis.Defence[16];
  return s;
}

std::optional<shopitem::ItemInstance> CheatItem(std::string_view name, const data::Table* table) {
  if (table == nullptr || !nameUsable(name)) return std::nullopt;
  if (const int row = cheatDefinitionRow(name, table->MagicItems); row >= 0) {
    return ItemInstanceFromCode(static_cast<std::uint16_t>(kMagicItemCode + row), table);
  }
  for (const auto& [code, item_name] : *table->Names) {
    if (code != 0 && item_name == name) {
      return SourceConstructedItem(table, ItemInstanceFromCode(code, table));
    }
  }
  return itemOfCell(name, table);
}

Result<CheatUnit> CheatActor(std::string_view name, const data::Table* table,
                             std::int64_t difficulty) {
  if (table == nullptr || !nameUsable(name)) return errs::fail("actor name is unavailable");
  data::Table copy = *table;
  copy.TerrainCosts.reset();
  VM_TRY(const CheatPlacement placed,
         cheatPlacement(KeysOf(table), name, *table, copy, cheatTemplateUnit()));

  zmp::Map map;
  map.Width = kCheatMapCells;
  map.Height = kCheatMapCells;
  map.Units = {placed.Unit};
  VM_TRY(Roster roster, FromZMPRoster(&map, &copy, difficulty));
  const sim::World& w = roster.World;
  const std::int64_t at = sim::indexOfEntity(w.entities, 0);
  if (at < 0 || Resolve(&copy, placed.Unit).Index != placed.Row) {
    return errs::fail("actor definition did not construct its exact row");
  }
  const sim::Entity& made = w.entities[static_cast<std::size_t>(at)];

  CheatUnit out;
  out.Pack = sim::CarriedStacks(w, 0).first;
  out.Worn = sim::EquippedItems(w, 0).first;
  std::optional<data::HumanState> human;
  if (made.Humanoid) human = cheatHumanState(made);
  const sim::NativeActorBasis kept = made.NativeBasis;
  PartyMember member;
  if (roster.Templates) {
    if (auto it = roster.Templates->find(0); it != roster.Templates->end()) member = it->second;
  }

  VM_TRY(ConstructedActor built, ConstructActorBasis(&placed.Unit, &copy, 1, 1,
                                                     human ? &*human : nullptr, 0, made, member));
  sim::SourceActor& source = built.Actor.ActorLoad.Source;
  if (kept.BasePresent) source.Base = sourceAttack(kept.Base);
  if (kept.ModifierPresent) source.Modifier = modifierOfBytes(kept.Modifier);
  sim::Entity e = ConstructActorLoad(out.Pack, std::move(built.Actor), out.Worn);
  if (e.Book.State == 0 && e.KnownSpells == 0) e.Book.State = 1;
  e.NativeClass = {};
  e.NativeTraining = {};
  out.Actor = std::move(e);
  return out;
}

std::vector<std::string> spellCreatureNames() {
  std::vector<std::string> names;
  for (const char* kind : {"Squirrel", "Turtle", "Foot_Animated"}) {
    names.emplace_back(kind);
    for (char level = '2'; level <= '4'; ++level) names.push_back(std::string(kind) + "." + level);
  }
  for (const char* raised : {"F_Zombie.1", "F_Skeleton.1", "Ghost"}) names.emplace_back(raised);
  return names;
}

Status declareSpellCreatures(sim::World& w, const data::Table* table, std::int64_t difficulty) {
  if (table == nullptr || !table->SpellArms) return {};
  std::vector<sim::SpellCreature> made;
  for (const std::string& name : spellCreatureNames()) {
    // A creature the tables cannot make is left out; summons of it find none.
    auto unit = CheatActor(name, table, difficulty);
    if (!unit) continue;
    made.push_back({.Name = name,
                    .Actor = std::move(unit->Actor),
                    .Pack = std::move(unit->Pack),
                    .Worn = unit->Worn});
  }
  sim::DeclareSpellCreatures(w, made);
  return {};
}

}  // namespace vellmark::mapload
