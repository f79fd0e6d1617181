#include "mapload/outposts.h"

#include "data/table.h"

namespace vellmark::mapload {

sim::OutpostMap Outposts(const zmp::Map* map, const data::Table* table) {
  sim::OutpostMap out;
  if (map == nullptr) return out;
  out.Runs = map->Meta.Word70 > 1;
  out.Spread = table != nullptr && table->OutpostSpread;
  if (const auto entries = map->OutpostEntries()) {
    for (const zmp::OutpostEntry& e : *entries) {
      out.Entries.push_back({.Group = e.Group, .Percent = e.Percent, .Flags = e.Flags});
    }
  }
  return out;
}

}  // namespace vellmark::mapload
