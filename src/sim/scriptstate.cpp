// The script state a world keeps: register access, the sizes of the lists that follow the
// program, presets, the extended state snapshot, script globals and undying units.
#include <algorithm>
#include <utility>

#include "gofmt/gofmt.h"
#include "sim/death.h"
#include "sim/identities.h"
#include "sim/script.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

using gofmt::errorf;

constexpr std::int32_t kConstantCheck = 0x10002;
constexpr std::int32_t kHealthBelow = 0x4101;
constexpr std::int32_t kSetUndying = 0x4100;
constexpr std::int32_t kGlobalLow = 1;
constexpr std::int32_t kGlobalHigh = 1024;

bool extendedProgram(const World& w) {
  return w.script && w.script->Extended();
}

template <typename T>
void fitList(std::vector<T>& list, std::size_t n) {
  if (list.size() != n) list.resize(n);
}

}  // namespace

std::int64_t registerLimit(const World& w) {
  if (extendedProgram(w)) return w.script->Variables();
  return Profile(w.game.dialect).Registers;
}

std::int32_t registerAt(const World& w, std::int64_t n) {
  if (n < 0 || n >= registerLimit(w)) return 0;
  if (n < kRegisters) return w.registers[static_cast<std::size_t>(n)];
  const auto v = static_cast<std::size_t>(n - kRegisters);
  return v < w.scriptVars.size() ? w.scriptVars[v] : 0;
}

void setRegisterAt(World& w, std::int64_t n, std::int32_t value) {
  if (n < 0 || n >= registerLimit(w)) return;
  if (n < kRegisters) {
    w.registers[static_cast<std::size_t>(n)] = value;
    return;
  }
  const auto v = static_cast<std::size_t>(n - kRegisters);
  if (v >= w.scriptVars.size()) fitScriptState(w);
  if (v < w.scriptVars.size()) w.scriptVars[v] = value;
}

std::int32_t checkResult(const World& w, std::int64_t n) {
  if (!extendedProgram(w)) return registerAt(w, n);
  if (n < 0 || static_cast<std::uint64_t>(n) >= w.scriptResults.size()) return 0;
  return w.scriptResults[static_cast<std::size_t>(n)];
}

void writeCheckResult(World& w, const ScriptCheck& c, std::int32_t value) {
  if (!extendedProgram(w)) {
    setRegisterAt(w, c.Register, value);
    return;
  }
  if (c.Register >= 0 && static_cast<std::size_t>(c.Register) < w.scriptResults.size()) {
    w.scriptResults[static_cast<std::size_t>(c.Register)] = value;
  }
}

void fitScriptState(World& w) {
  if (extendedProgram(w)) {
    const Script& s = *w.script;
    const std::uint32_t vars = s.Variables();
    fitList(w.scriptVars, vars > kRegisters ? vars - kRegisters : 0);
    fitList(w.scriptResults, s.Checks().size());
    const std::uint32_t latches = s.Machine().latches;
    fitList(w.latchTail, latches > kLatches ? latches - kLatches : 0);
    fitList(w.scriptCells, s.Checks().size());
    return;
  }
  const int registers = Profile(w.game.dialect).Registers;
  fitList(w.scriptVars, static_cast<std::size_t>(std::max(registers - kRegisters, 0)));
  fitList(w.scriptResults, 0);
  fitList(w.latchTail, 0);
  fitList(w.scriptCells, 0);
}

void presetRegisters(World& w) {
  if (!w.script) return;
  for (const ScriptCheck& c : w.script->Checks()) {
    if (c.Op == kConstantCheck) writeCheckResult(w, c, c.Args[0]);
  }
}

std::pair<std::int64_t, std::int64_t> ScriptCounters(const World& w) {
  return {w.won, w.lost};
}

std::int32_t ScriptRegister(const World& w, std::int64_t n) {
  return registerAt(w, n);
}

std::array<std::int32_t, kRegisters> ScriptRegisters(const World& w) {
  return w.registers;
}

std::vector<std::int32_t> ScriptRegistersBeyond(const World& w) {
  if (extendedProgram(w)) return {};
  return w.scriptVars;
}

std::array<std::uint8_t, 48> RawSessionHead(const World& w) {
  return w.rawSessionHead;
}

std::array<std::uint8_t, 400> RawSessionMid(const World& w) {
  return w.rawSessionMid;
}

void SetRawSessionHead(World& w, const std::array<std::uint8_t, 48>& head) {
  w.rawSessionHead = head;
}

void SetRawSessionMid(World& w, const std::array<std::uint8_t, 400>& mid) {
  w.rawSessionMid = mid;
}

bool ScriptLatched(const World& w, std::int64_t n) {
  if (n < 0) return false;
  if (n < kLatches) return w.latches[static_cast<std::size_t>(n)] != 0;
  const auto t = static_cast<std::uint64_t>(n - kLatches);
  return t < w.latchTail.size() && w.latchTail[static_cast<std::size_t>(t)] != 0;
}

void setLatch(World& w, std::int64_t n, bool set) {
  if (n < 0) return;
  const std::uint8_t v = set ? 1 : 0;
  if (n < kLatches) {
    w.latches[static_cast<std::size_t>(n)] = v;
    return;
  }
  const auto t = static_cast<std::uint64_t>(n - kLatches);
  if (t < w.latchTail.size()) w.latchTail[static_cast<std::size_t>(t)] = v;
}

ScriptExtendedState ScriptExtendedStateOf(const World& w) {
  ScriptExtendedState s;
  s.Globals = w.globals;
  if (!extendedProgram(w)) return s;
  s.Variables = w.scriptVars;
  s.Results = w.scriptResults;
  s.Latches = w.latchTail;
  if (std::any_of(w.scriptCells.begin(), w.scriptCells.end(),
                  [](const ScriptCell& c) { return c.Seen; })) {
    s.Cells = w.scriptCells;
  }
  return s;
}

Status RestoreScriptExtendedState(World& w, const ScriptExtendedState& s) {
  const bool ext = extendedProgram(w);
  const std::size_t vars = ext ? w.scriptVars.size() : 0;
  const std::size_t results = ext ? w.scriptResults.size() : 0;
  const std::size_t latches = ext ? w.latchTail.size() : 0;
  // 1 to 4.
  if (s.Variables.size() != vars || s.Results.size() != results || s.Latches.size() != latches) {
    return errs::fail(
        errorf("sim: extended script state holds %d variables, %d results and %d "
               "latches, the program %d, %d and %d",
               s.Variables.size(), s.Results.size(), s.Latches.size(), vars, results, latches));
  }
  if (!s.Cells.empty() && s.Cells.size() != results) {
    return errs::fail(errorf("sim: extended script state holds %d remembered cells, the program %d",
                             s.Cells.size(), results));
  }
  for (std::uint8_t l : s.Latches) {
    if (l > 1) return errs::fail("sim: an extended script latch is neither 0 nor 1");
  }
  VM_CHECK(validScriptGlobals(s.Globals));
  // 5, 6.
  w.globals = s.Globals;
  if (ext) {
    w.scriptVars = s.Variables;
    w.scriptResults = s.Results;
    w.latchTail = s.Latches;
    w.scriptCells = s.Cells;
    fitList(w.scriptCells, results);
  }
  return {};
}

// Script globals.

Status validScriptGlobals(const std::vector<ScriptGlobal>& globals) {
  std::int32_t previous = 0;
  for (const ScriptGlobal& g : globals) {
    if (g.ID < kGlobalLow || g.ID > kGlobalHigh) {
      return errs::fail(errorf("sim: global %d is outside %d..%d", g.ID, kGlobalLow, kGlobalHigh));
    }
    if (g.ID <= previous) {
      return errs::fail(errorf("sim: global %d stands twice or out of order", g.ID));
    }
    previous = g.ID;
  }
  return {};
}

Status SeatScriptGlobals(World& w, std::vector<ScriptGlobal> globals) {
  std::stable_sort(globals.begin(), globals.end(),
                   [](const ScriptGlobal& a, const ScriptGlobal& b) { return a.ID < b.ID; });
  VM_CHECK(validScriptGlobals(globals));
  w.globals = std::move(globals);
  return {};
}

std::int64_t globalIndex(const World& w, std::int32_t id) {
  const auto it = std::lower_bound(w.globals.begin(), w.globals.end(), id,
                                   [](const ScriptGlobal& g, std::int32_t v) { return g.ID < v; });
  if (it == w.globals.end() || it->ID != id) return -1;
  return it - w.globals.begin();
}

void setGlobal(World& w, std::int32_t id, std::int32_t value) {
  const std::int64_t i = globalIndex(w, id);
  if (i < 0) return;
  std::vector<ScriptGlobal> copy = w.globals;
  copy[static_cast<std::size_t>(i)].Value = value;
  w.globals = std::move(copy);
}

std::int32_t globalValue(const World& w, std::int32_t id) {
  const std::int64_t i = globalIndex(w, id);
  return i < 0 ? 0 : w.globals[static_cast<std::size_t>(i)].Value;
}

Status setUndying(World& w, std::size_t row, bool on) {
  Entity& e = w.entities[row];
  if (on) {
    if (Alive(e)) e.Undying = true;
    return {};
  }
  if (!e.Undying) return {};
  e.Undying = false;
  return clearFelled(w, row);
}

Status VellmarkNodeValue(bool is_check, std::int32_t op, std::int64_t value) {
  if (is_check && op == kHealthBelow && (value < -32768 || value > 32767)) {
    return errs::fail(errorf("health below %d is outside %d..%d", value, -32768, 32767));
  }
  if (!is_check && op == kSetUndying && value != 0 && value != 1) {
    return errs::fail(errorf("undying is 1 (set) or 0 (clear), not %d", value));
  }
  return {};
}

Status validateVellmarkNodes(const std::vector<ScriptCheck>& checks,
                             const std::vector<ScriptInstant>& instants) {
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (auto r = VellmarkNodeValue(true, checks[i].Op, checks[i].Args[0]); !r) {
      return errs::fail(errs::wrapping(
          errorf("sim: script check %d: %s", i, r.error().message()).message(), r.error()));
    }
  }
  for (std::size_t i = 0; i < instants.size(); ++i) {
    if (auto r = VellmarkNodeValue(false, instants[i].Op, instants[i].Args[0]); !r) {
      return errs::fail(errs::wrapping(
          errorf("sim: script instant %d: %s", i, r.error().message()).message(), r.error()));
    }
  }
  return {};
}

// Putting programs back.

Status RestoreScriptProgram(World& w, const ScriptRef& program) {
  if (!program) return errs::fail("sim: cannot restore an absent script program");
  if (dialectOf(w.script.get()) != program->Dialect()) {
    return errs::fail("sim: cannot change restored script dialect");
  }
  VM_TRY(ScriptRef rebuilt,
         program->Recompile(program->Checks(), program->Instants(), program->Triggers()));
  w.script = std::move(rebuilt);
  fitScriptState(w);
  reserveScriptEntityIDs(w);
  return {};
}

namespace {

// Fills the expected record's missing units from the bound one; true when a unit was given.
template <typename Record>
bool bindUnits(Record& expected, const Record& bound) {
  bool gave = false;
  if (!expected.HasUnit && bound.HasUnit) {
    expected.Unit = bound.Unit;
    expected.HasUnit = true;
    gave = true;
  }
  if (!expected.HasUnit2 && bound.HasUnit2) {
    expected.Unit2 = bound.Unit2;
    expected.HasUnit2 = true;
    gave = true;
  }
  return gave;
}

template <typename Record>
bool bindAll(std::vector<Record> expected, const std::vector<Record>& bound, bool& gave) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    gave = bindUnits(expected[i], bound[i]) || gave;
    if (!(expected[i] == bound[i])) return false;
  }
  return true;
}

}  // namespace

bool RestoreScriptBindings(World& w, const ScriptRef& expected, const ScriptRef& bound) {
  // 1.
  if (!w.script || !expected || !bound || expected->Dialect() != bound->Dialect() ||
      !sameScriptProgram(*w.script, *expected)) {
    return false;
  }
  // 2, 3.
  if (bound->Checks().size() != expected->Checks().size() ||
      bound->Instants().size() != expected->Instants().size() ||
      !(bound->Machine() == expected->Machine()) || bound->Triggers() != expected->Triggers()) {
    return false;
  }
  // 4.
  bool gave = false;
  if (!bindAll(expected->Checks(), bound->Checks(), gave)) return false;
  if (!bindAll(expected->Instants(), bound->Instants(), gave)) return false;
  // 5.
  if (!gave) return false;
  auto rebuilt = bound->Recompile(bound->Checks(), bound->Instants(), bound->Triggers());
  if (!rebuilt) return false;
  w.script = std::move(*rebuilt);
  reserveScriptEntityIDs(w);
  return true;
}

}  // namespace vellmark::sim
