// Layers that mods put over a definition table without touching the install: EditedRows
// patches single cells and texts of existing rows, RowOverlay replaces or adds whole rows
// (name, cells and raw bytes). Both copy what they are given and never change afterwards;
// the base table must outlive them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/tables.h"

namespace vellmark::data {

// The edit of one row: cells by index and texts by index.
struct RowEdit {
  std::map<int, std::int32_t> Params;
  std::map<int, std::string> Cells;
};

class EditedRows final : public Collection {
 public:
  EditedRows() = default;
  int Len() const override;
  std::string EntryName(int row) const override;
  std::vector<std::int32_t> EntryParams(int row) const override;
  std::vector<std::string> EntryStrings(int row) const override;

 private:
  friend EditedRows NewEditedRows(const Collection* base, const std::map<int, RowEdit>& edits);
  const Collection* base_ = nullptr;
  std::map<int, std::vector<std::int32_t>> params_;
  std::map<int, std::vector<std::string>> strings_;
};

// Edits of rows 1 to the base's last row; a cell edit never lengthens the row, a text edit
// lengthens the texts with empty ones.
EditedRows NewEditedRows(const Collection* base, const std::map<int, RowEdit>& edits);

struct OverlayRow {
  std::string Name;
  std::vector<std::int32_t> Params;
  std::vector<std::uint8_t> Raw;
};

class RowOverlay final : public MaskTable {
 public:
  RowOverlay() = default;
  int Len() const override { return n_; }
  std::string EntryName(int row) const override;
  std::vector<std::int32_t> EntryParams(int row) const override;
  // Texts always come from the base: an overlay does not change them.
  std::vector<std::string> EntryStrings(int row) const override;
  // An overlaid row without raw bytes keeps the base row's material masks.
  std::vector<std::uint8_t> EntryRaw(int row) const override;

 private:
  friend RowOverlay NewRowOverlay(const Collection* base, const std::map<int, OverlayRow>& rows);
  bool inBase(int row) const;
  const Collection* base_ = nullptr;
  const MaskTable* maskBase_ = nullptr;
  std::map<int, OverlayRow> rows_;
  int n_ = 0;
};

// Rows above 0 replace the base's row or extend the table.
RowOverlay NewRowOverlay(const Collection* base, const std::map<int, OverlayRow>& rows);

}  // namespace vellmark::data
