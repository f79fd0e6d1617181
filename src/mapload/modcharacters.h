// The names under which the enabled mods show the Humans rows they add or change.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::mapload {

// One character a mod adds or changes.
struct ModCharacter {
  std::string Mod;                // the mod's identity
  std::vector<std::string> Rows;  // the Humans rows the character stands for
  std::string Name;               // the name it is shown under
  friend bool operator==(const ModCharacter&, const ModCharacter&) = default;
};

// The name of the last character that lists the row; none when no character does.
std::optional<std::string> CharacterName(std::span<const ModCharacter> characters,
                                         std::string_view row);
// The own name when there is one, else the mods' name for the row, else the fallback.
std::string ShownName(std::span<const ModCharacter> characters, std::string_view own,
                      std::string_view row, std::string_view fallback);

}  // namespace vellmark::mapload
