// The data.bin groups seen through the table interfaces of the typed game data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/tables.h"
#include "formats/databin/databin.h"

namespace vellmark::data {

// One group as a definition, scale and mask table. It refers to the group, which must
// outlive it.
class DataBinTable final : public ItemTable {
 public:
  explicit DataBinTable(const databin::Collection& group) : group_(&group) {}

  int Len() const override { return group_->Len(); }
  std::string EntryName(int i) const override { return group_->EntryName(i); }
  std::vector<std::int32_t> EntryParams(int i) const override { return group_->EntryParams(i); }
  std::vector<std::string> EntryStrings(int i) const override { return group_->EntryStrings(i); }
  std::vector<double> EntryDoubles(int i) const override { return group_->EntryDoubles(i); }
  std::vector<std::uint8_t> EntryRaw(int i) const override { return group_->EntryRaw(i); }

 private:
  const databin::Collection* group_;
};

// Every group of a parsed file as a table, indexed by group. The file must outlive it.
class DataBinTables {
 public:
  explicit DataBinTables(const databin::File& file);
  const DataBinTable& operator[](databin::ID id) const {
    return tables_.at(static_cast<std::size_t>(id));
  }

 private:
  std::vector<DataBinTable> tables_;
};

}  // namespace vellmark::data
