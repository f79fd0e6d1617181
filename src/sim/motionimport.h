// Game-form motions of a mission loaded from the installed game's save: their import, the checks
// that keep them honest, and their footer in the world's byte form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct Cell;

// Caps on what a motion state may hold, shared by the import, the checks and the footer.
inline constexpr std::uint64_t kMaxSavedMotions = 1'048'576;
inline constexpr std::uint64_t kMaxSavedActorCells = 65'536;
inline constexpr std::uint64_t kMaxSavedBlocks = 65'536;
inline constexpr std::uint64_t kMaxSavedRoute = 65'536;
inline constexpr std::uint64_t kMaxMotionIssue = 256;
inline constexpr std::uint64_t kMaxMotionBytes = 67'108'864;

// Installs the save's motions, cell records and blocks (empty lists stand for absent ones). Each
// motion is checked against what the engine can continue; finished routes go to the engine at
// once. Refused with the world unchanged.
Status ImportOriginalActorMotions(World& w, std::span<const SavedActorMotion> motions,
                                  std::span<const SavedActorCell> cells,
                                  std::span<const SavedActorBlock> blocks);

// Why the motion cannot drive the unit, or empty.
std::string_view motionAdmissionIssue(const World& w, const SavedActorMotion& m, const Entity& e);
// Checks a route just handed to the engine from the motion.
std::optional<Error> mintedContinuationFault(std::span<const Cell> route, const SavedActorMotion& m,
                                             const Entity& e);
// The motion state with the cell records, and the cell records alone.
std::optional<Error> savedMotionFault(const World& w);
std::optional<Error> cellRecordFault(const World& w);

// The saved-motion footer: its payload (empty when the world has neither a motion state nor cell
// records), and the reader of a payload.
std::vector<std::uint8_t> savedMotionPayload(const World& w);
struct SplitMotions {
  std::optional<SavedActorMotionState> state;
  std::vector<SavedActorCell> cells;
};
Result<SplitMotions> readSavedMotionPayload(std::span<const std::uint8_t> payload);

}  // namespace vellmark::sim
