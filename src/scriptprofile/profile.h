// Script profiles: the limits and rule bytes of one script form: the first game's scripts, the
// second game's, and the program's extended scripts, which either game's map may carry.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vellmark::scriptprofile {

// The script dialect: 0 the first game's operation catalogue, 1 the second game's.
using Ops = std::uint8_t;

// The rule bytes: each indexes a two-row table of behaviour in the script compiler's rules,
// 0 the first game's row and 1 the second game's.
using EmptyRule = std::uint8_t;
using DropRule = std::uint8_t;
using OmittedRule = std::uint8_t;
using ConstRule = std::uint8_t;
using OmitRule = std::uint8_t;
using TriggerRule = std::uint8_t;
using UnitRule = std::uint8_t;
using LateRule = std::uint8_t;

struct Profile {
  scriptprofile::Ops Ops = 0;
  int Pairs = 0;                 // condition pairs a trigger record holds
  int Actions = 0;               // actions a trigger record holds
  std::uint32_t MaxCompare = 0;  // the largest comparison code of a pair
  int Registers = 0;             // check registers of a script
  int TickRegister = 0;          // the register the script pass counts up
  int Latches = 0;               // fire-once latches
  int Triggers = 0;              // triggers a script holds
  std::uint32_t MaxID = 0;       // the largest node id a trigger slot may name
  int Variables = 0;             // variables of an extended script
  bool Groups = false;           // a trigger may hold several condition groups
  bool Extended = false;         // the program's extended script form
  EmptyRule Empty = 0;
  DropRule Drops = 0;
  OmittedRule OmittedActions = 0;
  ConstRule Consts = 0;
  OmitRule Omit = 0;
  TriggerRule TriggerOmit = 0;
  UnitRule Units = 0;
  LateRule Late = 0;
  std::uint32_t LateLow = 0;  // the late-bound range; none when both are 0
  std::uint32_t LateHigh = 0;
  bool InstantSlots = false;   // each compiled action records its slot number
  bool AliveHeldBody = false;  // the unit state check learns whether its unit is placed dead
  bool UntypedAsInt = false;   // an untyped parameter slot is bound as a number
  bool operator==(const Profile&) const = default;

  // A copy on the extended machine: longer triggers, no registers, more latches and triggers,
  // and variables; the dialect and every rule byte stay.
  constexpr Profile onExtendedMachine() const {
    Profile p = *this;
    p.Pairs = 64;
    p.Actions = 64;
    p.Registers = 0;
    p.Latches = 10000;
    p.Triggers = 10000;
    p.Variables = 4096;
    p.Groups = true;
    p.Extended = true;
    return p;
  }
};

inline constexpr Profile FirstGameProfile{
    .Ops = 0,
    .Pairs = 3,
    .Actions = 4,
    .MaxCompare = 5,
    .Registers = 100,
    .TickRegister = 93,
    .Latches = 1000,
    .Triggers = 1000,
    .MaxID = 5000,
    .Empty = 1,
};

inline constexpr Profile SecondGameProfile{
    .Ops = 1,
    .Pairs = 3,
    .Actions = 4,
    .MaxCompare = 5,
    .Registers = 1000,
    .TickRegister = 999,
    .Latches = 1000,
    .Triggers = 1000,
    .MaxID = 5000,
    .Empty = 0,
    .Drops = 1,
    .OmittedActions = 1,
    .Consts = 1,
    .Omit = 1,
    .TriggerOmit = 1,
    .Units = 1,
    .Late = 1,
    .LateLow = 8000,
    .LateHigh = 9999,
    .InstantSlots = true,
    .AliveHeldBody = true,
    .UntypedAsInt = true,
};

// The program's extended script machine: the first game's profile on the extended machine.
inline constexpr Profile ExtendedProfile = FirstGameProfile.onExtendedMachine();

// The profile of a dialect (1 the second game's, any other value the first game's), on the
// extended machine when `extended` is set. A copy: callers never reach the tables.
constexpr Profile For(scriptprofile::Ops dialect, bool extended) {
  const Profile p = dialect == 1 ? SecondGameProfile : FirstGameProfile;
  return extended ? p.onExtendedMachine() : p;
}

// The limits of a script form the editor tests a map's script against, and the message it names
// a broken limit by.
enum class ScriptLimit : std::uint8_t {
  Pairs,      // condition pairs of a trigger record (`Pairs`)
  Actions,    // actions of a trigger record (`Actions`)
  Compare,    // the comparison code (`MaxCompare`)
  ID,         // the node id a trigger slot names (`MaxID`)
  Groups,     // condition groups of a trigger record (`Groups`)
  Triggers,   // triggers of the script (`Triggers`)
  Registers,  // check registers of the script (`Registers`)
  Variables,  // the variable number (`Variables`)
};

inline constexpr std::array<std::string_view, 8> LimitWords = {
    "editor.script.limit.pairs",    "editor.script.limit.actions",  "editor.script.limit.compare",
    "editor.script.limit.id",       "editor.script.limit.groups",   "editor.script.limit.triggers",
    "editor.script.limit.checks",   "editor.script.limit.variables",
};

constexpr std::string_view LimitWord(ScriptLimit limit) {
  return LimitWords[static_cast<std::size_t>(limit)];
}

// One operation that makes a script need an extended capability: a check (`Condition`) or an
// action, by operation id.
struct OpID {
  bool Condition = false;
  std::uint32_t ID = 0;
  bool operator==(const OpID&) const = default;
};

// One capability of the extended machine and the operations that need it.
struct ExtendedOp {
  std::string_view Name;
  std::array<OpID, 3> OpList{};
  int OpCount = 0;
  bool Interactive = false;  // concerns only message actions asking for an interactive dialogue
  int Held = 0;
  std::string_view Word;  // the editor's limit message for a map that is not extended
  bool Counted = false;   // the message takes the number of such nodes
  bool Original = false;  // the games' own script machines run these operations too
};

inline constexpr std::array<ExtendedOp, 4> ExtendedOps{{
    {"dialogue", {{{false, 2}}}, 1, true, 0, "editor.script.limit.dialogue", true, false},
    {"leftcell", {{{true, 16645}}}, 1, false, 0, "editor.script.limit.leftcell", false, false},
    {"global",
     {{{true, 16642}, {false, 16643}, {false, 16644}}},
     3,
     false,
     0,
     "editor.script.limit.global",
     true,
     true},
    {"teleport", {{{false, 16646}}}, 1, false, 0, "editor.script.limit.teleport", true, true},
}};

// The first entry that is not interactive and lists the operation, or null.
constexpr const ExtendedOp* ExtendedOpAt(bool condition, std::uint32_t id) {
  for (const ExtendedOp& e : ExtendedOps) {
    if (e.Interactive) continue;
    for (int i = 0; i < e.OpCount; ++i) {
      if (e.OpList[static_cast<std::size_t>(i)] == OpID{condition, id}) return &e;
    }
  }
  return nullptr;
}

}  // namespace vellmark::scriptprofile
