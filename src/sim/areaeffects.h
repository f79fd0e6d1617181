// Area spells on map cells: landing (blast, staged program, lasting area), the landing refusal,
// the per-tick life of an area, the hits on the units and structures of its cells, the layer
// conflicts between areas, the game-form area layers and the scorched ground.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/areashapes.h"
#include "sim/effectpayload.h"
#include "sim/effects.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct SpellRule;
struct CastObservation;
struct AreaArmRow;
struct SavedCellRecord;
struct SavedActorCell;

// Area kinds of a cell effect's Mode.
inline constexpr std::uint8_t kAreaKeyed = 0;
inline constexpr std::uint8_t kAreaBlast = 1;
inline constexpr std::uint8_t kAreaStaged = 2;
inline constexpr std::uint8_t kAreaLasting = 3;

// Raises the saved cost window's hold for a batch of cell changes, while it lives.
class HeldWindow {
 public:
  explicit HeldWindow(World& w);
  ~HeldWindow();
  HeldWindow(const HeldWindow&) = delete;
  HeldWindow& operator=(const HeldWindow&) = delete;

 private:
  World& w_;
  bool held_;
};

// The cells of a lasting area landing at (x, y): the wall shape for a rule that distributes as
// a wall (without cells that hold a ground unit when the arm blocks walking), else the diamond.
CellKeys lastingAreaCells(const World& w, std::int32_t x, std::int32_t y, std::uint8_t direction,
                          const SpellRule& rule, std::int32_t radius);

// Everything one landing of an area spell carries.
struct AreaLanding {
  EntityID target = 0;
  bool hasTarget = false;
  std::int32_t power = 0;
  EntityID caster = 0;
  bool hasCaster = false;
  std::int32_t fromX = 0;
  std::int32_t fromY = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t facing = 0;
  bool fixedFacing = false;
  // A saved live area to land as it was: its kind, radius, heading, life and payload.
  std::optional<AreaSaveState> state;
};

// The area kind a rule lands as: staged, blast or lasting.
std::uint8_t areaKindOf(const SpellRule& rule);
// The row of the area-arm table of a spell identity (through its rule's arm).
const AreaArmRow& areaArmOfSpell(const World& w, std::uint16_t spell);
// The direction 0..7 of an area aimed from one cell at another, by the world's game.
std::uint8_t areaDirection(const World& w, const AreaLanding& a);

Result<bool> landAreaWith(World& w, const AreaLanding& a, CastObservation* observer,
                          const SpellRule& rule);
// The refusal text of an area landing; empty when it may land.
std::string areaLandingText(const World& w, std::int32_t power, std::int32_t x, std::int32_t y,
                            const SpellRule& rule);
// Adds an area to the world; false when refused.
Result<bool> addAreaEffect(World& w, CellEffect fx);
// One tick of the area at the index; false when it ended (the caller removes it).
Result<bool> tickCellEffect(World& w, std::size_t index, CastObservation* observer);
// Takes a lasting area off its cells.
Status clearAreaCells(World& w, const CellEffect& fx);
// The script operation on an area's remaining life.
void setCellEffectTime(World& w, std::int32_t x, std::int32_t y, std::uint16_t spell,
                       std::uint16_t value);

// The public copy of an area.
struct CellEffectView {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint16_t Spell = 0;
  std::uint16_t Remaining = 0;
  std::uint16_t Power = 0;
  std::uint8_t Mode = 0;
  std::uint8_t Phase = 0;
  EntityID Caster = 0;
  bool HasCaster = false;
  std::vector<std::pair<std::int32_t, std::int32_t>> Cells;
  friend bool operator==(const CellEffectView&, const CellEffectView&) = default;
};
std::vector<CellEffectView> CellEffects(const World& w);
std::int32_t FireWallCount(const World& w, std::int32_t x, std::int32_t y);

// Hits: the units and structures of the cells, in order.
Status applyAreaCells(World& w, const CellKeys& cells, const CellEffect& fx, const SpellRule& rule);
bool areaHitAllowed(const World& w, std::int64_t caster, const Entity& victim,
                    const SpellRule& rule);
Result<bool> applyStructureSpellAt(World& w, std::int32_t x, std::int32_t y, std::int32_t power,
                                   const SpellRule& rule);
void resolveLayerConflicts(World& w, CellEffect& fx);

// Game-form area layers.
bool areaLayerPresent(const World& w, std::uint16_t key, std::uint16_t arm);
bool retainedAreaLayerPresent(const World& w, std::uint16_t key, std::uint16_t arm);
bool nativeAreaCellPresent(const World& w, std::uint16_t key);
CellKeys cloudPulseCellsWithPaint(const World& w, std::uint16_t key, std::uint16_t arm,
                                  std::int32_t r, const CellKeys& extra);
std::string areaPaintIssue(const World& w, std::int32_t x, std::int32_t y, const SpellRule& rule);
void clearSavedAreaLayer(World& w, std::uint16_t key, std::size_t layer);
Result<bool> deleteEmptyAreaCell(World& w, std::uint16_t key);
bool HasNativeAreaEffects(const World& w);
// The owner of an area layer (0..5) in a game-form cell's payload.
std::uint32_t payloadOwner(const SavedActorCell& c, std::size_t layer);
// Rebuilds the game-form block list from the dynamic plane.
void refreshSavedBlocks(World& w);
// The game-form cell record of a key, or null.
const SavedCellRecord* cellRecordOf(const World& w, std::uint16_t key);
std::optional<Error> areaOwnershipFault(const World& w);

// The byte form's section of the units' area-hit counts.
Result<std::vector<std::uint8_t>> appendAreaHitCounts(const World& w,
                                                      std::vector<std::uint8_t> form);
Status unmarshalAreaHitCounts(World& w, std::span<const std::uint8_t> form, bool proven);

// Scorched ground.
void scorchCells(World& w, std::uint16_t arm, const CellKeys& cells);
std::optional<std::vector<std::uint16_t>> ScorchedCells(const World& w);

}  // namespace vellmark::sim
