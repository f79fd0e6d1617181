// Test fixture: a small data.bin built byte for byte, parsed by the data.bin reader and seen
// through the table interfaces.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "data/databin_tables.h"
#include "formats/databin/databin.h"
#include "testkit/databin_builder.h"

namespace vellmark::data {

class DataBinFixture {
 public:
  explicit DataBinFixture(int armor_raw = 10) : builder(armor_raw), armor_raw_(armor_raw) {}

  testkit::DataBinBuilder builder;

  // Parses the built file; tables are available afterwards.
  void parse() {
    // The last group stores no implied entry when empty: the reader refuses a count the
    // bytes cannot hold.
    if (builder.group(testkit::kSpells).rows.empty()) builder.group(testkit::kSpells).count = 0;
    auto f = databin::ParseWith(builder.bytes(), {armor_raw_});
    ASSERT_TRUE(f.has_value()) << f.error().message();
    file_.emplace(std::move(*f));
    tables_.emplace(*file_);
  }

  const DataBinTable& operator[](databin::ID id) const { return (*tables_)[id]; }
  const DataBinTable* shapes() const { return &(*tables_)[databin::ID::Shapes]; }
  const DataBinTable* materials() const { return &(*tables_)[databin::ID::Materials]; }
  const DataBinTable* weapons() const { return &(*tables_)[databin::ID::Weapons]; }
  const DataBinTable* shields() const { return &(*tables_)[databin::ID::Shields]; }
  const DataBinTable* armors() const { return &(*tables_)[databin::ID::Armors]; }
  const DataBinTable* units() const { return &(*tables_)[databin::ID::Units]; }
  const DataBinTable* humans() const { return &(*tables_)[databin::ID::Humans]; }

 private:
  int armor_raw_;
  std::optional<databin::File> file_;
  std::optional<DataBinTables> tables_;
};

// Nine scale factors: price, weight, damage, to-hit, defence, absorption and magic cap in
// columns 2 to 8.
inline std::vector<double> factors(double price, double weight, double damage, double to_hit,
                                   double defence, double absorption) {
  return {1, 1, price, weight, damage, to_hit, defence, absorption, 1};
}

// A Weapons row: weight, attack type, damage base and top, to-hit, defence, range, charge and
// relax time in their cells; `cells` cuts the row short.
inline std::vector<std::int32_t> weaponCells(std::int32_t weight, std::int32_t attack_type,
                                             std::int32_t base, std::int32_t top,
                                             std::int32_t to_hit, std::int32_t defence,
                                             std::int32_t range, std::int32_t charge,
                                             std::int32_t relax, std::size_t cells = 16) {
  std::vector<std::int32_t> c = {0,      0,       100, weight, 0,      attack_type, base, top,
                                 to_hit, defence, 0,   range,  charge, relax,       0,    3};
  c.resize(cells, 0);
  return c;
}

}  // namespace vellmark::data
