#include "data/overlays.h"

#include <algorithm>
#include <limits>

namespace vellmark::data {

namespace {

bool inside(const Collection* base, int row) {
  return base != nullptr && row >= 0 && row < base->Len();
}

}  // namespace

EditedRows NewEditedRows(const Collection* base, const std::map<int, RowEdit>& edits) {
  EditedRows out;
  out.base_ = base;
  if (base == nullptr) return out;
  for (const auto& [row, edit] : edits) {
    if (row < 1 || row >= base->Len()) continue;
    if (!edit.Params.empty()) {
      std::vector<std::int32_t> cells = base->EntryParams(row);
      for (const auto& [i, v] : edit.Params) {
        if (i >= 0 && static_cast<std::size_t>(i) < cells.size()) {
          cells[static_cast<std::size_t>(i)] = v;
        }
      }
      out.params_[row] = std::move(cells);
    }
    if (!edit.Cells.empty()) {
      std::vector<std::string> texts = base->EntryStrings(row);
      for (const auto& [i, text] : edit.Cells) {
        if (i < 0) continue;
        const auto at = static_cast<std::size_t>(i);
        if (texts.size() <= at) texts.resize(at + 1);
        texts[at] = text;
      }
      out.strings_[row] = std::move(texts);
    }
  }
  return out;
}

int EditedRows::Len() const {
  return base_ == nullptr ? 0 : base_->Len();
}

std::string EditedRows::EntryName(int row) const {
  return inside(base_, row) ? base_->EntryName(row) : std::string();
}

std::vector<std::int32_t> EditedRows::EntryParams(int row) const {
  if (auto it = params_.find(row); it != params_.end()) return it->second;
  return inside(base_, row) ? base_->EntryParams(row) : std::vector<std::int32_t>{};
}

std::vector<std::string> EditedRows::EntryStrings(int row) const {
  if (auto it = strings_.find(row); it != strings_.end()) return it->second;
  return inside(base_, row) ? base_->EntryStrings(row) : std::vector<std::string>{};
}

RowOverlay NewRowOverlay(const Collection* base, const std::map<int, OverlayRow>& rows) {
  RowOverlay out;
  out.base_ = base;
  out.maskBase_ = dynamic_cast<const MaskTable*>(base);
  out.n_ = base == nullptr ? 0 : base->Len();
  for (const auto& [row, r] : rows) {
    if (row <= 0) continue;
    out.rows_[row] = r;
    // Row numbers come from the caller's int, so row + 1 cannot pass INT_MAX unless row is it.
    if (row < std::numeric_limits<int>::max()) out.n_ = std::max(out.n_, row + 1);
  }
  return out;
}

bool RowOverlay::inBase(int row) const {
  return inside(base_, row);
}

std::string RowOverlay::EntryName(int row) const {
  if (auto it = rows_.find(row); it != rows_.end()) return it->second.Name;
  return inBase(row) ? base_->EntryName(row) : std::string();
}

std::vector<std::int32_t> RowOverlay::EntryParams(int row) const {
  if (auto it = rows_.find(row); it != rows_.end()) return it->second.Params;
  return inBase(row) ? base_->EntryParams(row) : std::vector<std::int32_t>{};
}

std::vector<std::string> RowOverlay::EntryStrings(int row) const {
  return inBase(row) ? base_->EntryStrings(row) : std::vector<std::string>{};
}

std::vector<std::uint8_t> RowOverlay::EntryRaw(int row) const {
  if (auto it = rows_.find(row); it != rows_.end() && !it->second.Raw.empty()) {
    return it->second.Raw;
  }
  if (maskBase_ != nullptr && inBase(row)) return maskBase_->EntryRaw(row);
  return {};
}

}  // namespace vellmark::data
