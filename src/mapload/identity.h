// What a map placement stands for: the definition row its class, flag and server fields key it
// to under each game's unit keys, and the rewriting of a placement to stand for a chosen row.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/zmp/map.h"

namespace vellmark::data {
class Table;
class Collection;
struct UnitDef;
}  // namespace vellmark::data

namespace vellmark::mapload {

// 0 a Units row, 1 a Humans row, 2 an NPC.
using UnitKind = std::uint8_t;
inline constexpr UnitKind kUnitsKind = 0, kHumansKind = 1, kNPCKind = 2;

struct Identity {
  UnitKind Kind = 0;
  int Row = 0;
  std::int32_t NPC = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

// The way a placement resolved.
using Arm = std::uint8_t;
inline constexpr Arm kNPCArm = 0, kServerIDArm = 1, kHumansArm = 2, kUnitsArm = 3;
// npc, server-id, humans, units; any other value arm(%d).
std::string String(Arm arm);

struct Resolution {
  mapload::Arm Arm = 0;
  int Index = 0;
  std::int32_t NPC = 0;
  bool Found() const { return Index != 0; }
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The face byte a person's placement carries, when it carries one.
struct FaceByte {
  std::uint8_t Byte = 0;
  bool Ok = false;
  friend bool operator==(const FaceByte&, const FaceByte&) = default;
};

// One game's way of keying placements to rows: 0 the first game's class keys, 1 the second
// game's server keys.
struct UnitKeys {
  std::uint8_t creatureFaceField = 0;

  bool classPlacementFields() const;
  Resolution resolve(const zmp::Unit& placement, const data::Table* table) const;
  // The placement rewritten to stand for the identity's row of the table.
  zmp::Unit place(const zmp::Unit& placement, const Identity& id, const data::Table* table) const;
  bool placedRewardMark(const zmp::Unit& placement) const;
  bool clientHero(const zmp::Unit& placement, const Resolution& r) const;
  // An otherwise empty placement that resolves to the Humans row with the server number.
  zmp::Unit humanPlacement(std::uint32_t server) const;
  // The face of a placed creature: the placement's sub-class or the definition's face.
  std::uint8_t placedCreatureFace(const zmp::Unit& placement, const data::UnitDef& def) const;
  // The first game's persons carry their face in the sub-class and their sex in flag bit 2.
  FaceByte placedFaceByte(const zmp::Unit& placement, mapload::Arm arm) const;
};

inline constexpr UnitKeys classKeys{0};
inline constexpr UnitKeys serverKeys{1};

// The table's keys; the class keys without a table or keys.
UnitKeys KeysOf(const data::Table* table);
Resolution Resolve(const data::Table* table, const zmp::Unit& placement);
// Whether the table's placements carry class fields; false without a table.
bool ClassPlacementFields(const data::Table* table);
// The kind an arm gives an identity.
UnitKind KindOf(Arm arm);

struct Identified {
  Identity ID;
  bool Found = false;
};
Identified Identify(const data::Table* table, const zmp::Unit& placement);

struct HeroRow {
  std::uint8_t Hero = 0;  // a hero kind: bit 0 female, bit 1 mage
  int Row = 0;
  friend bool operator==(const HeroRow&, const HeroRow&) = default;
};

struct IdentifiedAt {
  Identity ID;
  std::vector<HeroRow> Heroes;
  bool Found = false;
};
// Identify, and for an NPC that the table alone does not place, the rows the tables of each
// hero kind give it at the mission.
IdentifiedAt IdentifyAt(const std::shared_ptr<const data::Table>& table, std::int64_t mission,
                        const zmp::Unit& placement);

struct Placed {
  std::shared_ptr<const data::Table> Table;  // the table the identity belongs to
  zmp::Unit Placement;
  bool Ok = false;  // the result identifies as the identity
};
Placed PlaceOn(const Identity& id, const std::shared_ptr<const data::Table>& table,
               std::int64_t mission, const zmp::Unit& placement);
// The identities a map may place, and the whole catalogue of them.
std::vector<Identity> Identities(const std::shared_ptr<const data::Table>& table,
                                 std::int64_t mission);
std::vector<Identity> CatalogIdentities(const std::shared_ptr<const data::Table>& table,
                                        std::int64_t mission);

// A row's parameters; none for no collection or a row outside 1 .. length - 1.
std::optional<std::vector<std::int32_t>> rowParams(const data::Collection* table, int row);
// One identity of the kind for every row from 1.
std::vector<Identity> rowIdentities(UnitKind kind, const data::Collection* table);

}  // namespace vellmark::mapload
