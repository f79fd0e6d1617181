// Persons placed on a map: the figure set and face a person is drawn with, the ready-made
// heroes and named characters among them, the kind of the party's starting hero and the table
// with the composed rows for it, and the authored values of a placement's tail laid over its
// actor definition.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/humans.h"
#include "data/npcs.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "herokind/herokind.h"
#include "mapload/identity.h"
#include "mapload/party.h"
#include "sim/actors.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct Figure {
  std::string Folder;  // "mfighter", "ffighter", "mmage" or "fmage"
  std::int64_t Face = 0;
  bool Ok = false;
  friend bool operator==(const Figure&, const Figure&) = default;
};

// Whether a figure folder is a woman's, and whether a mage's.
bool femaleFolder(std::string_view folder);
bool mageFolder(std::string_view folder);
// The figure folder of a person: mage types 23 and 24 draw from a mage set.
std::string figureFolder(std::int32_t type, bool female);
// The figure of a person resolved through the arm to the Humans row with the definition.
Figure placedFigure(Arm arm, int row, std::int32_t npc, const data::Table* table,
                    const zmp::Unit& unit, const data::HumanDef& def);
// The figure of a placement that resolves to a Humans row; not ok for any other.
Figure PlacedFigure(const data::Table* table, const zmp::Unit& unit);

struct ClientHero {
  std::int32_t Class = 0;  // 33 to 36
  bool Ok = false;
  friend bool operator==(const ClientHero&, const ClientHero&) = default;
};
ClientHero PlacedClientHero(const data::Table* table, const zmp::Unit& unit);

// One placed named character.
struct PlacedHero {
  std::int64_t Record = 0;  // the unit's position in the map's unit list
  std::uint16_t UnitID = 0;
  data::HeroTraits Traits;
};

struct PlacedTraits {
  data::HeroTraits Traits;
  bool Ok = false;
};
PlacedTraits placedHeroTraits(const data::Table* table, std::span<const PartyMember> party,
                              const zmp::Unit& unit);
std::string placedHeroName(const data::Table* table, std::span<const PartyMember> party,
                           const zmp::Unit& unit);
// The face a row's name gives with a ".N" ending, else the face; 0 to 63.
std::uint8_t placedHeroFace(std::string_view row_name, std::int32_t face);
// The named characters a map places: owner 1's first, each group in map order.
std::vector<PlacedHero> PlacedHeroes(const zmp::Map* map,
                                     const std::shared_ptr<const data::Table>& table,
                                     std::span<const PartyMember> party, std::int64_t mission);

// The bank positions of the second game's hero switches: the mage switch, then the female one.
struct HeroSlots {
  std::int64_t Mage = 0;
  std::int64_t Female = 0;
};
// The starting hero's kind, from the scenario's bank when slots are given, else from the
// party's starting hero (or its first member).
herokind::Kind StartingHeroKind(std::span<const PartyMember> party,
                                const std::optional<HeroSlots>& slots,
                                std::span<const std::int32_t> bank);
// The table with the composed rows of the party's starting hero; the table itself for an empty
// party.
std::shared_ptr<const data::Table> tableForPartyNPCs(std::shared_ptr<const data::Table> table,
                                                     std::span<const PartyMember> party,
                                                     std::int64_t mission);

// The definition with the placement's authored pools and loot switch, and for any arm but an
// NPC's its authored defence, absorption, skills and protections.
sim::ActorDefinition withTailWords(Arm arm, sim::ActorDefinition def, const zmp::Unit& unit);

// The movement domain of a placement; 0 without a table.
Result<std::uint8_t> UnitDomain(const data::Table* table, const zmp::Unit& unit);

}  // namespace vellmark::mapload
