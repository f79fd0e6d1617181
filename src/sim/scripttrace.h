// The script trace: an optional record of one tick's script activity, check by check and
// trigger by trigger. Nothing is recorded or computed for it when no trace is given.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/ids.h"
#include "sim/script.h"

namespace vellmark::sim {

// Why a check wrote nothing.
using ScriptSilence = std::uint8_t;
inline constexpr ScriptSilence kSilenceNotDispatched = 0;
inline constexpr ScriptSilence kSilenceNoUnit = 1;
inline constexpr ScriptSilence kSilenceNoGroup = 2;
inline constexpr ScriptSilence kSilenceNoPlayer = 3;
inline constexpr ScriptSilence kSilenceNoStructure = 4;
inline constexpr ScriptSilence kSilenceConstant = 16;
inline constexpr ScriptSilence kSilenceVIP = 17;
inline constexpr ScriptSilence kSilenceNoEffect = 18;
inline constexpr ScriptSilence kSilenceProperty = 19;
inline constexpr ScriptSilence kSilenceLate = 20;

struct ScriptCheckRun {
  std::int32_t Check = 0;
  std::int32_t Op = 0;
  std::int32_t Register = 0;
  bool Dispatched = false;
  bool Wrote = false;
  std::int32_t Before = 0;
  std::int32_t Value = 0;
  bool HasSilence = false;
  ScriptSilence Silence = 0;
  std::uint32_t LostBefore = 0;
  std::uint32_t LostAfter = 0;
  bool operator==(const ScriptCheckRun&) const = default;
};

struct ScriptPairValue {
  std::int32_t Index = 0;
  ScriptPair Pair;
  std::int32_t Left = 0;
  std::int32_t Right = 0;
  bool Result = false;
  bool operator==(const ScriptPairValue&) const = default;
};

// 0 skipped (inert or blocked), 1 once and latched, 2 conditions failed, 3 fired with the latch
// clear before, 4 fired with the latch already set.
using ScriptTriggerDecision = std::uint8_t;

struct ScriptTriggerRun {
  std::int32_t Trigger = 0;
  std::int32_t Latch = 0;
  bool Once = false;
  ScriptTriggerDecision Decision = 0;
  bool LatchBefore = false;
  bool LatchAfter = false;
  std::int32_t FirstFailed = -1;
  std::vector<ScriptPairValue> Pairs;
  bool operator==(const ScriptTriggerRun&) const = default;
};

// 0 not supported, 1 supported and the world's hash unchanged, 2 supported and changed.
using ScriptInstantOutcome = std::uint8_t;

struct ScriptInstantRun {
  std::int32_t Slot = 0;
  std::int32_t Instant = 0;
  std::int32_t Op = 0;
  std::int32_t SubCommand = 0;
  bool HasSubCommand = false;
  bool Supported = false;
  ScriptInstantOutcome Outcome = 0;
  std::uint64_t BeforeHash = 0;
  std::uint64_t AfterHash = 0;
  bool operator==(const ScriptInstantRun&) const = default;
};

struct ScriptFiring {
  std::int32_t Trigger = 0;
  std::int32_t Latch = 0;
  bool Once = false;
  std::array<ScriptPairValue, 3> Pairs{};
  std::vector<ScriptInstantRun> Instants;
  bool operator==(const ScriptFiring&) const = default;
};

struct ScriptVIPLoss {
  std::int32_t Check = 0;
  EntityID Unit = 0;
  bool operator==(const ScriptVIPLoss&) const = default;
};

struct ScriptSilentCheck {
  std::int32_t Check = 0;
  std::int32_t Op = 0;
  std::int32_t Register = 0;
  ScriptSilence Why = 0;
  bool operator==(const ScriptSilentCheck&) const = default;
};

struct ScriptTrace {
  std::uint64_t Tick = 0;
  bool Pass = false;
  bool Report = false;
  std::vector<ScriptCheckRun> Checks;
  std::vector<ScriptTriggerRun> Triggers;
  std::vector<ScriptFiring> Firings;
  std::vector<ScriptVIPLoss> VIP;
  std::vector<ScriptSilentCheck> Silent;
  std::uint32_t Won = 0;
  std::uint32_t Lost = 0;
  std::uint8_t Outcome = 0;
  // Called after every instant a firing runs.
  std::function<void(const World&)> at;

  bool Empty() const { return !Pass && !Report; }
  // Appends the firing of a trigger and returns its index.
  std::int32_t firing(const World& w, std::int32_t trigger_index, const ScriptTrigger& t);
  // Appends the run of an instant to a firing, then calls `at`.
  void instantDone(const World& w, std::int32_t firing_index, std::int32_t slot,
                   std::int32_t instant_index, std::uint64_t before_hash, const ScriptInstant& in);
};

// Whether a trace is absent or records nothing.
inline bool traceEmpty(const ScriptTrace* t) {
  return t == nullptr || t->Empty();
}

}  // namespace vellmark::sim
