#include "mapload/sheets.h"

#include "data/heroes.h"
#include "data/humans.h"
#include "data/table.h"
#include "data/units.h"
#include "gofmt/gofmt.h"
#include "mapload/gear.h"
#include "mapload/identity.h"
#include "mapload/placed.h"

namespace vellmark::mapload {

namespace {

bool mountedType(std::int32_t type) {
  return type == 19 || type == 21;
}

}  // namespace

std::optional<Sheet> creatureSheet(const data::Collection* units, int row) {
  const auto params = rowParams(units, row);
  if (!params) return std::nullopt;
  const auto def = data::NewUnitDef(units->EntryName(row), *params);
  if (!def) return std::nullopt;
  Sheet s;
  s.Band = kCreatureSheet;
  s.Body = def->Stats.Body;
  s.Reaction = def->Stats.Reaction;
  s.Mind = def->Stats.Mind;
  s.Spirit = def->Stats.Spirit;
  s.Elemental = def->Protections.Protection;
  s.WeaponKind = def->Protections.Resistance;
  // A creature's sheet shows its weapon-kind resistances in the school skills too.
  for (std::size_t i = 0; i < s.WeaponKind.size(); ++i) s.Skill[i + 1] = s.WeaponKind[i];
  s.Sight = def->ScanRange;
  return s;
}

std::optional<Sheet> personSheet(const data::Collection* humans, int row) {
  const auto params = rowParams(humans, row);
  if (!params) return std::nullopt;
  const auto def = data::NewHumanDef(humans->EntryName(row), *params);
  if (!def) return std::nullopt;
  data::Hero hero;
  hero.Stats = def->Stats;
  hero.Skill = def->Skill;
  const data::Profile profile{.Fighter = def->ManaMax == 0,
                              .HealthColumn = def->HealthMax != 0,
                              .ManaColumn = def->ManaMax != 0,
                              .Rider = mountedType(def->TypeID)};
  const data::Derived d = hero.Recompute(profile, data::Loadout{});
  Sheet s;
  s.Band = kPersonSheet;
  s.Mage = def->ManaMax != 0;
  s.Body = d.Stats.Body;
  s.Reaction = d.Stats.Reaction;
  s.Mind = d.Stats.Mind;
  s.Spirit = d.Stats.Spirit;
  s.Skill = def->Skill;
  s.Elemental = d.Protections.Protection;
  s.WeaponKind = d.Protections.Resistance;
  s.Experience = d.Experience;
  s.Sight = d.Sight;
  return s;
}

std::map<sim::EntityID, Sheet> PlacedSheets(const zmp::Map* map, const data::Table* table) {
  std::map<sim::EntityID, Sheet> out;
  if (map == nullptr) return out;
  for (std::size_t i = 0; i < map->Units.size(); ++i) {
    const zmp::Unit& u = map->Units[i];
    const Resolution r = Resolve(table, u);
    if (!r.Found()) continue;
    std::optional<Sheet> sheet = r.Arm == kUnitsArm ? creatureSheet(table->Units, r.Index)
                                                    : personSheet(table->Humans, r.Index);
    if (!sheet) continue;
    if (r.Arm == kNPCArm) sheet->Name = placedHeroName(table, {}, u);
    out.emplace(static_cast<sim::EntityID>(i), std::move(*sheet));
  }
  return out;
}

Status CheckCharacterCells(const data::Table* table, const std::map<int, std::string>& cells) {
  for (const auto& [slot, cell] : cells) {
    if (cell.empty()) continue;
    std::optional<Error> refused;
    if (slot == 0) {
      if (auto w = resolveWeaponCell(cell, table); !w) refused = w.error();
    } else if (slot == 1) {
      if (auto s = resolveShieldCell(cell, table); !s) refused = s.error();
    } else if (auto a = resolveArmorCell(cell, table); !a) {
      refused = a.error();
    }
    if (refused) return errs::fail(gofmt::errorf("%q: %v", cell, *refused));
  }
  return {};
}

}  // namespace vellmark::mapload
