// The script pass: every 16 ticks the counter register counts, every check writes its register,
// and the triggers fire in program order by their latches.
#include <cstddef>

#include "sim/byteform.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/scripttrace.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

bool compare(std::int32_t cmp, std::int32_t l, std::int32_t r) {
  switch (cmp) {
    case 0:
      return l == r;
    case 1:
      return l != r;
    case 2:
      return l > r;
    case 3:
      return l < r;
    case 4:
      return l >= r;
    case 5:
      return l <= r;
    default:
      return false;
  }
}

// The instants a trigger runs, in slot order; -1 slots are skipped by the caller.
std::size_t slotCount(const ScriptTrigger& t) {
  return t.Actions.empty() ? t.Instants.size() : t.Actions.size();
}

std::int32_t slotAt(const ScriptTrigger& t, std::size_t k) {
  return t.Actions.empty() ? t.Instants[k] : t.Actions[k];
}

void countTick(World& w) {
  const std::int64_t counter = Profile(w.game.dialect).TickRegister;
  if (counter < kRegisters) {
    const auto c = static_cast<std::size_t>(counter);
    w.registers[c] = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.registers[c]) + 1u);
    return;
  }
  setRegisterAt(w, counter,
                static_cast<std::int32_t>(static_cast<std::uint32_t>(registerAt(w, counter)) + 1u));
}

Status runTrigger(World& w, ScriptTrace* trace, CastObservation* observer, std::int32_t index,
                  const ScriptTrigger& t) {
  const bool before = ScriptLatched(w, t.Latch);
  std::int64_t run = -1;
  if (trace) {
    run = static_cast<std::int64_t>(trace->Triggers.size());
    trace->Triggers.push_back({.Trigger = index,
                               .Latch = t.Latch,
                               .Once = t.Once,
                               .LatchBefore = before,
                               .FirstFailed = -1});
  }
  auto decide = [&](ScriptTriggerDecision d) {
    if (!trace) return;
    ScriptTriggerRun& r = trace->Triggers[static_cast<std::size_t>(run)];
    r.Decision = d;
    r.LatchAfter = ScriptLatched(w, t.Latch);
  };
  VM_TRY(const bool blocked, savedTriggerBlocked(w, t));
  if (t.Inert || blocked) {
    decide(0);
    return {};
  }
  if (t.Once && before) {
    decide(1);
    return {};
  }
  setLatch(w, t.Latch, false);
  if (!triggerHolds(w, trace, run, t)) {
    decide(2);
    return {};
  }
  setLatch(w, t.Latch, true);
  decide(before ? 4 : 3);
  const std::int32_t firing = trace ? trace->firing(w, index, t) : -1;
  for (std::size_t k = 0; k < slotCount(t); ++k) {
    const std::int32_t in = slotAt(t, k);
    if (in < 0) continue;
    const ScriptInstant& instant = w.script->Instants()[static_cast<std::size_t>(in)];
    const std::uint64_t hash = trace ? Hash(w) : 0;
    // Keep the program alive across an instant that might replace it.
    const ScriptRef keep = w.script;
    VM_CHECK(runInstantObserved(w, observer, instant));
    if (trace) trace->instantDone(w, firing, static_cast<std::int32_t>(k), in, hash, instant);
  }
  return {};
}

}  // namespace

PairValues pairHolds(const World& w, const ScriptPair& p) {
  const std::int32_t l = checkResult(w, p.Left);
  const std::int32_t r = checkResult(w, p.Right);
  return {l, r, compare(p.Cmp, l, r)};
}

bool triggerHolds(const World& w, ScriptTrace* trace, std::int64_t run, const ScriptTrigger& t) {
  const bool list = !t.Conditions.empty();
  const std::size_t n = list ? t.Conditions.size() : t.Pairs.size();
  bool result = true;
  std::uint32_t group = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const ScriptPair& p = list ? t.Conditions[k] : t.Pairs[k];
    if (!p.Used) continue;
    if (p.Group != group) {
      if (result) return true;
      result = true;
      group = p.Group;
    }
    if (!result) continue;
    const PairValues v = pairHolds(w, p);
    if (trace && run >= 0) {
      ScriptTriggerRun& r = trace->Triggers[static_cast<std::size_t>(run)];
      r.Pairs.push_back({static_cast<std::int32_t>(k), p, v.left, v.right, v.holds});
      if (!v.holds && r.FirstFailed < 0) r.FirstFailed = static_cast<std::int32_t>(k);
    }
    result = v.holds;
  }
  return result;
}

Status scriptPassObserved(World& w, ScriptTrace* trace, CastObservation* observer) {
  // 1, 2.
  countTick(w);
  if (!w.script) return {};
  const ScriptRef program = w.script;
  // 3.
  const auto& checks = program->Checks();
  for (std::size_t i = 0; i < checks.size(); ++i) {
    VM_CHECK(runCheck(w, static_cast<std::int32_t>(i), trace, checks[i]));
  }
  // 4.
  const auto& triggers = program->Triggers();
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    VM_CHECK(runTrigger(w, trace, observer, static_cast<std::int32_t>(i), triggers[i]));
  }
  return {};
}

bool ConditionHolds(const World& w, const ScriptPair& p) {
  if (!w.script) return false;
  const auto checks = static_cast<std::int64_t>(w.script->Checks().size());
  if (p.Left < 0 || p.Left >= checks || p.Right < 0 || p.Right >= checks) return false;
  return pairHolds(w, p).holds;
}

Status runScriptInstant(World& w, std::int32_t index) {
  if (!w.script || index < 0 || static_cast<std::size_t>(index) >= w.script->Instants().size()) {
    return {};
  }
  const ScriptRef keep = w.script;
  return runInstantObserved(w, nullptr, keep->Instants()[static_cast<std::size_t>(index)]);
}

bool scriptInstantRuns(const World& w, const ScriptInstant& in) {
  const ScriptMachine machine = w.script ? w.script->Machine() : ScriptMachine{};
  return machine.supportsInstant(in, w.game.dialect);
}

bool ScriptTriggerBlocked(const World& w, std::int32_t latch) {
  if (!w.script) return false;
  for (const ScriptTrigger& t : w.script->Triggers()) {
    if (t.Latch == latch) {
      const Result<bool> blocked = savedTriggerBlocked(w, t);
      return blocked && *blocked;
    }
  }
  return false;
}

// The trace.

std::int32_t ScriptTrace::firing(const World& w, std::int32_t trigger_index,
                                 const ScriptTrigger& t) {
  ScriptFiring f{.Trigger = trigger_index, .Latch = t.Latch, .Once = t.Once};
  for (std::size_t k = 0; k < t.Pairs.size(); ++k) {
    ScriptPairValue& v = f.Pairs[k];
    v.Index = static_cast<std::int32_t>(k);
    v.Pair = t.Pairs[k];
    if (!t.Pairs[k].Used) continue;
    const PairValues pv = pairHolds(w, t.Pairs[k]);
    v.Left = pv.left;
    v.Right = pv.right;
    v.Result = true;
  }
  Firings.push_back(std::move(f));
  return static_cast<std::int32_t>(Firings.size() - 1);
}

void ScriptTrace::instantDone(const World& w, std::int32_t firing_index, std::int32_t slot,
                              std::int32_t instant_index, std::uint64_t before_hash,
                              const ScriptInstant& in) {
  if (firing_index < 0) return;
  ScriptInstantRun r{.Slot = slot, .Instant = instant_index, .Op = in.Op};
  if (in.Op == 6) {
    r.SubCommand = in.Args[0];
    r.HasSubCommand = true;
  }
  r.Supported = scriptInstantRuns(w, in);
  r.BeforeHash = before_hash;
  r.AfterHash = Hash(w);
  r.Outcome = !r.Supported ? 0 : (r.AfterHash == r.BeforeHash ? 1 : 2);
  Firings[static_cast<std::size_t>(firing_index)].Instants.push_back(r);
  if (at) at(w);
}

}  // namespace vellmark::sim
