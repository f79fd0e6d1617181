#include "sim/world.h"

namespace vellmark::sim {

void initializeKES2Script(World& w) {
  w.game = newGameProfile(w.script ? w.script->Dialect : 0);
  if (w.game.holdsScriptState) {
    w.kes2 = Kes2ScriptState{};
  } else {
    w.kes2.reset();
  }
}

void setRegisterAt(World& w, std::uint32_t reg, std::int32_t value) {
  if (reg < kRegisters) {
    w.registers[reg] = value;
    return;
  }
  const std::size_t var = reg - kRegisters;
  if (var < w.scriptVars.size()) w.scriptVars[var] = value;
}

}  // namespace vellmark::sim
