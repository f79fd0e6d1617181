// The simulation's package tables: read-only data every world shares, built once before the
// first world and never written again, so any thread may read them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scriptprofile/profile.h"
#include "sim/profile.h"
#include "sim/sight.h"

namespace vellmark::sim {

inline constexpr std::uint16_t kNoSpellArm = 65535;

// One row of the area-spell table, keyed by spell arm.
struct AreaArmRow {
  std::uint16_t arm = 0;
  std::int8_t layerSlot = -1;  // cost-layer slot 0..5, -1 for none
  bool blocking = false;
  bool blow = false;     // a hit counts as a blow in both games
  bool sparing = false;  // the second game spares it from counting as a blow; no kill credit
};

// The profile of a raised body that a spell arm makes.
struct RaiseProfile {
  std::uint16_t arm = 0;  // the arm that raises with it
};

// The second game's settings of a spell arm.
struct SpellArmSecond {
  bool drawnDuration = false;
  bool blankCurse = false;
  bool keepsLarger = false;
  bool powerDuration = false;
  bool skipsFirstHealth = false;
  const RaiseProfile* raise = nullptr;
  bool operator==(const SpellArmSecond&) const = default;
};

// Where a spell arm stands among automatic casts: level 0 none.
struct AutoCastPlace {
  std::uint8_t level = 0;
  std::uint8_t order = 0;
};

// One row of the spell arm table: the roles the world core looks up. The spell topic owns
// the rest of a row.
struct SpellArm {
  std::uint16_t arm = 0;
  bool heals = false;
  bool teleport = false;
  bool controlSpirit = false;
  bool stoneCurse = false;
  bool invisibility = false;
  bool burst = false;
  std::uint8_t own = 0;  // the own effect number, 0 for none
  AutoCastPlace autoCast;
  CreatureAim creatureAim = 0;
  SpellArmSecond second;
};

struct AutoCastTier {
  std::uint8_t settingBit = 0;
  std::int32_t leastMana = 0;
  std::vector<std::uint16_t> arms;
};

// The identities of the spell arms with a special role (kNoSpellArm when no row has it).
struct NamedSpellArms {
  std::uint16_t invisibility = kNoSpellArm;
  std::uint16_t stoneCurse = kNoSpellArm;
  std::uint16_t ownEffect9 = kNoSpellArm;
  std::uint16_t ownEffect10 = kNoSpellArm;
  std::uint16_t controlSpirit = kNoSpellArm;
  std::uint16_t heals = kNoSpellArm;
  std::uint16_t burst = kNoSpellArm;
  std::uint16_t teleport = kNoSpellArm;
};

struct PackageTables {
  std::array<std::uint16_t, 6> areaLayerSlots{};
  std::array<CreatureAim, 30> secondCreatureAims{};
  std::array<CellStep, 8> secondStepOffsets{};
  std::array<scriptprofile::Profile, 2> dialectLimits{};
  // The first word of each row of the group-word tables: new command groups, constructed groups.
  std::array<std::uint16_t, 2> commandGroupWords{};
  std::array<std::uint16_t, 2> constructedGroupWords{};
  std::array<SightWindowTables, 9> sightWindows{};  // slot 0 empty
  const SightWindowTables* defaultSightWindow = nullptr;
  std::array<std::vector<CellStep>, 20> rings{};  // slot 0 empty
  std::vector<SpellArm> spellArms;
  std::array<AutoCastTier, 3> autoCastTiers{};
  std::array<std::uint8_t, 64> spellArmIndex{};  // row + 1, 0 for none
  NamedSpellArms named;
  const ScriptRowMaps* secondScriptRows = nullptr;
  std::vector<BuildingKind> firstBuildings;
  std::vector<BuildingKind> secondBuildings;
  std::vector<std::int32_t> secondSpareMageTypes;
};

// The tables, built on first use.
const PackageTables& packageTables();

// The area-spell table: ten rows in arm order.
const std::array<AreaArmRow, 10>& areaArmRows();
// The row of an arm, or none.
const AreaArmRow* areaArmRow(std::uint16_t arm);

// The spell arm identities whose automatic-cast place has `level`, stable-sorted by its order.
std::vector<std::uint16_t> autoCastArmsAt(const std::vector<SpellArm>& arms, std::uint8_t level);

// The row of a spell arm: through the index below 64, by search above; -1 for none.
int spellArmRow(std::uint16_t arm);

// The cells of the square ring at distance `radius` (1..19), in the table's order.
std::vector<CellStep> ringOffsets(std::int32_t radius);

}  // namespace vellmark::sim
