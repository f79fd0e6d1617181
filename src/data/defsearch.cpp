#include "data/defsearch.h"

#include "data/npcs.h"

namespace vellmark::data {

int FindUnit(const Collection* units, std::int32_t type, std::int32_t face) {
  return ascending(units, [&](std::span<const std::int32_t> p) {
    return slotEquals(p, 29, type) && slotEquals(p, 30, face);
  });
}

int FindUnitByServerID(const Collection* units, std::int32_t server_id) {
  return ascending(units,
                   [&](std::span<const std::int32_t> p) { return slotEquals(p, 55, server_id); });
}

int FindHumanByType(const Collection* humans, std::int32_t type) {
  return ascending(humans,
                   [&](std::span<const std::int32_t> p) { return slotEquals(p, 16, type); });
}

int FindHumanByServerID(const Collection* humans, std::int32_t server_id) {
  return descending(humans,
                    [&](std::span<const std::int32_t> p) { return slotEquals(p, 24, server_id); });
}

}  // namespace vellmark::data
