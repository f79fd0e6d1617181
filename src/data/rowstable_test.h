// Test helper: a definition table held in memory, for rows data.bin cannot store (a named
// row 0, rows past 31).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/tables.h"

namespace vellmark::data {

class RowsTable final : public Collection {
 public:
  struct Row {
    std::string name;
    std::vector<std::int32_t> params;
  };
  explicit RowsTable(std::vector<Row> rows) : rows_(std::move(rows)) {}
  int Len() const override { return static_cast<int>(rows_.size()); }
  std::string EntryName(int i) const override { return rows_.at(static_cast<std::size_t>(i)).name; }
  std::vector<std::int32_t> EntryParams(int i) const override {
    return rows_.at(static_cast<std::size_t>(i)).params;
  }
  std::vector<std::string> EntryStrings(int) const override { return {}; }

 private:
  std::vector<Row> rows_;
};

}  // namespace vellmark::data
