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

struct World;
struct CellEffect;

// The offsets from an area's key cell of one stage of a staged program.
struct Rng;
using AreaStage = std::vector<CellStep> (*)(const World& w, Rng& rng, std::int32_t stage,
                                             const CellEffect& area);

// One row of the area-spell table, keyed by spell arm.
struct AreaArmRow {
  std::uint16_t arm = 0;
  std::int8_t layerSlot = -1;  // cost-layer slot 0..5, -1 for none
  bool blocking = false;        // a wall: it blocks walking and never hits
  bool blow = false;            // a hit counts as a blow in both games
  bool sparing = false;         // the second game spares it from counting as a blow; no kill credit
  std::uint8_t stages = 0;      // the stages of a staged area
  std::uint8_t stageDelay = 0;  // ticks before its first stage
  bool durationFloor = false;   // its effects on a unit last at least 17 ticks
  bool rider = false;           // a weapon carries it onto every victim it strikes
  std::array<std::uint16_t, 3> replaces{};  // the arms whose areas it displaces; 0 ends the list
  std::uint16_t blockedBy = 0;              // it never lands on a layer of this arm
  AreaStage stage = nullptr;
  bool savesCells = false;
  bool harmless = false;  // never reaches structures
  bool stacks = false;
  bool sacrifice = false;   // drains its caster into a fixed damage pair
  bool sizeScaled = false;  // damage divided by the square of the victim's size
  bool poison = false;
  bool scorches = false;
  bool viewCells = false;
  bool overlay = false;
  std::uint8_t overlaySlot = 0;
  bool secondPass = false;
  bool displaces(std::uint16_t other) const {
    for (std::uint16_t a : replaces) {
      if (a != 0 && a == other) return true;
    }
    return false;
  }
  bool replacesAny() const { return replaces[0] != 0; }
};

// The stage programs of the staged area arms.
std::vector<CellStep> fireSacrificeStage(const World& w, Rng& rng, std::int32_t stage,
                                         const CellEffect& area);
std::vector<CellStep> acidStreamStage(const World& w, Rng& rng, std::int32_t stage,
                                      const CellEffect& area);
std::vector<CellStep> meteorStormStage(const World& w, Rng& rng, std::int32_t stage,
                                       const CellEffect& area);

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
  std::uint8_t role = 0;
};

// A spell arm's magnitude rule: (magnitude, power) to magnitude.
using ArmMagnitude = std::int32_t (*)(std::int32_t magnitude, std::int32_t power);

// The arms' magnitude rules; the first argument is ignored, divisions truncate toward zero.
std::int32_t halfPower(std::int32_t, std::int32_t p);
std::int32_t slowMagnitude(std::int32_t, std::int32_t p);
std::int32_t hasteMagnitude(std::int32_t, std::int32_t p);
std::int32_t lightMagnitude(std::int32_t, std::int32_t p);
std::int32_t darknessMagnitude(std::int32_t, std::int32_t p);
std::int32_t shieldMagnitude(std::int32_t, std::int32_t p);

// One row of the spell arm table: the switches and small rules that casting, landing,
// automatic casts, creature casts and raising consult.
struct SpellArm {
  std::uint16_t arm = 0;
  bool applies = false;
  bool atActor = false;
  bool drain = false;
  bool heals = false;
  bool prismatic = false;
  bool teleport = false;
  bool pointTarget = false;
  bool fastRange = false;
  bool manualOnly = false;
  bool controlSpirit = false;
  bool summon = false;
  bool stoneCurse = false;
  bool invisibility = false;
  bool attachAward = false;
  bool selfAimed = false;
  bool sparesMages = false;
  std::uint8_t own = 0;  // the own effect kind, 0 for none
  bool ownScaled = false;
  std::uint16_t opposite = 0;
  ArmMagnitude magnitude = nullptr;
  bool formulaMagnitude = false;
  bool poisonScaled = false;
  bool lastingDuration = false;
  std::uint8_t durationLaw = 0;
  std::uint8_t form = 0;
  AutoCastPlace autoCast;
  std::uint8_t light = 0;
  std::uint8_t sightClass = 0;
  CreatureAim creatureAim = 0;
  std::uint8_t caption = 0;
  bool captionNegate = false;
  bool burst = false;
  bool speedFlight = false;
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
// The row of an arm; a miss is the empty row (no layer, no flags).
const AreaArmRow& areaArmOrEmpty(std::uint16_t arm);

// The spell arm identities whose automatic-cast place has `level`, stable-sorted by its order.
std::vector<std::uint16_t> autoCastArmsAt(const std::vector<SpellArm>& arms, std::uint8_t level);

// The row of a spell arm: through the index below 64, by search above; -1 for none.
int spellArmRow(std::uint16_t arm);

// The cells of the square ring at distance `radius` (1..19), in the table's order.
std::vector<CellStep> ringOffsets(std::int32_t radius);

}  // namespace vellmark::sim
