// Script profiles: the limits of one script form: the extended machine's, and the two games'
// dialects' (made by the simulation's package tables).
#pragma once

#include <cstdint>

namespace vellmark::scriptprofile {

struct Profile {
  int Pairs = 0;                 // checks a trigger holds
  int Actions = 0;               // actions a trigger holds
  std::uint32_t MaxCompare = 0;  // the largest comparison code
  int Triggers = 0;              // triggers a script holds
  std::uint32_t MaxID = 0;       // the largest node id a trigger may name
  int Variables = 0;             // variables of an extended script
  bool Groups = false;           // a trigger may hold several check groups
  bool Extended = false;         // the program's extended script form
  // The limits and rule bytes of the games' own script dialects.
  std::uint8_t Ops = 0;  // the operation catalogue row: 0 the first game's, 1 the second's
  int Registers = 0;     // registers a script holds
  int TickRegister = 0;  // the register the script pass counts in
  int Latches = 0;
  std::uint8_t Empty = 0;  // the empty-script rule
  std::uint8_t Drops = 0;
  std::uint8_t OmittedActions = 0;
  std::uint8_t Consts = 0;
  std::uint8_t Omit = 0;
  std::uint8_t TriggerOmit = 0;
  std::uint8_t Units = 0;
  std::uint8_t Late = 0;
  int LateLow = 0;  // the late range; none when both are 0
  int LateHigh = 0;
  bool InstantSlots = false;
  bool AliveHeldBody = false;
  bool UntypedAsInt = false;
  bool operator==(const Profile&) const = default;
};

// The program's extended script machine: fixed for the whole process.
inline constexpr Profile ExtendedProfile{
    .Pairs = 64,
    .Actions = 64,
    .MaxCompare = 5,
    .Triggers = 10000,
    .MaxID = 5000,
    .Variables = 4096,
    .Groups = true,
    .Extended = true,
};

}  // namespace vellmark::scriptprofile
