#include "mapload/scriptops.h"

namespace vellmark::mapload {
namespace {

bool vellmarkNode(const std::vector<zmp::ScriptNode>& nodes, bool condition) {
  for (const zmp::ScriptNode& n : nodes) {
    const auto [op, found] = scriptprofile::OpRow(0, condition, n.Opcode);
    if (found && op.Vellmark) return true;
  }
  return false;
}

}  // namespace

std::string ScriptOperationNameIn(scriptprofile::Ops dialect, bool condition, std::uint32_t id) {
  const auto [op, found] = scriptprofile::OpRow(dialect, condition, id);
  return found && !op.Name.empty() ? op.Name : "Unknown operation";
}

std::vector<ScriptOperation> ScriptOperationsIn(scriptprofile::Ops dialect, bool condition) {
  std::vector<ScriptOperation> out;
  for (const scriptprofile::Op& op : scriptprofile::OpRows(dialect, condition)) {
    if (op.Offered) out.push_back({op.ID, ScriptOperationNameIn(dialect, condition, op.ID)});
  }
  return out;
}

std::pair<std::array<scriptprofile::Slot, 10>, bool> ScriptSignatureIn(scriptprofile::Ops dialect,
                                                                       bool condition,
                                                                       std::uint32_t id,
                                                                       std::uint32_t value) {
  const auto [op, found] = scriptprofile::OpRow(dialect, condition, id);
  if (!found) return {{}, false};
  return op.Slots(value);
}

bool ScriptVellmarkOnly(const zmp::Script& script) {
  // The first game's lists hold every one of the program's own operations.
  return vellmarkNode(script.Conditions, true) || vellmarkNode(script.Actions, false);
}

}  // namespace vellmark::mapload
