#include "mapload/modcharacters.h"

#include <algorithm>

namespace vellmark::mapload {

std::optional<std::string> CharacterName(std::span<const ModCharacter> characters,
                                         std::string_view row) {
  std::optional<std::string> name;
  for (const ModCharacter& c : characters) {
    if (std::ranges::find(c.Rows, row) != c.Rows.end()) name = c.Name;
  }
  return name;
}

std::string ShownName(std::span<const ModCharacter> characters, std::string_view own,
                      std::string_view row, std::string_view fallback) {
  if (!own.empty()) return std::string(own);
  if (!row.empty()) {
    if (auto name = CharacterName(characters, row)) return std::move(*name);
  }
  return std::string(fallback);
}

}  // namespace vellmark::mapload
