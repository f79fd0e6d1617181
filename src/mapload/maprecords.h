// A map's records read into a world's starting settings: the relations between its players,
// its structures, the sacks on its ground, the stock its units own, and the item instances of
// loot with the extra effects the map's enchantment records give them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "shopitem/instance.h"
#include "sim/ids.h"
#include "sim/items.h"
#include "sim/structures.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

inline constexpr int kRelationSlots = 50;

// The 50 x 50 relation matrix of the map's player groups; none without groups.
std::optional<std::vector<std::uint8_t>> relationFrom(std::span<const zmp::Group> groups);
// One structure per map object; none without objects.
std::optional<std::vector<sim::Structure>> Structures(const zmp::Map* map,
                                                      const data::Table* table);
Result<std::vector<sim::Sack>> sacksFrom(const zmp::Map* map, const data::Table* table);

struct OwnedStockItem {
  shopitem::ItemInstance item;
  bool use = false;  // to be equipped or drunk, not only carried
};

struct OwnedStock {
  sim::EntityID id = 0;  // the owning placement's index in the map's units
  std::vector<OwnedStockItem> items;
  std::uint32_t gold = 0;
};

Result<std::vector<OwnedStock>> stockFrom(const zmp::Map* map, const data::Table* table);
// A loot element's item, with the effects of the enchantment record it links.
Result<shopitem::ItemInstance> ItemInstanceFromLoot(std::uint32_t code, std::uint16_t field04,
                                                    std::uint32_t marker, const zmp::Map* map,
                                                    const data::Table* table);

}  // namespace vellmark::mapload
