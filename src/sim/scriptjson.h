// The JSON forms of a program's records and of the extended script state, as the extension
// record of saves carries them: keys are the field names; the trigger's lists, a pair's group, a
// check's late mark and an instant's slot and late group are left out when empty or zero.
#pragma once

#include <string>
#include <vector>

#include "errs/errs.h"
#include "sim/script.h"

namespace vellmark::sim {

struct ScriptRecordsJSON {
  std::vector<ScriptCheck> Checks;
  std::vector<ScriptInstant> Instants;
  std::vector<ScriptTrigger> Triggers;
  bool operator==(const ScriptRecordsJSON&) const = default;
};

// {"Checks": [...], "Instants": [...], "Triggers": [...]}.
std::string ScriptRecordsToJSON(const ScriptRecordsJSON& records);
// Strict: unknown keys and wrong types are refused with the field's path.
Result<ScriptRecordsJSON> ScriptRecordsFromJSON(std::string_view text);

// The snapshot's Variables, Results, Latches and Cells, each left out when empty; the globals
// travel elsewhere and are never written here.
std::string ScriptExtendedStateToJSON(const ScriptExtendedState& s);
Result<ScriptExtendedState> ScriptExtendedStateFromJSON(std::string_view text);

}  // namespace vellmark::sim
