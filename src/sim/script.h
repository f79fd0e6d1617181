// The compiled mission script and its state in a world.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "errs/errs.h"

#include "sim/ids.h"
#include "sim/profile.h"

namespace vellmark::sim {

struct World;

struct ScriptCheck {
  std::int32_t Op = 0;
  std::int32_t Register = 0;
  std::array<std::int32_t, 10> Args{};
  std::uint32_t Unit = 0;
  std::uint32_t Unit2 = 0;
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
  bool Late = false;
  friend bool operator==(const ScriptCheck&, const ScriptCheck&) = default;
};

struct ScriptInstant {
  std::int32_t Op = 0;
  std::array<std::int32_t, 10> Args{};
  std::uint32_t Unit = 0;
  std::uint32_t Group = 0;
  std::uint32_t Player = 0;
  bool HasUnit = false;
  bool HasGroup = false;
  bool HasPlayer = false;
  std::uint32_t Unit2 = 0;
  bool HasUnit2 = false;
  std::uint16_t Item = 0;
  bool HasItem = false;
  std::uint32_t Structure = 0;
  bool HasStructure = false;
  std::int32_t Slot = 0;
  bool LateGroup = false;
  friend bool operator==(const ScriptInstant&, const ScriptInstant&) = default;
};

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
  std::array<std::int32_t, 4> Instants{};
  bool Once = false;
  std::int32_t Latch = 0;
  bool Inert = false;
  friend bool operator==(const ScriptTrigger&, const ScriptTrigger&) = default;
};

struct Script {
  ScriptDialect Dialect = 0;
  // A script that runs on a script machine keeps no check, instant or trigger records.
  bool Machine = false;
  std::vector<ScriptCheck> Checks;
  std::vector<ScriptInstant> Instants;
  std::vector<ScriptTrigger> Triggers;
  friend bool operator==(const Script&, const Script&) = default;
};

// One entry of the second game's group activity list.
struct Kes2GroupActivity {
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  bool Forced = false;
  friend bool operator==(const Kes2GroupActivity&, const Kes2GroupActivity&) = default;
};

inline constexpr std::size_t kScenarioEntries = 1024;

// The second game's script state: the scenario bank and the group activity list, kept in
// strictly ascending (owner, group) order.
struct Kes2ScriptState {
  std::array<std::int32_t, kScenarioEntries> Scenario{};
  std::vector<Kes2GroupActivity> Groups;
  friend bool operator==(const Kes2ScriptState&, const Kes2ScriptState&) = default;
};

struct ScriptGlobals {
  friend bool operator==(const ScriptGlobals&, const ScriptGlobals&) = default;
};

// Chooses the world's profile from its script's dialect and builds the second game's state.
void initializeKES2Script(World& w);
void fitScriptState(World& w);
void presetRegisters(World& w);
// Registers below 100 are the world's; higher ones script variables.
void setRegisterAt(World& w, std::uint32_t reg, std::int32_t value);

}  // namespace vellmark::sim
