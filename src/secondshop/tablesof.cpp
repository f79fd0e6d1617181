#include "secondshop/tablesof.h"

#include <memory>

namespace vellmark::secondshop {

std::pair<Tables, bool> secondShopTables(const data::Table* table) {
  Tables t;
  if (table == nullptr) return {std::move(t), false};
  t.ItemRecords = *table->ItemRecords;
  t.Shapes = table->Shapes;
  t.Materials = table->Materials;
  t.Armors = table->Armors;
  t.Shields = table->Shields;
  t.Weapons = table->Weapons;
  t.MagicItems = table->MagicItems;
  t.Spells = table->Spells;
  t.Magic = table->Magic;
  const bool complete = t.Shapes != nullptr && t.Materials != nullptr && t.Armors != nullptr &&
                        t.Shields != nullptr && t.Weapons != nullptr && t.MagicItems != nullptr &&
                        t.Spells != nullptr && t.Magic != nullptr;
  return {std::move(t), complete};
}

data::DeathItemCandidates secondDeathItems(const data::Table& table) {
  // The draw keeps its own copy of the table: the collections it reads live as long as it does.
  auto kept = std::make_shared<const data::Table>(table);
  auto [tables, complete] = secondShopTables(kept.get());
  if (!complete) return nullptr;
  return [kept, tables = std::move(tables)](std::int32_t min, std::int32_t max, std::uint32_t mask,
                                            const std::function<std::int32_t()>& raw) {
    return tables.DeathItems(min, max, mask, raw);
  };
}

}  // namespace vellmark::secondshop
