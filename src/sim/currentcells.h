// The game's Cell objects of an imported save as they stand now: per cell its layer count, the
// units of its two layers, its sack and its spell-layer references, kept in step while units and
// sacks move and handed back to the save export.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;

// Installs the save's records in key order; a repeated key is refused and nothing changes.
Status ImportOriginalCellRecords(World& w, std::span<const SavedCellRecord> records);
std::vector<SavedCellRecord> SavedCellRecords(const World& w);
// Replaces the list with the given one, which must already be in strictly ascending key order:
// every lookup is a binary search. Refused, with nothing changed, otherwise.
Status SetSavedCellRecords(World& w, std::span<const SavedCellRecord> records);

// The record of a key, or null.
SavedCellRecord* currentCellRecord(World& w, std::uint16_t key);
// Edits of the record of a key, when there is one.
void syncCurrentCellActor(World& w, std::uint16_t key, bool air, std::uint32_t slot_key,
                          EntityID id, bool bound);
void syncCurrentCellSack(World& w, std::uint16_t key, std::uint32_t sack);
void removeCurrentCellRecord(World& w, std::uint16_t key);

// Sack cells of a world with game planes: a sack lying on a cell is a reference in the cell's
// game-form record.
struct SackCellAnswer {
  bool done = false;
  std::string_view issue;
};
SackCellAnswer registerSavedSackCell(World& w, std::uint16_t key, std::uint32_t sack);
SackCellAnswer removeSavedSackCellAnswer(World& w, std::uint16_t key);
// The sack word of a cell whose static byte marks a record; 0 otherwise.
std::uint32_t savedSackAtCell(const World& w, std::uint16_t key);
// The sack word of the cell's record whatever its planes say; 0 without a record.
std::uint32_t cellRecordSack(const World& w, std::uint16_t key);

}  // namespace vellmark::sim
