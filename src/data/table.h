// A mission's definition tables: the groups of data.bin, the character catalogue, the game's
// edition record and rule switches, the terrain costs and route-search budgets, the projectile
// records, item names and item records, and the names of the ready-made heroes and the
// characters. The install's loader fills one; mission start and the front end read it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/edition.h"
#include "data/databin_tables.h"
#include "data/npccatalogue.h"
#include "data/npcs.h"
#include "data/projectiles.h"
#include "data/terrainmap.h"
#include "formats/databin/databin.h"
#include "formats/itempkt/itempkt.h"
#include "installtext/itemnames.h"
#include "mod/terrain.h"
#include "shopitem/instance.h"

namespace vellmark::sim {
struct SpellRule;
}
namespace vellmark::mapload {
struct CreatureBooks;
}

namespace vellmark::data {

// The inputs of projectile flights in a mission; defined by the mission presentation.
struct FlightInputs;

// A collection that copies share and never change: a copy of the holder is a pointer copy.
// An unset one reads as the empty collection.
template <class T>
class Shared {
 public:
  Shared() = default;
  Shared(T value) : p_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit
  const T& operator*() const { return p_ ? *p_ : empty(); }
  const T* operator->() const { return &**this; }
  // Whether two holders share one collection.
  bool sameAs(const Shared& other) const { return p_ == other.p_; }

 private:
  static const T& empty() {
    static const T none{};
    return none;
  }
  std::shared_ptr<const T> p_;
};

// How a difficulty scales the creatures a map places.
struct CreatureDifficulty {
  std::int32_t EasyHealthNum = 66;
  std::int32_t EasyHealthDen = 100;
  bool EasyHalvesWimpy = false;
  bool MapKeepsRows = false;  // a map for several players is always played at difficulty 2
  bool ByteDamage = false;    // creature damage as the game's two damage bytes hold it
  friend bool operator==(const CreatureDifficulty&, const CreatureDifficulty&) = default;
};

// The items a dying unit may leave: the candidates for a roll's minimum, maximum and kind mask,
// taking raw draws (0 to 32767) from the function given.
using DeathItemCandidates = std::function<std::vector<shopitem::ItemInstance>(
    std::int32_t min, std::int32_t max, std::uint32_t mask,
    const std::function<std::int32_t()>& raw)>;

struct TableBuild {
  std::optional<data::PathFinding> Path;
  std::optional<data::Scanning> Scan;
  bool HeroBodyRaise = false;
  std::int64_t DeathSackCap = 0;
};

// The definition table of one install. Its collections are shared and immutable, so a copy is
// cheap and a caller that needs a changed table copies it and replaces the one collection.
class Table {
 public:
  // The parsed data.bin and a view of each of its groups, by position in the file. The views
  // point into the shared groups, so they stay valid in every copy.
  std::shared_ptr<const databin::File> Data;
  const data::DataBinTable* Shapes = nullptr;
  const data::DataBinTable* Materials = nullptr;
  const data::DataBinTable* Magic = nullptr;
  const data::DataBinTable* Armors = nullptr;
  const data::DataBinTable* Shields = nullptr;
  const data::DataBinTable* Weapons = nullptr;
  const data::DataBinTable* MagicItems = nullptr;
  // A copy may see these two through a view of its own (setUnits, setHumans).
  const data::Collection* Units = nullptr;
  const data::Collection* Humans = nullptr;
  const data::DataBinTable* Buildings = nullptr;
  const data::DataBinTable* Spells = nullptr;

  Shared<data::NPCDefs> NPC;
  // The Humans rows that composed characters take in this mission, by NPC number.
  Shared<std::map<std::int32_t, int>> composedNPC;
  Shared<data::NPCCatalog> NPCCatalog;
  std::shared_ptr<const base::Edition> Edition;  // the table's own copy

  // How map placements key their definition rows: 0 by class fields (the first game's), 1 by
  // server numbers (the second game's); none reads as 0.
  std::optional<std::uint8_t> UnitKeys;
  // How items without a saved or installed name are named: 0 from their rows, 1 from their
  // codes; none reads as 0.
  std::optional<std::uint8_t> ItemNamer;
  // How a mission started from a map fills its current players: 0 one player per map player
  // and unit owner (the first game's), 1 not at all (the second game's); none reads as 0.
  std::optional<std::uint8_t> FreshPlayers;
  // None: the first game's record.
  std::optional<data::CreatureDifficulty> CreatureDifficulty;
  bool CarryStockOnly = false;
  bool StoredFormMerge = false;
  bool SchoolPoolExperience = false;
  bool ClassStatCaps = false;
  bool ActorKindWords = false;
  bool CarriedWornSpellBuild = false;
  // The mission's spell table takes each spell's arm from the second game's catalogue.
  bool SpellArms = false;
  // The spell books creatures get by type and face; none: the first game's.
  std::shared_ptr<const mapload::CreatureBooks> CreatureBooks;
  // The mission's spell rules, built once by the mission start on its own copy of the table;
  // empty until then. Whoever changes the spells or the mods of a copy clears it.
  std::shared_ptr<const std::vector<sim::SpellRule>> builtSpellRules;

  std::optional<std::array<std::uint8_t, 11>> TerrainCosts;
  bool DocumentCellPlanes = false;  // the game's own cell planes are not built from the map
  bool StartSlots = false;          // the world occupies the mission-start cells
  std::shared_ptr<const mod::Data> Mods;
  TableBuild Build;
  // Unset: units leave no items when they die, and their blocks carry no item roll.
  DeathItemCandidates DeathItems;
  std::array<std::vector<std::int32_t>, 5> StraightCone;
  bool OutpostSpread = false;

  std::shared_ptr<const data::Projectiles> Projectiles;
  std::shared_ptr<const data::FlightInputs> FlightInputs;
  Shared<installtext::ItemNames> Names;
  Shared<std::map<std::uint16_t, itempkt::Record>> ItemRecords;
  std::array<std::string, 4> HeroNames;
  Shared<std::vector<std::string>> NPCNames;

  // Takes data as the table's data.bin and points the group views at it.
  void setData(databin::File data);
  // Shows rows in place of the Units (Humans) collection in this copy. The copy keeps every
  // view it was ever shown alive, so a view may read through the one it replaces.
  void setUnits(std::shared_ptr<const data::Collection> rows);
  void setHumans(std::shared_ptr<const data::Collection> rows);

 private:
  std::shared_ptr<const data::DataBinTables> groups_;
  std::vector<std::shared_ptr<const data::Collection>> views_;
};

}  // namespace vellmark::data
