// The two games' clocks. The first game runs a session clock: a 32-bit sub-tick and a count of
// full 16-tick cycles, its periodic work before the tick's commands. The second game runs a
// native 64-bit tick whose periodic work comes after the commands. One table of two rows (the
// profile's `tickClock`) by six columns.
#pragma once

#include <cstdint>
#include <optional>

#include "bytesio/bytesio.h"
#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct ScriptTrace;
struct CastObservation;
struct GroupTrace;

struct SessionClockAnswer {
  std::uint32_t SubTick = 0;
  std::uint32_t FullTick = 0;
  bool ok = false;
};
SessionClockAnswer SessionClock(const World& w);

// The phase of the tick within the 16-tick cycle: the first game takes it from the unsigned
// sub-tick so that the periodic work keeps running past 2^31.
std::uint32_t clockPhase(const World& w);

// The columns, by the world's row.
Status clockBegin(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt);
Status clockMiddle(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt);
void clockEnd(World& w, ScriptTrace* trace);
bool ScriptPassJustRan(const World& w);
void initialClock(World& w);
// Restores the clock of a loaded save; a present clock with a nonzero high word is refused.
Status RestoreCurrentClock(World& w, std::uint32_t high, bool presence);

// The rows' functions.
Status beginSessionTick(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt);
Status runNativeTickPhase(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt);
void endSessionTick(World& w, ScriptTrace* trace);
void advanceNativeTick(World& w);
bool sessionScriptPassJustRan(const World& w);
bool nativeScriptPassJustRan(const World& w);
void initSessionClock(World& w);
void clearSessionClock(World& w);
void restoreSessionClock(World& w, std::uint32_t high, bool presence);
void restoreNativeClock(World& w, std::uint32_t high, bool presence);

// The outcome report of the profile's `outcomeReport` row; an outcome already lost stays.
void reportOutcome(World& w);

// The session clock's five bytes at the end of the core form.
std::optional<Error> sessionClockFault(const World& w);
void appendSessionClock(const World& w, bytesio::Writer& out);
struct SplitSession {
  bytesio::ByteSpan rest;
  bool presence = false;
  std::uint32_t fullTick = 0;
};
Result<SplitSession> splitSessionClock(bytesio::ByteSpan payload);

}  // namespace vellmark::sim
