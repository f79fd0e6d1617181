// Script profiles: the limits of one script form. Only the extended machine's profile is held
// here so far; the map reader checks its script records against it.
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
