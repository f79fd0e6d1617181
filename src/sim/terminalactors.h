// The terminal actors: removed units whose bodies the world still answers for, their check and
// their byte-form section.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "errs/errs.h"
#include "sim/byteform.h"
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

Result<Bytes> appendCurrentTerminalActors(const World& w, Bytes form);
Status unmarshalCurrentTerminalActors(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
