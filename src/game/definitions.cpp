#include "game/definitions.h"

#include "campaignset/numbers.h"
#include "formats/reg/reg.h"
#include "game/bodylist.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"
#include "mapload/gear.h"
#include "render/terrain/classregistry.h"
#include "render/terrain/loadunits.h"
#include "ui/screens/generator.h"

namespace vellmark::game {

namespace {

constexpr std::string_view kDataBin = "world/data/data.bin";
constexpr std::string_view kProjectiles = "graphics/projectiles/projectiles.reg";
constexpr std::string_view kNPCNames = "main/text/npcnames.txt";

// The projectile records; a registry that is not there gives none and no error.
Result<std::shared_ptr<const data::Projectiles>> projectileRecordsOrAbsent(
    const vfs::EntrySource* src) {
  auto r = terrain::readClassRegistry(src, kProjectiles);
  if (!r) {
    if (errs::is(r.error(), errs::ErrNotExist)) return std::shared_ptr<const data::Projectiles>();
    return errs::fail(r.error());
  }
  auto p = data::LoadProjectiles(&*r);
  if (!p) return errs::fail(gofmt::errorf("%s: %w", kProjectiles, p.error()));
  return std::make_shared<const data::Projectiles>(std::move(*p));
}

// The unit classes are read here so that their failures end the load as they should; what is
// built from them belongs to the mission presentation.
Result<std::shared_ptr<const data::FlightInputs>> flightInputsWith(const vfs::EntrySource* src) {
  auto classes = terrain::loadUnitClasses(src);
  if (!classes && !errs::is(classes.error(), errs::ErrNotExist)) {
    return errs::fail(classes.error());
  }
  return errs::fail(Error(ErrFlightInputsNotBuilt));
}

}  // namespace

const GameFiles& tableFiles(const data::Table* table) {
  if (table == nullptr || !table->Edition) return filesOf(gameid::GameId::kes1);
  return filesOf(table->Edition->Game);
}

Result<databin::File> parseDefinitionTable(std::span<const std::uint8_t> bytes,
                                           const base::Game& game) {
  return databin::ParseWith(bytes, filesOf(game).table);
}

data::Table& readUnder(const base::Game& game, data::Table& table) {
  table.Edition = std::make_shared<const base::Edition>(game.Edition());
  const GameFiles& f = filesOf(game);
  table.CarryStockOnly = f.carryStockOnly;
  table.StoredFormMerge = f.storedFormMerge;
  table.SchoolPoolExperience = f.schoolPoolExperience;
  table.ClassStatCaps = f.classStatCaps;
  table.ActorKindWords = f.actorKindWords;
  table.UnitKeys = f.unitKeys;
  table.ItemNamer = f.itemNamer;
  table.FreshPlayers = f.freshPlayers;
  table.CreatureDifficulty = f.creatureDifficulty;
  table.CarriedWornSpellBuild = f.storedWeaponSpell;
  table.SpellArms = f.spellArms;
  return table;
}

Result<MapRegistryFile> mapRegistry(const vfs::EntrySource* src, std::string_view path) {
  MapRegistryFile out;
  if (path.empty() || src == nullptr) return out;
  auto bytes = src->ReadFile(path);
  if (!bytes) {
    if (errs::is(bytes.error(), errs::ErrNotExist)) return out;
    return errs::fail(gofmt::errorf("original terrain parameters: %w", bytes.error()));
  }
  auto r = data::OriginalMapRegistry(*bytes);
  if (!r) return errs::fail(gofmt::errorf("original terrain parameters: %w", r.error()));
  out.Registry = *r;
  out.found = true;
  return out;
}

Result<data::Equipment> RowOutfit(int row, const data::Table& table) {
  data::Equipment out;
  const std::array<std::uint16_t, 12> codes = mapload::RowOutfit(row, &table);
  for (std::size_t i = 0; i < codes.size(); ++i) out.slots[i] = data::ItemCode{codes[i]};
  return out;
}

Result<data::Weapon> resolveStartingWeapon(const data::Table& table, data::ItemCode code) {
  auto weapon = data::WeaponFromCode(code, table.Shapes, table.Materials, table.Weapons);
  if (!weapon) return errs::fail(gofmt::errorf("starting weapon: %w", weapon.error()));
  return weapon;
}

Result<data::NPCCatalog> LoadNPCCatalog(const vfs::EntrySource* src) {
  const std::string path = campaignset::Folder() + "npc.reg";
  if (src == nullptr) return errs::fail(gofmt::sprintf("read %s: no archive", path));
  auto bytes = src->ReadFile(path);
  if (!bytes) return errs::fail(gofmt::errorf("read %s: %w", path, bytes.error()));
  auto r = reg::Parse(*bytes);
  if (!r) return errs::fail(gofmt::errorf("%s: %w", path, r.error()));
  return data::LoadNPCCatalog(&*r);
}

namespace {

// The whole load; the profile's values are copied last when there is a profile.
Result<Definitions> loadDefinitions(const vfs::EntrySource* src, const base::Game& game,
                                    const base::Profile* profile) {
  if (src == nullptr) return errs::fail(gofmt::sprintf("read %s: no archive", kDataBin));
  auto bytes = src->ReadFile(kDataBin);
  if (!bytes) return errs::fail(gofmt::errorf("read %s: %w", kDataBin, bytes.error()));
  auto parsed = parseDefinitionTable(*bytes, game);
  if (!parsed) return errs::fail(gofmt::errorf("%s: %w", kDataBin, parsed.error()));
  VM_TRY(data::NPCCatalog catalog, LoadNPCCatalog(src));

  auto table = std::make_shared<data::Table>();
  table->setData(std::move(*parsed));
  table->NPC = catalog.Placement();
  table->NPCCatalog = std::move(catalog);
  readUnder(game, *table);
  const GameFiles& files = filesOf(game);

  VM_TRY(const MapRegistryFile terrain, mapRegistry(src, files.planeCosts));
  if (terrain.found) {
    if (!files.terrainCosts.empty()) table->TerrainCosts = terrain.Registry.Costs;
    table->Build.Path = terrain.Registry.Path;
    table->Build.Scan = terrain.Registry.Scan;
  }

  Definitions defs;
  if (auto weapon = resolveStartingWeapon(*table, kStartWeaponCode)) {
    defs.StartWeapon = std::move(*weapon);
  } else {
    defs.StartWeaponErr = weapon.error();
  }
  defs.Bodies = ReadBodyList(src).first;

  if (files.flight.registryRows) {
    VM_TRY(table->Projectiles, projectileRecordsOrAbsent(src));
    auto flights = flightInputsWith(src);
    if (flights) {
      table->FlightInputs = *flights;
    } else if (!errs::is(flights.error(), ErrFlightInputsNotBuilt)) {
      return errs::fail(flights.error());
    }
  }

  const installtext::TextCode code = installtext::InstallTextCode(src, game.Edition());
  if (auto names = installtext::readItemNamesAt(src, files.itemNameKeys, code))
    table->Names = std::move(*names);

  if (!files.itemPacket.empty()) {
    auto packet = src->ReadFile(files.itemPacket);
    if (!packet) return errs::fail(gofmt::errorf("read %s: %w", files.itemPacket, packet.error()));
    VM_TRY(table->ItemRecords, itempkt::Parse(*packet));
  }

  if (auto heroes = screens::heroNames(src, code, game.Edition()))
    table->HeroNames = std::move(*heroes);
  if (auto npcs = installtext::LoadTextTable(src, std::string(kNPCNames), code)) {
    table->NPCNames = std::move(npcs->lines);
  }

  // The draw reads the item tables as they stand once everything above is loaded.
  if (files.deathItems != nullptr) table->DeathItems = files.deathItems(*table);
  if (profile != nullptr) {
    table->StraightCone = profile->StraightCone;
    table->OutpostSpread = profile->OutpostSpread;
    table->Build.HeroBodyRaise = profile->HeroBodyRaise;
    table->Build.DeathSackCap = profile->DeathSackCap;
  }
  defs.Table = std::move(table);
  return defs;
}

}  // namespace

Result<Definitions> loadDefinitionsFor(const vfs::EntrySource* src, const base::Game& game) {
  return loadDefinitions(src, game, nullptr);
}

Result<Definitions> LoadDefinitionsOf(const vfs::EntrySource* src, const base::Profile& profile) {
  return loadDefinitions(src, profile.GameOf(), &profile);
}

}  // namespace vellmark::game
