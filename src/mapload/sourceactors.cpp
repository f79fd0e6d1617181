#include "mapload/sourceactors.h"

#include <string>
#include <vector>

#include "data/defsearch.h"
#include "data/table.h"
#include "errs/errs.h"
#include "gofmt/gofmt.h"
#include "mapload/unitrows.h"
#include "sim/actors.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kUnitActor = 1, kHumanActor = 2;
constexpr std::uint16_t kGeneratedHumanRow = 5;

Result<data::UnitDef> unitDefAt(const data::Collection* units, int row) {
  return data::NewUnitDef(units->EntryName(row), units->EntryParams(row));
}

bool gainsExperience(std::uint16_t type) {
  return type >= 33 && type <= 63;
}

}  // namespace

std::uint8_t bindingActorClass(const sim::SourceBinding& binding) {
  return binding.Class == 4 || binding.Class == 5 ? binding.Class - 3 : binding.Class;
}

std::uint16_t bindingDefinitionRow(const sim::SourceBinding& binding) {
  return bindingActorClass(binding) == kHumanActor && binding.TypeID > 32 ? kGeneratedHumanRow
                                                                          : binding.TokenRow;
}

Result<data::HumanDef> sourceHumanDef(const data::Table* table, int row) {
  const std::vector<std::int32_t> params = table->Humans->EntryParams(row);
  if (params.empty()) return data::HumanDefaults();
  return data::NewHumanDef(table->Humans->EntryName(row), params);
}

SeededActor SourceActorSeed(const data::Table* table, const sim::SourceBinding& binding) {
  const int row = bindingDefinitionRow(binding);
  const std::uint8_t cls = bindingActorClass(binding);
  sim::ActorDefinition def;
  def.Class = binding.TypeID & 0xFF;
  def.TypeID = binding.TypeID;
  def.Humanoid = cls == kHumanActor;
  auto seeded = [&](std::optional<Error> fault) {
    return SeededActor{sim::NewActor(def, {}), std::move(fault)};
  };
  if (cls == kUnitActor) {
    const data::DataBinTable* units = table != nullptr ? table->Units : nullptr;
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
  const data::DataBinTable* humans = table != nullptr ? table->Humans : nullptr;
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

Result<sim::Domain> SourceActorDomain(std::uint8_t domain) {
  if (domain < 1 || domain > 3) {
    return errs::fail(gofmt::errorf("unsupported saved actor movement domain %d", domain));
  }
  return static_cast<sim::Domain>(domain - 1);
}

}  // namespace vellmark::mapload
