// The terminal actors: removed units whose bodies the world still answers for, their check and
// their byte-form section.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/cells.h"
#include "sim/source.h"

namespace vellmark::sim {

struct World;

// The first terminal row, or retained dead record, with the identity; none when there is none.
const CurrentTerminalActor* terminalActorOf(const World& w, EntityID id);
const OriginalDeadRecord* originalDeadOf(const World& w, EntityID id);
// A body struck far past removal while still dying: nothing of it stays on the map.
bool LeavesNoBody(const CurrentTerminalActor& a);

// The first row, in list order, that is not a terminal row of a map of the given size: rows
// strictly ascending by identity, health below -600, stage at most 5, a 12-bit worn mask, no
// maximum health unless present, and a cell inside the map.
std::optional<Error> currentTerminalActorsFault(std::span<const CurrentTerminalActor> rows,
                                                std::int32_t width, std::int32_t height);
std::optional<Error> currentTerminalActorsFault(const World& w);

// A removed actor's game-form motion handed back by the continuation restore, with the cell
// slots it held.
struct CurrentTerminalMotionSlot {
  std::uint16_t Cell = 0;
  std::uint32_t Key = 0;
  // The air slot, else the ground slot.
  bool Air = false;
  // Bind the slot in the cell records of the game-form motions, and in the saved cell records.
  bool Motion = false;
  bool Record = false;
  friend bool operator==(const CurrentTerminalMotionSlot&,
                         const CurrentTerminalMotionSlot&) = default;
};
struct CurrentTerminalMotion {
  SavedActorMotion Motion;
  // The source identity of the actor's retained dead record; 0 for a detached motion.
  std::uint32_t Key = 0;
  std::vector<CurrentTerminalMotionSlot> Slots;
  bool Detached = false;
  friend bool operator==(const CurrentTerminalMotion&, const CurrentTerminalMotion&) = default;
};

// A copy of the terminal set; none when the world holds no row.
std::optional<std::vector<CurrentTerminalActor>> CurrentTerminalActors(const World& w);
// Whether the world's first row of the row's identity has its cell, health, map unit and stage,
// a stage of 2 to 4 at -10001 health counting as 5.
bool hasCurrentTerminalActor(const World& w, const CurrentTerminalActor& row);
// Retires the bodies the game's records rebuilt for these rows and sets up the terminal set from
// them. Refused with the world unchanged.
Status ImportCurrentTerminalActors(World& w, std::span<const CurrentTerminalActor> rows);
// As the import, but the rows replace rows of the same identities and live units of those
// identities need not match them.
Status RestoreCurrentTerminalActors(World& w, std::span<const CurrentTerminalActor> rows);
// Removes units the map made that the save does not know, keeping no native basis for them.
Status RetireUnboundConstructors(World& w, std::span<const EntityID> ids);
// Puts the game-form motions of removed actors back, binding the cell slots they held.
Status restoreCurrentTerminalMotions(World& w, std::span<const CurrentTerminalMotion> motions);

Result<Bytes> appendCurrentTerminalActors(const World& w, Bytes form);
Status unmarshalCurrentTerminalActors(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
