// Building a script program: register ownership, latches, trigger shapes, the gaps this engine
// cannot run and the triggers that read them.
#include "sim/script.h"

#include <algorithm>
#include <utility>

#include "gofmt/gofmt.h"
#include "scriptprofile/profile.h"
#include "sim/scripts.h"

namespace vellmark::sim {
namespace {

using gofmt::errorf;

constexpr std::uint32_t kMaxVariables = 4096;
constexpr std::size_t kExtendedTriggers = 10000;
constexpr std::int64_t kExtendedLatches = 10000;
constexpr std::size_t kExtendedPairs = 64;
constexpr std::size_t kExtendedActions = 64;
constexpr std::int32_t kGroupCommand = 6;

bool commonCheck(std::int32_t op) {
  return (op >= 1 && op <= 19) || op == 21 || op == 0x4101 || op == 0x10002;
}

bool commonInstant(const ScriptInstant& in) {
  const std::int32_t op = in.Op;
  if (op == kGroupCommand) {
    switch (in.Args[0]) {
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 10:
      case 11:
      case 14:
      case 15:
      case 17:
        return true;
      default:
        return false;
    }
  }
  return (op >= 2 && op <= 5) || op == 7 || op == 8 || op == 10 || op == 12 || op == 13 ||
         (op >= 16 && op <= 26) || (op >= 28 && op <= 30) || (op >= 32 && op <= 34) || op == 0x4100;
}

// The extended-operation table: not listed is unsupported; listed runs on the extended machine
// and, when the row is original, on the games' machines too.
bool extendedRow(bool condition, std::int32_t op, bool extended) {
  if (op < 0) return false;
  const scriptprofile::ExtendedOp* row =
      scriptprofile::ExtendedOpAt(condition, static_cast<std::uint32_t>(op));
  return row != nullptr && (extended || row->Original);
}

const ScriptRowMaps* rowsOf(ScriptDialect dialect) {
  return newGameProfile(dialect).scriptRows;
}

bool dialectCheckRow(ScriptDialect dialect, std::int32_t op) {
  const ScriptRowMaps* rows = rowsOf(dialect);
  return rows != nullptr && op >= 0 && op < 256 &&
         rows->check.contains(static_cast<std::uint8_t>(op));
}

bool dialectInstantRow(ScriptDialect dialect, std::int32_t op) {
  const ScriptRowMaps* rows = rowsOf(dialect);
  return rows != nullptr && op >= 0 && op < 256 &&
         rows->instant.contains(static_cast<std::uint8_t>(op));
}

Status checkTriggerLists(const ScriptTrigger& t, std::size_t index, bool extended) {
  if (!extended) {
    if (!t.Conditions.empty() || !t.Actions.empty()) {
      return errs::fail(errorf(
          "sim: script trigger %d holds a condition or action list outside an extended script",
          index));
    }
    return {};
  }
  bool record_slot = t.Instants != std::array<std::int32_t, 4>{-1, -1, -1, -1};
  for (const ScriptPair& p : t.Pairs) record_slot = record_slot || p != ScriptPair{};
  if (record_slot) {
    return errs::fail(errorf("sim: extended script trigger %d uses a record slot", index));
  }
  if (t.Conditions.size() > kExtendedPairs || t.Actions.size() > kExtendedActions) {
    return errs::fail(errorf(
        "sim: extended script trigger %d holds %d conditions and %d actions, at most %d and %d",
        index, t.Conditions.size(), t.Actions.size(), kExtendedPairs, kExtendedActions));
  }
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < t.Conditions.size(); ++i) {
    const ScriptPair& p = t.Conditions[i];
    const bool in_order = i == 0 ? p.Group == 0 : (p.Group == previous || p.Group == previous + 1);
    if (!p.Used || !in_order) {
      return errs::fail(
          errorf("sim: extended script trigger %d condition %d is in group %d after group %d",
                 index, i, p.Group, i == 0 ? 0 : previous));
    }
    previous = p.Group;
  }
  return {};
}

}  // namespace

bool scriptCheckSupported(std::int32_t op) {
  return commonCheck(op) || extendedRow(true, op, true);
}

bool scriptInstantSupported(const ScriptInstant& in) {
  return commonInstant(in) || extendedRow(false, in.Op, true);
}

bool ScriptMachine::supportsCheck(std::int32_t op, ScriptDialect dialect) const {
  return commonCheck(op) || extendedRow(true, op, extended) || dialectCheckRow(dialect, op);
}

bool ScriptMachine::supportsInstant(const ScriptInstant& in, ScriptDialect dialect) const {
  return commonInstant(in) || extendedRow(false, in.Op, extended) ||
         dialectInstantRow(dialect, in.Op);
}

bool Script::registerUnsupported(std::int64_t reg) const {
  return reg >= 0 && static_cast<std::uint64_t>(reg) < unsupportedRegisters_.size() &&
         unsupportedRegisters_[static_cast<std::size_t>(reg)];
}

Script::Owner Script::RegisterOwner(std::int32_t reg) const {
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    if (checks_[i].Register == reg) {
      return {static_cast<std::int32_t>(i), checks_[i], true};
    }
  }
  return {};
}

Result<ScriptRef> newScriptOn(ScriptDialect dialect, bool extended, std::uint32_t variables,
                              std::uint32_t, std::int64_t register_cap,
                              std::vector<ScriptCheck> checks, std::vector<ScriptInstant> instants,
                              std::vector<ScriptTrigger> triggers) {
  // 1.
  const scriptprofile::Profile row = Profile(dialect);
  // 2.
  if (extended && triggers.size() > kExtendedTriggers) {
    return errs::fail(errorf("sim: an extended script holds %d triggers, at most %d",
                             triggers.size(), kExtendedTriggers));
  }
  // 3.
  std::int64_t registers = 0;
  if (extended) {
    registers = static_cast<std::int64_t>(checks.size());
  } else {
    registers = register_cap > 0 ? register_cap : row.Registers;
  }
  const std::int64_t kept_cap = register_cap <= 0 ? register_cap : 0;
  const std::int64_t latch_capacity = extended ? kExtendedLatches : row.Latches;

  auto s = std::make_shared<Script>();
  // 4.
  std::vector<std::int64_t> owner(static_cast<std::size_t>(std::max<std::int64_t>(registers, 0)),
                                  -1);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const std::int64_t r = checks[i].Register;
    if (r < 0 || r >= registers) {
      return errs::fail(
          errorf("sim: script check %d owns register %d, the file has %d", i, r, registers));
    }
    std::int64_t& o = owner[static_cast<std::size_t>(r)];
    if (o >= 0) {
      return errs::fail(errorf("sim: script checks %d and %d both own register %d", o, i, r));
    }
    o = static_cast<std::int64_t>(i);
  }
  // 5.
  VM_CHECK(validateVellmarkNodes(checks, instants));

  ScriptMachine machine{
      .extended = extended, .variables = variables, .latches = 0, .registerCap = kept_cap};
  // 6.
  s->unsupportedRegisters_.assign(owner.size(), false);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const ScriptCheck& c = checks[i];
    if (c.Late || machine.supportsCheck(c.Op, dialect)) continue;
    s->gaps_.push_back({0, c.Op, static_cast<std::int32_t>(i), 0});
    s->unsupportedRegisters_[static_cast<std::size_t>(c.Register)] = true;
  }
  for (std::size_t i = 0; i < instants.size(); ++i) {
    const ScriptInstant& in = instants[i];
    if (machine.supportsInstant(in, dialect)) continue;
    s->gaps_.push_back(
        {1, in.Op, static_cast<std::int32_t>(i), in.Op == kGroupCommand ? in.Args[0] : 0});
  }
  // 7.
  std::int64_t latch_count = 0;
  for (std::size_t ti = 0; ti < triggers.size(); ++ti) {
    ScriptTrigger& t = triggers[ti];
    t.Inert = false;
    if (t.Latch < 0 || t.Latch >= latch_capacity) {
      return errs::fail(errorf("sim: script trigger %d latches at %d, the array holds %d", ti,
                               t.Latch, latch_capacity));
    }
    latch_count = std::max<std::int64_t>(latch_count, std::int64_t{t.Latch} + 1);
    VM_CHECK(checkTriggerLists(t, ti, extended));
    for (std::size_t k = 0; k < t.Pairs.size(); ++k) {
      if (t.Pairs[k].Used && t.Pairs[k].Group != 0) {
        return errs::fail(
            errorf("sim: script trigger %d pair %d is in group %d, a record pair "
                   "is in group 0",
                   ti, k, t.Pairs[k].Group));
      }
    }
    const std::int64_t low = extended ? -1 : 0;
    const bool list = !t.Conditions.empty();
    const std::size_t pairs = list ? t.Conditions.size() : t.Pairs.size();
    for (std::size_t k = 0; k < pairs; ++k) {
      const ScriptPair& p = list ? t.Conditions[k] : t.Pairs[k];
      if (!p.Used) continue;
      if (p.Left < low || p.Left >= registers || p.Right < low || p.Right >= registers) {
        return errs::fail(
            errorf("sim: script trigger %d pair %d reads registers %d and %d, "
                   "the file has %d",
                   ti, k, p.Left, p.Right, registers));
      }
      if (s->registerUnsupported(p.Left) || s->registerUnsupported(p.Right)) t.Inert = true;
    }
    const bool actions = !t.Actions.empty();
    const std::size_t slots = actions ? t.Actions.size() : t.Instants.size();
    for (std::size_t k = 0; k < slots; ++k) {
      const std::int32_t in = actions ? t.Actions[k] : t.Instants[k];
      if (in == -1 && !actions) continue;
      if (in < 0 || static_cast<std::size_t>(in) >= instants.size()) {
        return errs::fail(errorf("sim: script trigger %d instant slot %d names instant %d of %d",
                                 ti, k, in, instants.size()));
      }
    }
    if (t.Inert) s->inert_.push_back(static_cast<std::uint32_t>(ti));
  }
  // 8.
  machine.latches = extended ? static_cast<std::uint32_t>(latch_count) : 0;
  s->dialect_ = dialect;
  s->machine_ = machine;
  s->registers_ = registers;
  s->checks_ = std::move(checks);
  s->instants_ = std::move(instants);
  s->triggers_ = std::move(triggers);
  return ScriptRef(std::move(s));
}

Result<ScriptRef> NewScript(std::vector<ScriptCheck> checks, std::vector<ScriptInstant> instants,
                            std::vector<ScriptTrigger> triggers) {
  return newScriptOn(0, false, 0, 0, 0, std::move(checks), std::move(instants),
                     std::move(triggers));
}

Result<ScriptRef> NewKES2Script(std::vector<ScriptCheck> checks,
                                std::vector<ScriptInstant> instants,
                                std::vector<ScriptTrigger> triggers) {
  return newScriptOn(1, false, 0, 0, 0, std::move(checks), std::move(instants),
                     std::move(triggers));
}

Result<ScriptRef> NewExtendedScript(ScriptDialect dialect, std::uint32_t variables,
                                    std::vector<ScriptCheck> checks,
                                    std::vector<ScriptInstant> instants,
                                    std::vector<ScriptTrigger> triggers) {
  if (variables > kMaxVariables) {
    return errs::fail(
        errorf("sim: an extended script holds %d variables, at most %d", variables, kMaxVariables));
  }
  if (dialect >= 2) return errs::fail(errorf("sim: invalid script dialect %d", dialect));
  return newScriptOn(dialect, true, variables, 0, 0, std::move(checks), std::move(instants),
                     std::move(triggers));
}

Result<ScriptRef> Script::Recompile(std::vector<ScriptCheck> checks,
                                    std::vector<ScriptInstant> instants,
                                    std::vector<ScriptTrigger> triggers) const {
  return newScriptOn(dialect_, machine_.extended, machine_.variables, machine_.latches,
                     machine_.registerCap, std::move(checks), std::move(instants),
                     std::move(triggers));
}

Result<ScriptRef> Script::WithVIP(EntityID unit) const {
  std::int64_t range = 0;
  if (machine_.extended) {
    range = static_cast<std::int64_t>(checks_.size()) + 1;
  } else {
    range = registers_ > 0 ? registers_ : 100;
  }
  std::vector<bool> owned(static_cast<std::size_t>(range), false);
  for (const ScriptCheck& c : checks_) {
    if (c.Register >= 0 && c.Register < range) owned[static_cast<std::size_t>(c.Register)] = true;
  }
  const auto free = std::find(owned.begin(), owned.end(), false);
  if (free == owned.end()) {
    return errs::fail(errorf("sim: cannot add a VIP check: all %d registers are owned", range));
  }
  std::vector<ScriptCheck> checks = checks_;
  ScriptCheck vip;
  vip.Op = 18;
  vip.Register = static_cast<std::int32_t>(free - owned.begin());
  vip.Unit = unit;
  vip.HasUnit = true;
  checks.push_back(vip);
  return Recompile(std::move(checks), instants_, triggers_);
}

bool sameScriptProgram(const Script& a, const Script& b) {
  return a.Dialect() == b.Dialect() && a.Machine() == b.Machine() && a.Checks() == b.Checks() &&
         a.Instants() == b.Instants() && a.Triggers() == b.Triggers();
}

}  // namespace vellmark::sim
