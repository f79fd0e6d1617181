// The compiled mission script and the script state a world keeps: the program's checks,
// instants and triggers, validated once when the program is built and read-only afterwards,
// and the registers, latches, counters and the second game's scenario bank.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "errs/errs.h"

#include "sim/ids.h"
#include "sim/profile.h"

namespace vellmark::sim {

struct World;

// One condition: computes a number into the register it owns.
struct ScriptCheck {
  std::int32_t Op = 0;
  std::int32_t Register = 0;
  std::array<std::int32_t, 10> Args{};
  EntityID Unit = 0;
  EntityID Unit2 = 0;
  bool HasUnit = false;
  bool HasUnit2 = false;
  std::uint32_t Group = 0;
  bool HasGroup = false;
  std::uint32_t Player = 0;
  std::uint32_t Player2 = 0;
  bool HasPlayer = false;
  bool HasPlayer2 = false;
  std::uint16_t Item = 0;
  bool HasItem = false;
  std::uint32_t Structure = 0;
  bool HasStructure = false;
  // The check depends on a reference bound at run time: it never runs and is never a gap.
  bool Late = false;
  friend bool operator==(const ScriptCheck&, const ScriptCheck&) = default;
};

// One action.
struct ScriptInstant {
  std::int32_t Op = 0;
  std::array<std::int32_t, 10> Args{};
  EntityID Unit = 0;
  std::uint32_t Group = 0;
  std::uint32_t Player = 0;
  bool HasUnit = false;
  bool HasGroup = false;
  bool HasPlayer = false;
  EntityID Unit2 = 0;
  bool HasUnit2 = false;
  std::uint16_t Item = 0;
  bool HasItem = false;
  std::uint32_t Structure = 0;
  bool HasStructure = false;
  std::int32_t Slot = 0;  // the record slot the compiler took it from
  bool LateGroup = false;
  friend bool operator==(const ScriptInstant&, const ScriptInstant&) = default;
};

// One comparison of two registers: 0 equal, 1 not equal, 2 greater, 3 less, 4 at least, 5 at
// most; any other code never holds.
struct ScriptPair {
  std::int32_t Left = 0;
  std::int32_t Right = 0;
  std::int32_t Cmp = 0;
  bool Used = false;
  std::uint32_t Group = 0;
  friend bool operator==(const ScriptPair&, const ScriptPair&) = default;
};

struct ScriptTrigger {
  std::array<ScriptPair, 3> Pairs{};
  std::array<std::int32_t, 4> Instants{};  // -1: an empty slot
  bool Once = false;
  std::int32_t Latch = 0;
  bool Inert = false;  // set by the build: a pair reads an unsupported check's register
  // Extended programs only: the free-length condition and action lists.
  std::vector<ScriptPair> Conditions;
  std::vector<std::int32_t> Actions;
  bool Equal(const ScriptTrigger& other) const { return *this == other; }
  friend bool operator==(const ScriptTrigger&, const ScriptTrigger&) = default;
};

// A trigger whose four slots are empty.
inline ScriptTrigger emptyTrigger() {
  ScriptTrigger t;
  t.Instants = {-1, -1, -1, -1};
  return t;
}

using ScriptGapKind = std::uint8_t;  // 0 a check, 1 an instant

// A check or instant this engine cannot run.
struct ScriptGap {
  ScriptGapKind Kind = 0;
  std::int32_t Op = 0;
  std::int32_t Index = 0;
  std::int32_t Sub = 0;  // the group command's sub-command
  friend bool operator==(const ScriptGap&, const ScriptGap&) = default;
};

// Which machine runs a program, and its sizes.
struct ScriptMachine {
  bool extended = false;
  std::uint32_t variables = 0;  // extended: registers 0..variables-1 are variables
  std::uint32_t latches = 0;    // extended: the highest latch used plus one
  std::int64_t registerCap = 0;
  bool supportsCheck(std::int32_t op, ScriptDialect dialect) const;
  bool supportsInstant(const ScriptInstant& in, ScriptDialect dialect) const;
  friend bool operator==(const ScriptMachine&, const ScriptMachine&) = default;
};

class Script;
using ScriptRef = std::shared_ptr<const Script>;

// A validated program. Immutable: every change builds a new program through the same checks.
class Script {
 public:
  ScriptDialect Dialect() const { return dialect_; }
  const ScriptMachine& Machine() const { return machine_; }
  bool Extended() const { return machine_.extended; }
  std::uint32_t Variables() const { return machine_.variables; }
  std::int64_t Registers() const { return registers_; }
  bool Empty() const { return checks_.empty() && instants_.empty() && triggers_.empty(); }
  const std::vector<ScriptCheck>& Checks() const { return checks_; }
  const std::vector<ScriptInstant>& Instants() const { return instants_; }
  const std::vector<ScriptTrigger>& Triggers() const { return triggers_; }
  const std::vector<ScriptGap>& Unsupported() const { return gaps_; }
  const std::vector<std::uint32_t>& InertTriggers() const { return inert_; }
  // Whether a check of this program owns the register (none: the register reads unsupported).
  bool registerUnsupported(std::int64_t reg) const;
  struct Owner {
    std::int32_t index = -1;
    ScriptCheck check;
    bool ok = false;
  };
  Owner RegisterOwner(std::int32_t reg) const;

  // A new program from new tables with this program's dialect and machine.
  Result<ScriptRef> Recompile(std::vector<ScriptCheck> checks, std::vector<ScriptInstant> instants,
                              std::vector<ScriptTrigger> triggers) const;
  // A new program with a check that raises `lost` while the unit is dead.
  Result<ScriptRef> WithVIP(EntityID unit) const;

  friend bool operator==(const Script&, const Script&) = default;

 private:
  friend Result<ScriptRef> newScriptOn(ScriptDialect, bool, std::uint32_t, std::uint32_t,
                                       std::int64_t, std::vector<ScriptCheck>,
                                       std::vector<ScriptInstant>, std::vector<ScriptTrigger>);
  ScriptDialect dialect_ = 0;
  ScriptMachine machine_;
  std::int64_t registers_ = 0;
  std::vector<ScriptCheck> checks_;
  std::vector<ScriptInstant> instants_;
  std::vector<ScriptTrigger> triggers_;
  std::vector<ScriptGap> gaps_;
  std::vector<std::uint32_t> inert_;
  std::vector<bool> unsupportedRegisters_;
};

// The one builder behind the constructors; `latches` is recomputed from the triggers.
Result<ScriptRef> newScriptOn(ScriptDialect dialect, bool extended, std::uint32_t variables,
                              std::uint32_t latches, std::int64_t register_cap,
                              std::vector<ScriptCheck> checks, std::vector<ScriptInstant> instants,
                              std::vector<ScriptTrigger> triggers);
// A first-game program on the plain machine.
Result<ScriptRef> NewScript(std::vector<ScriptCheck> checks, std::vector<ScriptInstant> instants,
                            std::vector<ScriptTrigger> triggers);
// A second-game program on the plain machine.
Result<ScriptRef> NewKES2Script(std::vector<ScriptCheck> checks,
                                std::vector<ScriptInstant> instants,
                                std::vector<ScriptTrigger> triggers);
// A program on the extended machine with up to 4096 variables.
Result<ScriptRef> NewExtendedScript(ScriptDialect dialect, std::uint32_t variables,
                                    std::vector<ScriptCheck> checks,
                                    std::vector<ScriptInstant> instants,
                                    std::vector<ScriptTrigger> triggers);

// Whether the common catalogue runs the operation on any machine.
bool scriptCheckSupported(std::int32_t op);
bool scriptInstantSupported(const ScriptInstant& in);

// Equality of two programs, every field compared.
bool sameScriptProgram(const Script& a, const Script& b);

// The dialect of a possibly absent program: 0 without one.
inline ScriptDialect dialectOf(const Script* s) {
  return s != nullptr ? s->Dialect() : 0;
}

// A script global: a numbered variable a mod declares for its maps.
struct ScriptGlobal {
  std::int32_t ID = 0;
  std::int32_t Value = 0;
  friend bool operator==(const ScriptGlobal&, const ScriptGlobal&) = default;
};

// A cell an extended program's check last saw its unit on.
struct ScriptCell {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool Seen = false;
  friend bool operator==(const ScriptCell&, const ScriptCell&) = default;
};

// One (owner, group) of the second game's group activity list.
struct Kes2GroupActivity {
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  bool Forced = false;
  friend bool operator==(const Kes2GroupActivity&, const Kes2GroupActivity&) = default;
};

inline constexpr std::size_t kScenarioEntries = 1024;

// The second game's script state: the scenario bank and the group activity list, strictly
// ascending by (owner, group).
struct Kes2ScriptState {
  std::array<std::int32_t, kScenarioEntries> Scenario{};
  std::vector<Kes2GroupActivity> Groups;
  friend bool operator==(const Kes2ScriptState&, const Kes2ScriptState&) = default;
};

// A snapshot of the extended script state for the extension record of saves.
struct ScriptExtendedState {
  std::vector<std::int32_t> Variables;
  std::vector<std::int32_t> Results;
  std::vector<std::uint8_t> Latches;
  std::vector<ScriptCell> Cells;
  std::vector<ScriptGlobal> Globals;
  friend bool operator==(const ScriptExtendedState&, const ScriptExtendedState&) = default;
};

// Chooses the world's profile from its script's dialect and builds the second game's state.
void initializeKES2Script(World& w);
// Sizes the script lists for the world's program.
void fitScriptState(World& w);
// Stores every constant check's value into its register.
void presetRegisters(World& w);

// Register access: out-of-range reads give 0 and out-of-range writes are dropped.
std::int64_t registerLimit(const World& w);
std::int32_t registerAt(const World& w, std::int64_t n);
void setRegisterAt(World& w, std::int64_t n, std::int32_t value);
// A pair's view of a register: on the extended machine the owning check's last result.
std::int32_t checkResult(const World& w, std::int64_t n);
void writeCheckResult(World& w, const ScriptCheck& c, std::int32_t value);

// Accessors of the script state.
std::pair<std::int64_t, std::int64_t> ScriptCounters(const World& w);  // won, lost
std::int32_t ScriptRegister(const World& w, std::int64_t n);
std::array<std::int32_t, kRegisters> ScriptRegisters(const World& w);
// The registers from 100 up; nothing on the extended machine, whose variables they are.
std::vector<std::int32_t> ScriptRegistersBeyond(const World& w);
// The head and middle of the installed game's session record, carried unchanged.
std::array<std::uint8_t, 48> RawSessionHead(const World& w);
std::array<std::uint8_t, 400> RawSessionMid(const World& w);
void SetRawSessionHead(World& w, const std::array<std::uint8_t, 48>& head);
void SetRawSessionMid(World& w, const std::array<std::uint8_t, 400>& mid);
bool ScriptLatched(const World& w, std::int64_t n);
void setLatch(World& w, std::int64_t n, bool set);
ScriptExtendedState ScriptExtendedStateOf(const World& w);
Status RestoreScriptExtendedState(World& w, const ScriptExtendedState& s);

// Script globals.
Status validScriptGlobals(const std::vector<ScriptGlobal>& globals);
Status SeatScriptGlobals(World& w, std::vector<ScriptGlobal> globals);
std::int64_t globalIndex(const World& w, std::int32_t id);
void setGlobal(World& w, std::int32_t id, std::int32_t value);
// The global's value, 0 when it is not declared.
std::int32_t globalValue(const World& w, std::int32_t id);
// Makes a living unit undying, or a unit mortal again (felling it when its health is gone).
Status setUndying(World& w, std::size_t row, bool on);
// The value rule of the program's own nodes (undying flag, health bound).
Status VellmarkNodeValue(bool is_check, std::int32_t op, std::int64_t value);
Status validateVellmarkNodes(const std::vector<ScriptCheck>& checks,
                             const std::vector<ScriptInstant>& instants);

// Putting a program back into a world.
Status RestoreScriptProgram(World& w, const ScriptRef& program);
bool RestoreScriptBindings(World& w, const ScriptRef& expected, const ScriptRef& bound);

// The second game's scenario bank.
std::pair<std::int32_t, bool> KES2ScenarioValue(const World& w, std::int64_t index);
bool SetKES2ScenarioState(World& w, const std::array<std::int32_t, kScenarioEntries>& bank);
void setKES2GroupForced(World& w, std::uint32_t owner, std::uint32_t group, bool forced);
// A new bank: all zeros but entry 768, which starts at 10.
std::array<std::int32_t, kScenarioEntries> newScenarioBank();

}  // namespace vellmark::sim
