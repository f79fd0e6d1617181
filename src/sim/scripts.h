// Mission scripts as the rest of the simulation sees them: the second game's check and instant
// overrides, the script pass, registers, instants, script casts and the outcome rule.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct ScriptCheck;
struct ScriptInstant;

using ScriptCheckFn = Result<bool> (*)(World&, const ScriptCheck&);
using ScriptInstantFn = Status (*)(World&, const ScriptInstant&);

// The second game's overrides by operation code; a code absent keeps the dialect's operation.
struct ScriptRowMaps {
  std::unordered_map<std::uint8_t, ScriptCheckFn> check;
  std::unordered_map<std::uint8_t, ScriptInstantFn> instant;
};

// Built once at start-up by the package tables.
ScriptRowMaps secondGameScriptRows();

struct ScriptTrace;
struct CastObservation;

// The script pass of phase 6.
Status scriptPassObserved(World& w, ScriptTrace* trace, CastObservation* observer);
// Resolves the script casts queued since the last tick and empties the queue.
Status stepScriptCasts(World& w, CastObservation* observer);
// Runs one instant of the script when it exists.
Status runScriptInstant(World& w, std::int32_t index);

}  // namespace vellmark::sim
