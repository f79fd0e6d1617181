// Mission scripts before the script topic is built: the second game's override rows exist with
// their operation codes, and running one fails with a worded error.
#include "sim/scripts.h"

#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

Result<bool> checkNotAvailable(World&, const ScriptCheck&) {
  return errs::fail("sim: second-game script checks are not available yet");
}

Status instantNotAvailable(World&, const ScriptInstant&) {
  return errs::fail("sim: second-game script instants are not available yet");
}

}  // namespace

using detail::notAvailable;

Status scriptPassObserved(World& w, ScriptTrace*, CastObservation*) {
  if (w.script && (!w.script->Triggers.empty() || w.script->Machine)) {
    return errs::fail(notAvailable("the script pass"));
  }
  return {};
}

Status stepScriptCasts(World& w, CastObservation*) {
  if (!w.casts.empty()) return errs::fail(notAvailable("resolving script casts"));
  return {};
}

Status runScriptInstant(World& w, std::int32_t index) {
  if (!w.script || index < 0 || static_cast<std::size_t>(index) >= w.script->Instants.size()) {
    return {};
  }
  return errs::fail(notAvailable("running a script instant"));
}

ScriptRowMaps secondGameScriptRows() {
  ScriptRowMaps rows;
  for (std::uint8_t code : {20, 22, 23, 24, 25, 26, 27}) rows.check[code] = checkNotAvailable;
  for (std::uint8_t code : {1, 2, 5, 11, 27, 31, 35, 36, 37, 38, 39}) {
    rows.instant[code] = instantNotAvailable;
  }
  return rows;
}

}  // namespace vellmark::sim
