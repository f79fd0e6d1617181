// The Humans rows that character generation starts each hero kind from.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "data/humans.h"
#include "data/tables.h"

namespace vellmark::data {

// Row names by hero kind (female + 2 x mage).
inline constexpr std::array<std::string_view, 4> kHeroBaseRows = {"PC_Tovrin", "PC_Selka",
                                                                  "PC_Brannoc", "PC_Ilvessa"};

struct HumanRow {
  int Row = 0;
  HumanDef Def;
};

// The first Humans row (from row 1) of that name with its definition; none when no row has the
// name or its definition is refused.
std::optional<HumanRow> resolveHumanByName(const Collection* humans, std::string_view name);

// The base row of a hero kind.
std::optional<HumanRow> ChargenBase(const Collection* humans, bool mage, bool female);

}  // namespace vellmark::data
