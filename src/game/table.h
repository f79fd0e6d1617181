// A mission's definition tables, read from the install in one pass: the groups of data.bin,
// the character catalogue, the game's edition record and rule switches, the terrain costs and
// route-search budgets, the projectile records, item names and item records, and the names of
// the ready-made heroes and the characters; handed out with the starting weapon and the hero
// body list.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/edition.h"
#include "base/profile.h"
#include "data/bodies.h"
#include "data/databin_tables.h"
#include "data/equipment.h"
#include "data/npccatalogue.h"
#include "data/npcs.h"
#include "data/projectiles.h"
#include "data/terrainmap.h"
#include "data/weapons.h"
#include "errs/errs.h"
#include "formats/databin/databin.h"
#include "formats/itempkt/itempkt.h"
#include "game/gamefiles.h"
#include "installtext/itemnames.h"
#include "vfs/source.h"

namespace vellmark::game {

// The inputs of projectile flights in a mission; built by the mission presentation.
struct FlightInputs;

struct TableBuild {
  std::optional<data::PathFinding> Path;
  std::optional<data::Scanning> Scan;
  bool HeroBodyRaise = false;
  std::int64_t DeathSackCap = 0;
};

// The definition table of one install. Its group views point into its own data.bin, so a
// table is made in place and never copied.
class Table {
 public:
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // The parsed data.bin and a view of each of its groups, by position in the file.
  databin::File Data;
  const data::DataBinTable* Shapes = nullptr;
  const data::DataBinTable* Materials = nullptr;
  const data::DataBinTable* Magic = nullptr;
  const data::DataBinTable* Armors = nullptr;
  const data::DataBinTable* Shields = nullptr;
  const data::DataBinTable* Weapons = nullptr;
  const data::DataBinTable* MagicItems = nullptr;
  const data::DataBinTable* Units = nullptr;
  const data::DataBinTable* Humans = nullptr;
  const data::DataBinTable* Buildings = nullptr;
  const data::DataBinTable* Spells = nullptr;

  data::NPCDefs NPC;
  data::NPCCatalog NPCCatalog;
  std::shared_ptr<const base::Edition> Edition;  // the table's own copy

  bool CarryStockOnly = false;
  bool StoredFormMerge = false;
  bool SchoolPoolExperience = false;
  bool ClassStatCaps = false;
  bool ActorKindWords = false;
  bool CarriedWornSpellBuild = false;

  std::optional<std::array<std::uint8_t, 11>> TerrainCosts;
  TableBuild Build;
  std::array<std::vector<std::int32_t>, 5> StraightCone;
  bool OutpostSpread = false;

  std::optional<data::Projectiles> Projectiles;
  std::shared_ptr<const game::FlightInputs> FlightInputs;
  installtext::ItemNames Names;
  std::map<std::uint16_t, itempkt::Record> ItemRecords;
  std::array<std::string, 4> HeroNames;
  std::vector<std::string> NPCNames;

  // Points the group views at Data.
  void bindGroups();

 private:
  std::optional<data::DataBinTables> groups_;
};

struct Definitions {
  std::shared_ptr<const game::Table> Table;
  std::optional<data::Weapon> StartWeapon;
  std::optional<Error> StartWeaponErr;
  data::BodyList Bodies;
};

// The terrain registry's costs and route-search budgets.
struct MapRegistryFile {
  data::MapRegistry Registry;
  bool found = false;
};

// The profile of a table's edition; the first game's without a table or an edition.
const GameFiles& tableFiles(const Table* table);

// Everything for the detected profile's game ("kes1" when it has none), with the profile's
// cone, outpost, hero-body and death-sack values copied last.
Result<Definitions> LoadDefinitionsOf(const vfs::EntrySource* src, const base::Profile& profile);
// Everything but the profile's copies.
Result<Definitions> loadDefinitionsFor(const vfs::EntrySource* src, const base::Game& game);
// data.bin read with the game's group layout.
Result<databin::File> parseDefinitionTable(std::span<const std::uint8_t> bytes,
                                           const base::Game& game);
// Sets the edition copy and the rule switches of the game on the table.
Table& readUnder(const base::Game& game, Table& table);
// The terrain registry at path: not found (and no error) for an empty path or a missing file.
Result<MapRegistryFile> mapRegistry(const vfs::EntrySource* src, std::string_view path);
// The character catalogue of the campaign archive's npc.reg.
Result<data::NPCCatalog> LoadNPCCatalog(const vfs::EntrySource* src);

// The worn item codes of a Humans row by slot, as the row's gear cells give them; empty slots
// for a row outside the table. Read by the mission start's gear readers; until they are
// built it fails with ErrRowOutfitNotBuilt.
Result<data::Equipment> RowOutfit(int row, const Table& table);
inline constexpr errs::Kind ErrRowOutfitNotBuilt{"the outfit of a human row is not available yet"};

// Built by the mission presentation; until then the first game's tables load without them.
inline constexpr errs::Kind ErrFlightInputsNotBuilt{"flight inputs are not available yet"};
inline constexpr errs::Kind ErrStartWeaponNotBuilt{"the starting weapon is not available yet"};

}  // namespace vellmark::game
