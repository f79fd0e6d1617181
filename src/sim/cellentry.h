// Cell entry: the world's cell tails (traps that cast at every unit entering the cell, teleports
// that move a unit arriving on it), the script casts they queue, and the one-jump relocation of
// a unit that teleports, spells and scripts use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"

namespace vellmark::sim {

struct World;
struct CastObservation;
struct ScriptInstant;
namespace detail {
struct ScriptCast;
}

using TailBytes = std::array<std::uint8_t, 6>;

// The map's tails at mission start: every position is checked first; a tail on a ground-blocked
// cell is dropped.
Status DeclareCellTails(World& w, std::span<const CellTail> tails);
// The tails of an imported save, written as they stand once every position fits a byte.
Status ImportOriginalCellTails(World& w, std::span<const CellTail> tails);
// The tails in key order.
std::vector<CellTail> CellTails(const World& w);
// Inserts or overwrites one tail (six zero bytes keep the record) and mirrors it into the
// game-form cell record of its cell.
Status writeCellTail(World& w, std::uint16_t key, const TailBytes& bytes);
// Drops the tail of a key, with its cell's game-form record gone.
void removeCellTail(World& w, std::uint16_t key);
// The tail of a cell inside byte coordinates.
std::optional<TailBytes> cellTailOf(const World& w, std::int32_t x, std::int32_t y);

// The spell number of a teleport in the world's script catalogue.
std::uint8_t teleportSpell(const World& w);
// Whether a queued script cast is a cell teleport that relocates its unit.
bool isCellTeleport(const World& w, const detail::ScriptCast& c);

// The trap cast of one cell at the unit entering it.
void requestCellCast(World& w, std::size_t row, std::int32_t x, std::int32_t y);

// The units whose footprint covers the cell: (ground rows, air rows), each in list order.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> cellLayerOccupants(const World& w,
                                                                                 std::int32_t x,
                                                                                 std::int32_t y);

// Whether the unit's footprint may stand at the cell: terrain first, then the trap casts of the
// footprint (queued whatever follows), then the other units.
bool attachFootprint(World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Moves the unit to the cell in one jump, ending its walk; false and nothing changed when the
// footprint cannot stand there.
bool relocateActor(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                   CastObservation* observer);
// relocateActor, then the stand a cell move ends with in the first game.
Result<bool> finishCellMove(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                            CastObservation* observer);

// After a mission is prepared from a save: brings tails written in the first game's form by the
// second game's scripts to the second game's form.
Status RepairCellEvents(World& w);

// Standing a unit a script commanded (state, reset of the order's command word).
Status standScriptedUnit(World& w, std::size_t row, std::uint8_t state, std::uint8_t reset);

}  // namespace vellmark::sim
