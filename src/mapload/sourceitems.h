// The game's own equipment records of items the program makes: built from an item's code and
// the definition tables, so that a save in the game's format carries the records the game
// would have written.
#pragma once

#include <span>

#include "data/weapons.h"
#include "errs/errs.h"
#include "shopitem/instance.h"
#include "sim/spells.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::sim {
struct World;
}

namespace vellmark::mapload {

// The item with its equipment record, weight and kind built from its code; unchanged when it
// has a weight or a record already, or the tables cannot build one.
shopitem::ItemInstance SourceConstructedItem(const data::Table* table, shopitem::ItemInstance item);
// The item with the weapon record of a weapon, its weight and kind 2.
shopitem::ItemInstance sourceWeaponItem(const data::Table* table, shopitem::ItemInstance item,
                                        const data::Weapon& weapon);
// The item's weapon record with its definition read from its Weapons row.
shopitem::ItemInstance BindSourceItemDefinition(const data::Table* table,
                                                shopitem::ItemInstance item);

// A constructed item with the item spell of its first cast-spell effect, under the mission's
// spell rules.
shopitem::ItemInstance SourceEquippedItem(const data::Table* table, shopitem::ItemInstance item,
                                          std::span<const sim::SpellRule> rules);

}  // namespace vellmark::mapload
