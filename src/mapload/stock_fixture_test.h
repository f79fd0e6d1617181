// Test fixture: a table of weapons that do and do not leave a hand for a shield, a shield and
// a helm, and their items looked up by cell text.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "data/table.h"
#include "mapload/gear.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload::fixture {

// Sword (one hand), Bow (ranged), Greatsword (two hands), Buckler (defence 5, absorption 2)
// and Helm (slot 4, defence 3, absorption 1), then whatever `more` adds.
template <class More>
data::Table stockTable(More more) {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);
  bin.row(testkit::kWeapons, {.name = "Greatsword", .params = testkit::WeaponRowCells(1, 1, 2)});
  bin.row(testkit::kShields, {.name = "Buckler", .params = testkit::WornRowCells(10, 0, 5, 2)});
  more(bin);
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}
inline data::Table stockTable() {
  return stockTable([](testkit::DataBinBuilder&) {});
}

// The item a weapon, shield or armour cell names.
inline ItemInstance itemOf(std::string_view cell, const data::Table& t) {
  if (auto w = resolveWeaponCell(cell, &t)) return w->Item;
  if (auto s = resolveShieldCell(cell, &t)) return s->Item;
  if (auto a = resolveArmorCell(cell, &t)) return a->Item;
  ADD_FAILURE() << "no item " << cell;
  return {};
}

}  // namespace vellmark::mapload::fixture
