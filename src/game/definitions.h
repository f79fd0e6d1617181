// Loading a mission's definition table from the install in one pass, handed out with the
// starting weapon and the hero body list.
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
#include "data/equipment.h"
#include "data/table.h"
#include "data/terrainmap.h"
#include "data/weapons.h"
#include "errs/errs.h"
#include "formats/databin/databin.h"
#include "game/gamefiles.h"
#include "vfs/source.h"

namespace vellmark::game {

struct Definitions {
  std::shared_ptr<const data::Table> Table;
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
const GameFiles& tableFiles(const data::Table* table);

// Everything for the detected profile's game (the first game when it has none), with the profile's
// cone, outpost, hero-body and death-sack values copied last.
Result<Definitions> LoadDefinitionsOf(const vfs::EntrySource* src, const base::Profile& profile);
// Everything but the profile's copies.
Result<Definitions> loadDefinitionsFor(const vfs::EntrySource* src, const base::Game& game);
// data.bin read with the game's group layout.
Result<databin::File> parseDefinitionTable(std::span<const std::uint8_t> bytes,
                                           const base::Game& game);
// Sets the edition copy and the rule switches of the game on the table.
data::Table& readUnder(const base::Game& game, data::Table& table);
// The terrain registry at path: not found (and no error) for an empty path or a missing file.
Result<MapRegistryFile> mapRegistry(const vfs::EntrySource* src, std::string_view path);
// The character catalogue of the campaign archive's npc.reg.
Result<data::NPCCatalog> LoadNPCCatalog(const vfs::EntrySource* src);

// The worn item codes of a Humans row by slot, as the row's gear cells give them; empty slots
// for a row outside the table. It never fails; the face list also takes readers that may.
Result<data::Equipment> RowOutfit(int row, const data::Table& table);

// The weapon a new hero holds until one is worn: the first weapon row, of the first shape and
// the first material.
inline constexpr data::ItemCode kStartWeaponCode{0x0101};
// The starting weapon of the tables; an error when the code names no weapon they can resolve.
Result<data::Weapon> resolveStartingWeapon(const data::Table& table, data::ItemCode code);

// Built by the mission presentation; until then the first game's tables load without them.
inline constexpr errs::Kind ErrFlightInputsNotBuilt{"flight inputs are not available yet"};

}  // namespace vellmark::game
