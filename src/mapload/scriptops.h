// The editor's queries of the script catalogue: an operation's name, the offered operations of
// a dialect, an operation's slots, and whether a map script uses operations only this program
// runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/zmp/script.h"
#include "scriptprofile/catalogue.h"

namespace vellmark::mapload {

struct ScriptOperation {
  std::uint32_t Opcode = 0;
  std::string Name;
  bool operator==(const ScriptOperation&) const = default;
};

// The catalogue name, or "Unknown operation" for a missing operation or an empty name.
std::string ScriptOperationNameIn(scriptprofile::Ops dialect, bool condition, std::uint32_t id);
// The offered operations of the dialect and kind, in catalogue order.
std::vector<ScriptOperation> ScriptOperationsIn(scriptprofile::Ops dialect, bool condition);
// The operation's slots for a stored variant value; ten zero slots and false when it is missing.
std::pair<std::array<scriptprofile::Slot, 10>, bool> ScriptSignatureIn(scriptprofile::Ops dialect,
                                                                       bool condition,
                                                                       std::uint32_t id,
                                                                       std::uint32_t value);
// Whether a node of the script names one of the program's own operations.
bool ScriptVellmarkOnly(const zmp::Script& script);

}  // namespace vellmark::mapload
