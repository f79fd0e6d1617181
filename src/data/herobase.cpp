#include "data/herobase.h"

#include "data/npcs.h"

namespace vellmark::data {

std::optional<HumanRow> resolveHumanByName(const Collection* humans, std::string_view name) {
  const int row = FindHumanByName(humans, name);
  if (row == 0) return std::nullopt;
  auto def = NewHumanDef(humans->EntryName(row), humans->EntryParams(row));
  if (!def) return std::nullopt;
  return HumanRow{row, *def};
}

std::optional<HumanRow> ChargenBase(const Collection* humans, bool mage, bool female) {
  return resolveHumanByName(humans, kHeroBaseRows[(female ? 1 : 0) + (mage ? 2 : 0)]);
}

}  // namespace vellmark::data
