#include "mapload/itemnames.h"

#include <algorithm>
#include <array>
#include <set>

#include "data/equipment.h"
#include "data/itemcode.h"
#include "data/table.h"
#include "data/weapons.h"
#include "gofmt/gofmt.h"
#include "mapload/sourceitems.h"
#include "sim/headlessops.h"
#include "sim/items.h"
#include "sim/items_ops.h"
#include "sim/script.h"
#include "sim/world.h"

namespace vellmark::mapload {

namespace {

const data::DataBinTable* rowTable(const data::Table& t, std::uint8_t which) {
  switch (which) {
    case 1:
      return t.Armors;
    case 2:
      return t.Shields;
    case 3:
      return t.Weapons;
    case 4:
      return t.MagicItems;
    default:
      return nullptr;
  }
}

bool inRows(const data::DataBinTable* table, int row) {
  return table != nullptr && row >= 0 && row < table->Len();
}

// The namers a table chooses between, by its ItemNamer byte.
constexpr std::array<ItemNamer, 2> kNamers = {RowItemNamer, CodeItemNamer};

ItemNamer namerOf(const data::Table* table) {
  if (table == nullptr || !table->ItemNamer || *table->ItemNamer >= kNamers.size()) {
    return RowItemNamer;
  }
  return kNamers[*table->ItemNamer];
}

}  // namespace

bool ItemRows::Resolves(const data::Table* table) const {
  if (table == nullptr) return false;
  if (Table >= 1 && Table <= 4) {
    const data::DataBinTable* t = rowTable(*table, Table);
    return t != nullptr && Row > 0 && Row < t->Len();
  }
  if (Table == 5) return inRows(table->Spells, Spell);
  return false;
}

std::string rowName(const data::Collection* table, int row) {
  if (table == nullptr || row < 0 || row >= table->Len()) return {};
  return table->EntryName(row);
}

std::string scaleName(const data::ScaleTable* table, int row) {
  if (table == nullptr || row < 0 || row >= table->Len()) return {};
  return table->EntryName(row);
}

std::vector<std::string> RowItemNamer(const data::Table* table, const ItemSubject& subject) {
  if (subject.Rows == nullptr) return CodeItemNamer(table, subject);
  if (table == nullptr) return {""};
  const ItemRows& r = *subject.Rows;
  if (r.Table == 4) return {rowName(table->MagicItems, r.Row)};
  if (r.Table == 5) return {rowName(table->Spells, r.Spell)};
  return {rowName(rowTable(*table, r.Table), r.Row), scaleName(table->Materials, r.Material),
          scaleName(table->Shapes, r.Class)};
}

std::vector<std::string> CodeItemNamer(const data::Table* table, const ItemSubject& subject) {
  const data::ItemCode code{subject.Code};
  if (table != nullptr) {
    auto weapon = data::WeaponFromCode(code, table->Shapes, table->Materials, table->Weapons);
    if (weapon) return {weapon->Name};
  }
  if (subject.Form == 1) return {""};
  return {code.Name()};
}

ResolvedName ResolveItemName(const data::Table* table, const ItemSubject& subject) {
  if (!subject.Saved.empty()) return {{subject.Saved}, true};
  if (!subject.Keyless && table != nullptr) {
    const auto it = table->Names->find(subject.Code);
    if (it != table->Names->end() && (!it->second.empty() || subject.Rows == nullptr)) {
      return {{it->second}, true};
    }
  }
  if (subject.Form == 2) return {{gofmt::sprintf("item %#04x", subject.Code)}, false};
  if (subject.Form == 3) return {{"unresolved item name"}, false};
  return {namerOf(table)(table, subject), false};
}

std::string ItemDisplayName(const data::Table* table, const ItemSubject& subject) {
  const ResolvedName n = ResolveItemName(table, subject);
  std::string out;
  for (std::size_t i = 0; i < n.Words.size(); ++i) {
    if (i > 0) out += ' ';
    out += n.Words[i];
  }
  return out;
}

std::vector<std::uint16_t> ShippedItemCodes(const data::Table* table) {
  std::vector<std::uint16_t> out;
  if (table == nullptr) return out;
  for (const auto& [code, name] : *table->Names) out.push_back(code);
  return out;
}

void declareItemWeights(sim::World* w, const data::Table* table) {
  if (w == nullptr || table == nullptr) return;
  std::set<std::uint16_t> codes;
  for (const sim::Entity& e : w->entities) {
    const auto [worn, found] = sim::Equipped(*w, e.ID);
    if (found) codes.insert(worn.begin(), worn.end());
    const auto [stacks, carried] = sim::CarriedStacks(*w, e.ID);
    if (carried) {
      for (const sim::ItemStack& s : stacks) codes.insert(s.Item.Code);
    }
  }
  for (const sim::Sack& s : sim::Sacks(*w)) codes.insert(s.Items.begin(), s.Items.end());
  if (w->script) {
    for (const sim::ScriptInstant& i : w->script->Instants()) codes.insert(i.Item);
  }
  codes.erase(0);
  const std::vector<std::uint16_t> list(codes.begin(), codes.end());
  DeclareCodeWeights(w, table, list);
}

void DeclareCodeWeights(sim::World* w, const data::Table* table,
                        std::span<const std::uint16_t> codes) {
  if (w == nullptr || table == nullptr || codes.empty()) return;
  std::vector<std::uint16_t> sorted(codes.begin(), codes.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<sim::ItemWeight> weights;
  for (std::uint16_t code : sorted) {
    if (code == 0) continue;
    auto weight = data::ItemCodeWeight(data::ItemCode{code}, table->Shapes, table->Materials,
                                       table->Armors, table->Shields, table->Weapons);
    if (weight && *weight) weights.push_back({.Code = code, .Weight = **weight, .Constructor = {}});
  }
  // What these steps refuse is not the world builder's concern: the weights that were
  // accepted stay declared.
  (void)sim::DeclareItemWeights(*w, weights);
  DeclareSourceConstructors(w, table);
  (void)bindMergeOperands(*w, table);
}

void DeclareSourceConstructors(sim::World* w, const data::Table* table) {
  if (w == nullptr || table == nullptr) return;
  const bool sourced =
      std::any_of(w->entities.begin(), w->entities.end(),
                  [](const sim::Entity& e) { return e.ActorLoad.Source.Class != 0; });
  if (!sourced) return;
  std::vector<sim::ItemWeight> rows = w->itemWeights;
  for (sim::ItemWeight& r : rows) {
    if (r.Constructor.Class != 0) continue;
    shopitem::ItemInstance bare;
    bare.Code = r.Code;
    r.Constructor = SourceConstructedItem(table, bare).SourceEquipment;
  }
  (void)sim::DeclareItemWeights(*w, rows);
}

Status bindMergeOperands(sim::World& w, const data::Table* table) {
  if (table != nullptr && table->StoredFormMerge) return {};
  std::vector<sim::ItemWeight> rows;
  for (const sim::ItemWeight& declared : w.itemWeights) {
    shopitem::ItemInstance bare;
    bare.Code = declared.Code;
    const shopitem::ItemInstance made = SourceConstructedItem(table, bare);
    if (made.SourceEquipment.Class == 0) continue;
    rows.push_back(
        {.Code = declared.Code, .Weight = made.Weight, .Constructor = made.SourceEquipment});
  }
  return sim::BindMergeOperands(w, rows);
}

}  // namespace vellmark::mapload
