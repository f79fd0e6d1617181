#include "sim/clock.h"

#include "gofmt/gofmt.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/death.h"
#include "sim/grouppass.h"
#include "sim/regen.h"
#include "sim/scripts.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint32_t kScriptPhase = 6;
constexpr std::uint32_t kUpkeepPhase = 12;
constexpr std::uint32_t kReportPhase = 15;

std::uint32_t subTick(const World& w) {
  return w.hasSessionClock ? static_cast<std::uint32_t>(w.tick) : 0;
}

// The passes of phase 6, in their order.
Status scriptPhasePasses(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt) {
  if (trace) trace->Pass = true;
  VM_CHECK(scriptPassObserved(w, trace, observer));
  VM_CHECK(engagementPassTraced(w, observer, gt));
  VM_CHECK(actorPass(w));
  return withdrawalPassObserved(w, gt);
}

void copyOutcome(const World& w, ScriptTrace* trace) {
  if (!trace) return;
  trace->Won = w.won;
  trace->Lost = w.lost;
  trace->Outcome = w.outcome;
}

void nativeBeginTick(World&) {}
void sessionMidTick(World&) {}

}  // namespace

SessionClockAnswer SessionClock(const World& w) {
  if (!w.hasSessionClock) return {};
  return {static_cast<std::uint32_t>(w.tick), w.fullTick, true};
}

std::uint32_t clockPhase(const World& w) {
  if (w.game.tickClock == 1) return static_cast<std::uint32_t>(w.tick % 16);
  return subTick(w) % 16;
}

void reportOutcome(World& w) {
  if (w.outcome == 2) return;
  if (w.game.outcomeReport == 1) {
    if (w.lost > 0) {
      w.outcome = 2;
    } else if (w.won != 0) {
      w.outcome = 1;
    }
    return;
  }
  if (w.lost == 1) {
    w.outcome = 2;
  } else if (w.won == 1) {
    w.outcome = 1;
  }
}

Status beginSessionTick(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt) {
  const std::uint32_t t = subTick(w);
  const std::uint32_t f = w.hasSessionClock ? w.fullTick : 0;
  if (trace) trace->Tick = t;
  const std::uint32_t phase = t % 16;
  if (phase == kScriptPhase) VM_CHECK(scriptPhasePasses(w, trace, observer, gt));
  if (w.smoothRegen) VM_CHECK(regenerateActorsSmooth(w, t, f));
  if (phase == kUpkeepPhase) {
    if (!w.smoothRegen) VM_CHECK(regenerateSessionPhase(w, f));
    VM_CHECK(decaySessionActors(w, t, f, observer != nullptr ? &observer->diagnostics : nullptr));
    VM_CHECK(outpostPass(w));
  }
  w.tick = static_cast<std::uint32_t>(t + 1);
  return {};
}

void endSessionTick(World& w, ScriptTrace* trace) {
  const std::uint32_t t = subTick(w);
  const std::uint32_t f = w.hasSessionClock ? w.fullTick : 0;
  // The begin phase has already advanced the sub-tick: the report closes the cycle whose
  // sub-tick reached 15.
  if (t % 16 == kReportPhase) {
    if (trace) trace->Report = true;
    reportOutcome(w);
    w.fullTick = f + 1;
  }
  copyOutcome(w, trace);
}

Status runNativeTickPhase(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt) {
  if (trace) trace->Tick = w.tick;
  const std::uint64_t phase = w.tick % 16;
  if (phase == kScriptPhase) {
    VM_CHECK(scriptPhasePasses(w, trace, observer, gt));
    for (std::size_t i = 0, n = w.buildingCasters.size(); i < n; ++i) {
      VM_CHECK(buildingCasterAct(w, i));
    }
  } else if (phase == kUpkeepPhase) {
    VM_CHECK(summonCapPass(w));
    VM_CHECK(outpostPass(w));
  } else if (phase == kReportPhase) {
    if (trace) trace->Report = true;
    reportOutcome(w);
  }
  return {};
}

void advanceNativeTick(World& w) {
  ++w.tick;
}

bool sessionScriptPassJustRan(const World& w) {
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(w.tick) - 1) % 16 == kScriptPhase;
}

bool nativeScriptPassJustRan(const World& w) {
  return w.tick > 0 && (w.tick - 1) % 16 == kScriptPhase;
}

void initSessionClock(World& w) {
  if (w.hasSessionClock) return;
  w.tick &= 0xFFFFFFFFULL;
  w.hasSessionClock = true;
  w.fullTick = static_cast<std::uint32_t>((w.tick + 1) / 16);
}

void clearSessionClock(World& w) {
  w.hasSessionClock = false;
  w.fullTick = 0;
}

void restoreSessionClock(World& w, std::uint32_t, bool) {
  initSessionClock(w);
}

void restoreNativeClock(World& w, std::uint32_t high, bool presence) {
  w.tick = (std::uint64_t{high} << 32) | (w.tick & 0xFFFFFFFFULL);
  w.hasSessionClock = presence;
  if (!presence) w.fullTick = 0;
}

// The clock table: one row per game.
namespace {
struct ClockRow {
  Status (*begin)(World&, ScriptTrace*, CastObservation*, GroupTrace*);
  Status (*middle)(World&, ScriptTrace*, CastObservation*, GroupTrace*);
  void (*end)(World&, ScriptTrace*);
  bool (*justRan)(const World&);
  void (*initial)(World&);
  void (*restore)(World&, std::uint32_t, bool);
};

constexpr ClockRow kClockRows[2] = {
    {beginSessionTick,
     [](World& w, ScriptTrace* trace, CastObservation*, GroupTrace*) -> Status {
       sessionMidTick(w);
       copyOutcome(w, trace);
       return {};
     },
     endSessionTick, sessionScriptPassJustRan, initSessionClock, restoreSessionClock},
    {[](World& w, ScriptTrace*, CastObservation*, GroupTrace*) -> Status {
       nativeBeginTick(w);
       return {};
     },
     [](World& w, ScriptTrace* trace, CastObservation* o, GroupTrace* gt) -> Status {
       VM_CHECK(runNativeTickPhase(w, trace, o, gt));
       copyOutcome(w, trace);
       return {};
     },
     [](World& w, ScriptTrace*) { advanceNativeTick(w); }, nativeScriptPassJustRan,
     clearSessionClock, restoreNativeClock},
};

const ClockRow& rowOf(const World& w) {
  return kClockRows[w.game.tickClock == 1 ? 1 : 0];
}
}  // namespace

Status clockBegin(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt) {
  return rowOf(w).begin(w, trace, observer, gt);
}
Status clockMiddle(World& w, ScriptTrace* trace, CastObservation* observer, GroupTrace* gt) {
  return rowOf(w).middle(w, trace, observer, gt);
}
void clockEnd(World& w, ScriptTrace* trace) {
  rowOf(w).end(w, trace);
}
bool ScriptPassJustRan(const World& w) {
  return rowOf(w).justRan(w);
}
void initialClock(World& w) {
  rowOf(w).initial(w);
}

Status RestoreCurrentClock(World& w, std::uint32_t high, bool presence) {
  if (presence && high != 0) return errs::fail("sim: invalid current clock");
  rowOf(w).restore(w, high, presence);
  return {};
}

std::optional<Error> sessionClockFault(const World& w) {
  if (!w.hasSessionClock && w.fullTick != 0) {
    return Error("sim: absent session clock carries a full counter");
  }
  if (w.hasSessionClock && w.tick > 0xFFFFFFFFULL) {
    return Error("sim: source session subtick exceeds uint32");
  }
  return std::nullopt;
}

void appendSessionClock(const World& w, bytesio::Writer& out) {
  out.u8(w.hasSessionClock ? 1 : 0);
  out.u32(w.fullTick);
}

Result<SplitSession> splitSessionClock(bytesio::ByteSpan payload) {
  if (payload.size() < 39) return errs::fail("sim: truncated session clock suffix");
  const std::uint8_t presence = payload[payload.size() - 5];
  if (presence > 1) {
    return errs::fail(gofmt::errorf("sim: session clock presence %d is not 0 or 1", presence));
  }
  World clock;
  clock.tick = bytesio::le64(payload.data() + 1);
  clock.hasSessionClock = presence == 1;
  clock.fullTick = bytesio::le32(payload.data() + payload.size() - 4);
  if (auto err = sessionClockFault(clock)) return errs::fail(std::move(*err));
  return SplitSession{payload.first(payload.size() - 5), clock.hasSessionClock, clock.fullTick};
}

}  // namespace vellmark::sim
