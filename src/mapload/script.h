// Compiling a map's script records into the run-time script program of a mission, for the first
// game's machine, the second game's, or the program's extended machine, with a report of what
// was left out, packed, could not be resolved or is left for the run time.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "mapload/party.h"
#include "scriptprofile/profile.h"
#include "sim/script.h"

namespace vellmark::mapload {

// What a map's script nodes may name in the mission being built.
struct ScriptRefs {
  std::map<std::uint16_t, sim::EntityID> Units;  // map-unit id to unit
  sim::EntityID Hero = 0;                        // node value 10001
  bool HasHero = false;
  sim::EntityID Companion = 0;  // node value 10002
  bool HasCompanion = false;
  std::map<std::uint32_t, sim::EntityID> Roles;  // role value to unit
  bool Roster = false;  // the carried party was bound onto the map's roster
  std::map<std::uint16_t, std::uint32_t> Structures;  // map structure id to structure
  std::set<sim::EntityID> ZeroHealthBodies;  // units the map places with a recorded health of 0
};

// 0 a unit, 1 a structure, 2 a group, 3 a player.
using ScriptRefKind = std::uint8_t;
// "unit", "structure", "group", "player"; any other value "unit".
std::string_view String(ScriptRefKind kind);

// A reference that named nothing, or that is left for the run time.
struct ScriptUnresolved {
  bool Condition = false;
  ScriptRefKind Kind = 0;
  std::uint32_t NodeID = 0;
  std::uint32_t Opcode = 0;
  std::uint32_t Value = 0;
  bool operator==(const ScriptUnresolved&) const = default;
};

struct ScriptCell {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const ScriptCell&) const = default;
};

// A trigger that raises an event through its message action.
struct ScriptRaise {
  std::int32_t Latch = 0;
  std::int32_t Event = 0;
  bool operator==(const ScriptRaise&) const = default;
};

// A trigger's reference to a node id that no node of the script kept: the program reads check 0
// (or register -1 in an extended script) or runs instant 0 in its place.
struct ScriptDangling {
  std::int32_t Trigger = 0;
  bool Condition = false;
  std::uint32_t ID = 0;
  bool operator==(const ScriptDangling&) const = default;
};

struct ScriptReport {
  std::vector<std::uint16_t> PackedCoordinates;
  std::vector<std::uint32_t> OmittedActions;
  std::vector<std::uint32_t> OmittedChecks;
  std::vector<int> OmittedTriggers;
  std::vector<ScriptCell> DropCells;
  std::vector<int> DroppedTriggers;
  std::vector<std::uint32_t> DiscardedActions;
  std::vector<ScriptUnresolved> Unresolved;
  std::vector<ScriptUnresolved> Late;
  std::vector<ScriptRaise> Raises;
  std::vector<std::string> Dialogues;
  std::map<std::uint32_t, std::int32_t> ActionOf;
  std::map<std::uint32_t, std::int32_t> CheckOf;
  std::vector<ScriptDangling> Dangling;

  // Nothing left out, packed, unresolved, dangling or raised.
  bool Empty() const;
  bool operator==(const ScriptReport&) const = default;
};

// What a compile gives: the program (none: the map has no script), the report and the error.
struct CompiledScript {
  sim::ScriptRef program;
  ScriptReport report;
  std::optional<Error> error;
};

// The first game's machine; no map gives no program and no error.
CompiledScript CompileScript(const zmp::Map* map, const ScriptRefs& refs);
// The second game's machine.
CompiledScript CompileKES2Script(const zmp::Map* map, ScriptRefs refs);

// The compile of a map's script record for a dialect (0 or 1).
CompiledScript compileScriptFrom(const ScriptRefs& refs, const zmp::Script& script,
                                 sim::ScriptDialect dialect);

// The map-unit table of a mission: map units by their ids, then party members; none without a
// map and a party.
std::optional<std::map<std::uint16_t, sim::EntityID>> ScriptUnits(
    const zmp::Map* map, std::span<const PartyMember> party);

// Binding one node's typed slots (exposed for the editor and tests).
struct NodeBinding {
  bool unresolved = false;
  bool roleUnresolved = false;
  sim::EntityID Unit = 0;
  sim::EntityID Unit2 = 0;
  bool HasUnit = false;
  bool HasUnit2 = false;
  int unitSlots = 0;
  std::uint32_t Group = 0;
  bool HasGroup = false;
  std::uint32_t Player = 0;
  std::uint32_t Player2 = 0;
  bool HasPlayer = false;
  bool HasPlayer2 = false;
  int playerSlots = 0;
  std::uint16_t Item = 0;
  bool HasItem = false;
  std::uint32_t Structure = 0;
  bool HasStructure = false;
  int lateRefs = 0;
  bool groupTaken = false;
  bool LateGroup = false;
  bool operator==(const NodeBinding&) const = default;
};
struct BoundNode {
  std::array<std::int32_t, 10> args{};
  NodeBinding binding;
};
BoundNode bindScriptParams(const ScriptRefs& refs, const zmp::ScriptNode& node,
                           ScriptReport& report, bool condition,
                           const scriptprofile::Profile& profile);
std::optional<sim::EntityID> resolveUnit(std::uint32_t value, const ScriptRefs& refs);
std::optional<sim::EntityID> resolveKES2Unit(std::uint32_t value, const ScriptRefs& refs);

}  // namespace vellmark::mapload
