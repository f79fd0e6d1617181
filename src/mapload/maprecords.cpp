#include "mapload/maprecords.h"

#include <map>

#include "data/table.h"
#include "gofmt/gofmt.h"
#include "mapload/iteminstance.h"
#include "mapload/structures.h"
#include "mapload/structureuse.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kBook = 5;

}  // namespace

std::optional<std::vector<std::uint8_t>> relationFrom(std::span<const zmp::Group> groups) {
  std::optional<std::vector<std::uint8_t>> m;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::size_t p = i + 1;
    if (p >= kRelationSlots) break;
    if (!m) m.emplace(std::size_t{kRelationSlots} * kRelationSlots, 0);
    for (std::size_t j = 0; j < groups[i].Relation.size(); ++j) {
      (*m)[p * kRelationSlots + j + 1] = static_cast<std::uint8_t>(groups[i].Relation[j]);
    }
    (*m)[p * (kRelationSlots + 1)] = 2;
  }
  return m;
}

std::optional<std::vector<sim::Structure>> Structures(const zmp::Map* map,
                                                      const data::Table* table) {
  if (map == nullptr || map->Objects.empty()) return std::nullopt;
  const data::DataBinTable* buildings = table == nullptr ? nullptr : table->Buildings;
  std::vector<sim::Structure> out;
  out.reserve(map->Objects.size());
  for (std::size_t i = 0; i < map->Objects.size(); ++i) {
    const zmp::Object& o = map->Objects[i];
    sim::Structure s;
    s.ID = static_cast<std::uint32_t>(i);
    s.Col = static_cast<std::int32_t>(o.X >> 8);
    s.Row = static_cast<std::int32_t>(o.Y >> 8);
    s.Owner = o.Field0E & 0xFFFF;
    StructureUseMetadata(s, static_cast<std::uint16_t>(o.Kind & 255), table);
    if (const auto health = StructureMaxHealth(table, static_cast<std::uint8_t>(o.Kind))) {
      s.Field42 = static_cast<std::uint16_t>(*health);
      s.MaxHealth = static_cast<std::uint16_t>(*health);
    }
    // Kinds 34 and 35 keep their health; every other structure placed without the flag starts
    // without it.
    if (o.Field0C == 0 && ((o.Kind & 0xFFFF) | 1) != 35) s.Field42 = 0;
    FootprintCensus scratch;
    if (const auto f = resolve(o, buildings, scratch)) {
      s.Col = f->Col;
      s.Row = f->Row;
      s.Width = static_cast<std::uint8_t>(f->Width);
      s.Height = static_cast<std::uint8_t>(f->Height);
      s.Blocking = f->Blocking;
      s.Attach = f->Attach;
    }
    out.push_back(s);
  }
  if (const auto slots = PointerSlots(map)) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      if ((*slots)[i] != 0) out[i].UseAmount = static_cast<std::int32_t>((*slots)[i]);
    }
  }
  return out;
}

Result<shopitem::ItemInstance> ItemInstanceFromLoot(std::uint32_t code, std::uint16_t,
                                                    std::uint32_t marker, const zmp::Map* map,
                                                    const data::Table* table) {
  const auto item_code = static_cast<std::uint16_t>(code);
  shopitem::ItemInstance item = ItemInstanceFromCode(item_code, table);
  if (marker == 0) return item;
  const std::size_t records = map == nullptr ? 0 : map->Enchantments.size();
  if (marker > records) {
    return errs::fail(
        gofmt::sprintf("zmp: loot item %#04x links type9 record %d, but the map holds %d",
                       item_code, marker, records));
  }
  const zmp::Enchantment& r = map->Enchantments[marker - 1];
  if (r.X != 0 || r.Y != 0) {
    return errs::fail(
        gofmt::sprintf("zmp: loot item %#04x links ineligible type9 record %d at (%d,%d)",
                       item_code, marker, r.X, r.Y));
  }
  if (r.A != 0) {
    item.Effects.push_back({.Kind = static_cast<std::uint8_t>(r.A + 43),
                            .Mode = 0,
                            .Operand = static_cast<std::uint32_t>((r.B & 255) | (r.C & 255) << 8)});
  }
  if ((r.SpellRaw & 0xFFFF) != 0) {
    item.Effects.push_back({.Kind = static_cast<std::uint8_t>(item.Kind == kBook ? 42 : 41),
                            .Mode = 0,
                            .Operand = r.SpellRaw});
  }
  for (const zmp::EnchantmentElement& e : r.Elements) {
    const std::uint32_t kind = e.Kind == 41 ? 49 : e.Kind;
    if (kind > 255) {
      return errs::fail(
          gofmt::sprintf("zmp: type9 record %d effect kind %d exceeds u8", marker, kind));
    }
    item.Effects.push_back({.Kind = static_cast<std::uint8_t>(kind),
                            .Mode = 0,
                            .Operand = std::uint32_t{e.Low} | std::uint32_t{e.High} << 16});
  }
  item.Price = RepriceItemInstance(table, item);
  return item;
}

Result<std::vector<sim::Sack>> sacksFrom(const zmp::Map* map, const data::Table* table) {
  std::vector<sim::Sack> out;
  if (map == nullptr) return out;
  auto loot = map->Loot();
  if (!loot) return out;
  for (const zmp::LootRecord& r : loot->Records) {
    if (!r.Ground()) continue;
    const std::int32_t x = r.CellX();
    const std::int32_t y = r.CellY();
    if (x < 0 || y < 0 || x >= map->Width || y >= map->Height) continue;
    sim::Sack s;
    s.X = x;
    s.Y = y;
    s.Gold = r.Gold;
    for (const zmp::LootElement& e : r.Elements) {
      VM_TRY(auto item, ItemInstanceFromLoot(e.Code, e.Field04, e.TileMarkerIndex, map, table));
      s.ItemInstances.push_back(std::move(item));
    }
    out.push_back(std::move(s));
  }
  return out;
}

Result<std::vector<OwnedStock>> stockFrom(const zmp::Map* map, const data::Table* table) {
  std::vector<OwnedStock> out;
  if (map == nullptr) return out;
  auto loot = map->Loot();
  if (!loot) return out;
  std::map<std::uint32_t, std::size_t> index_of;
  std::map<std::uint32_t, int> count_of;
  for (std::size_t i = 0; i < map->Units.size(); ++i) {
    index_of[map->Units[i].UnitID] = i;
    ++count_of[map->Units[i].UnitID];
  }
  for (const zmp::LootRecord& r : loot->Records) {
    if (r.Ground()) continue;
    const auto count = count_of.find(r.Owner);
    if (count == count_of.end() || count->second != 1) continue;
    OwnedStock stock;
    stock.id = static_cast<sim::EntityID>(index_of.at(r.Owner));
    stock.gold = r.Gold;
    for (const zmp::LootElement& e : r.Elements) {
      VM_TRY(auto item, ItemInstanceFromLoot(e.Code, e.Field04, e.TileMarkerIndex, map, table));
      stock.items.push_back({std::move(item), e.Field04 != 0});
    }
    out.push_back(std::move(stock));
  }
  return out;
}

}  // namespace vellmark::mapload
