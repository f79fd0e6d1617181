// Engine mover records: the first game's per-unit summary of the game's mover record (mask,
// joined mark, radius, walk claim), written into a game record on export and taken from one on
// import, and the two byte-form sections that carry the records' non-default fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"
#include "sim/ids.h"
#include "sim/movers_record.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct Cell;

// Whether the world's rules keep engine mover records (the first game's).
bool keepsMovers(const World& w);
// Whether a motion state imported from a save stays beside its cell records; `carried` says
// whether the save held motions or blocks.
bool keepImportedMotionState(const World& w, bool carried);
// The index where the unit's record is or would go, and whether it is there.
std::pair<std::size_t, bool> moverIndex(const World& w, EntityID id);
// Replaces the unit's record or inserts it in order.
void setMover(World& w, const MoverRecord& record);
// The unit's stride crossed into another cell: it is no longer a freshly joined member.
void moverCrossed(World& w, EntityID id);
// Keeps only the records whose unit exists and has no saved motion.
void dropMovers(World& w);
// The record a unit gets when placed: the placed game record's mask, radius 5, no claim.
MoverRecord builtMover(const World& w, bool joined, const Entity& e);
// The record of a unit created during a mission or imported from a save.
Status constructMover(World& w, std::size_t row);
// A built record for every unit that has none and no saved motion.
void constructBuiltMovers(World& w);
// The same where the world keeps records; run when a world is built or decoded.
void buildMissingMovers(World& w);
// At mission start: the records rebuilt from the units, the placed party members joined.
void ConstructMissionMovers(World& w, std::span<const EntityID> party);

// The cell the unit's fine point lies in.
Cell moverCell(const Entity& e);
// The game record's signed step cost of the unit at a cell.
std::int16_t stepCostWord(const World& w, std::int32_t column, std::int32_t row, const Entity& e);
// Writes the unit's movement into a game record; false, record untouched, when the unit or its
// record is missing.
bool ApplyMover(const World& w, EntityID id, MoverBytes& record);
// Takes a game record into the unit's engine record.
Status adoptMover(World& w, const MoverBytes& record, std::size_t row);

// The record as the byte form keeps it, and the records that differ from their built form.
MoverRecord formMover(const World& w, const MoverRecord& record, const Entity& e);
std::vector<MoverRecord> moversForm(const World& w);
// Records a world of the second game holds, which its byte form cannot carry.
bool moversUncarried(const World& w);

}  // namespace vellmark::sim
