#include "data/itemcode.h"

#include <cmath>
#include <limits>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "unitext/unitext.h"

namespace vellmark::data {

namespace {

constexpr int kMagicItemClass = 14;

std::string trimLeftBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

}  // namespace

std::int32_t cellAt(std::span<const std::int32_t> cells, std::size_t i) {
  return i < cells.size() ? cells[i] : 0;
}

std::string ItemCode::Name() const {
  if (B() == kMagicItemClass) return gofmt::sprintf("%02d%02d%03d", A(), B(), value & 0xFF);
  return gofmt::sprintf("%02d%02d%1d%02d", A(), B(), C(), D());
}

std::optional<std::string> ItemNames::NameFor(ItemCode code) const {
  auto it = names.find(code.value);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

ItemRowNames ItemRows(ItemCode code, const Collection* weapons, const Collection* shields,
                      const Collection* armors, const ScaleTable* materials) {
  const Collection* table = nullptr;
  const int b = code.B();
  if (b == 1) {
    table = weapons;
  } else if (b == 2) {
    table = shields;
  } else if (b >= 3 && b <= 12) {
    table = armors;
  } else {
    return {};
  }
  ItemRowNames out;
  if (table != nullptr && code.D() < table->Len()) {
    out.found = true;
    out.rowName = table->EntryName(code.D());
    out.rowKey = RowKey(out.rowName);
  }
  if (materials != nullptr && code.A() < materials->Len()) {
    out.materialName = materials->EntryName(code.A());
    out.materialKey = RowKey(out.materialName);
  }
  return out;
}

std::string codeItemName(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                         const Collection* weapons, const Collection* shields,
                         const Collection* armors) {
  const ItemRowNames rows = ItemRows(code, weapons, shields, armors, materials);
  const std::string shape =
      shapes != nullptr && code.C() < shapes->Len() ? shapes->EntryName(code.C()) : std::string();
  std::string name;
  for (const std::string* part : {&shape, &rows.materialName, &rows.rowName}) {
    if (part->empty()) continue;
    if (!name.empty()) name += ' ';
    name += *part;
  }
  return name;
}

std::string RowKey(std::string_view name) {
  std::string key;
  bool word_start = true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char ch = name[i];
    if (ch == ' ') {
      // A blank ends a word; it may not lead, double or trail.
      if (word_start || i + 1 == name.size()) return {};
      word_start = true;
      continue;
    }
    if (ch >= 'A' && ch <= 'Z') {
      key += static_cast<char>(ch - 'A' + 'a');
    } else if (ch >= 'a' && ch <= 'z' && !word_start) {
      key += ch;
    } else {
      return {};
    }
    word_start = false;
  }
  return key;
}

Suffixed takeSuffix(std::string_view name) {
  const std::size_t brace = name.find('{');
  if (brace == std::string_view::npos) return {std::string(unitext::trimSpace(name)), {}};
  return {std::string(unitext::trimSpace(name.substr(0, brace))), std::string(name.substr(brace))};
}

CastSpell takeCastSpell(std::string_view suffix) {
  constexpr std::string_view kHead = "{castSpell=";
  if (suffix.size() < 12 || !suffix.starts_with(kHead) || !suffix.ends_with('}')) return {};
  const std::string_view body = suffix.substr(kHead.size(), suffix.size() - kHead.size() - 1);
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos || colon + 1 == body.size()) return {};
  const std::string_view digits = body.substr(colon + 1);
  std::int64_t power = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return {};
    power = power * 10 + (ch - '0');
    // A power beyond 32 bits is no power the game can carry.
    if (power > std::numeric_limits<std::int32_t>::max()) return {};
  }
  return {std::string(body.substr(0, colon)), static_cast<std::int32_t>(power), true};
}

Prefixed takePrefix(std::string_view text, const NamedRows* table) {
  if (table == nullptr) return {0, {}, std::string(text)};
  for (int row = table->Len() - 1; row >= 0; --row) {
    const std::string name = table->EntryName(row);
    if (name.empty()) continue;
    const std::size_t p = text.find(name);
    if (p == std::string_view::npos) continue;
    // The name goes with the one byte after it, normally a blank.
    const std::size_t after = p + name.size() + 1;
    std::string rest(text.substr(0, p));
    if (after < text.size()) rest += text.substr(after);
    return {row, name, rest};
  }
  return {0, {}, std::string(text)};
}

std::string impliedShapePrefix(std::string_view material_name, std::string_view rest) {
  if (material_name.find("Leather") != std::string_view::npos) {
    return "Soft " + trimLeftBlanks(rest);
  }
  if (material_name.find("Wood") != std::string_view::npos) {
    return "Wooden " + trimLeftBlanks(rest);
  }
  return std::string(rest);
}

int findByName(const NamedRows* table, std::string_view name) {
  if (table == nullptr || name.empty()) return 0;
  const int n = table->Len();
  for (int row = 0; row < n; ++row) {
    const std::string entry = table->EntryName(row);
    if (!entry.empty() && entry == name) return row;
  }
  return 0;
}

double scale(const ScaleTable* table, int row, int column) {
  if (table == nullptr || row < 0 || row >= table->Len() || column < 0) return 1.0;
  const std::vector<double> factors = table->EntryDoubles(row);
  if (static_cast<std::size_t>(column) >= factors.size()) return 1.0;
  return factors[static_cast<std::size_t>(column)];
}

std::int32_t scaledInt(double v) {
  return exact::wrapInt32(exact::truncateOr<std::int64_t>(v, 0));
}

std::int32_t itemWeight(std::span<const std::int32_t> cells, int shape_row, int material_row,
                        const ScaleTable* shapes, const ScaleTable* materials) {
  const double factor = scale(shapes, shape_row, 3) * scale(materials, material_row, 3);
  return scaledInt(factor * cellAt(cells, 3) + 0.5);
}

namespace {

int referenceScaleColumn(int kind) {
  switch (kind) {
    case 0:
      return 2;
    case 1:
      return 3;
    case 2:
      return 6;
    default:
      return 7;
  }
}

std::size_t referenceCell(int kind) {
  switch (kind) {
    case 0:
      return 2;
    case 1:
      return 3;
    case 2:
      return 9;
    default:
      return 10;
  }
}

}  // namespace

std::int32_t ReferenceColumn(const ScaleTable* shapes, const ScaleTable* materials, int kind,
                             std::int32_t value) {
  const int column = referenceScaleColumn(kind);
  const double s = scale(shapes, 0, column) * scale(materials, 0, column);
  if (!(s > 0) || std::isinf(s)) return value;
  // A tiny reference scale could ask for more than a cell holds; the cell saturates.
  const double r = std::round(static_cast<double>(value) / s);
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return exact::truncateOr<std::int32_t>(exact::clamp(r, lo, hi), value);
}

std::vector<std::int32_t> WithReferenceColumn(std::span<const std::int32_t> cells,
                                              const ScaleTable* shapes, const ScaleTable* materials,
                                              int kind, std::int32_t value) {
  std::vector<std::int32_t> out(cells.begin(), cells.end());
  const std::size_t target = referenceCell(kind);
  if (out.size() <= target) out.resize(target + 1, -1);
  out[target] = ReferenceColumn(shapes, materials, kind, value);
  return out;
}

std::vector<std::int32_t> NewModRowParams(const ScaleTable* shapes, const ScaleTable* materials,
                                          std::int32_t slot, std::int32_t flags, std::int32_t price,
                                          std::int32_t weight, std::int32_t defence,
                                          std::int32_t absorption) {
  std::vector<std::int32_t> cells(17, -1);
  for (std::size_t i : {0, 1, 6, 7, 8}) cells[i] = 0;
  cells[4] = slot;
  cells[15] = flags;
  cells[2] = ReferenceColumn(shapes, materials, 0, price);
  cells[3] = ReferenceColumn(shapes, materials, 1, weight);
  cells[9] = ReferenceColumn(shapes, materials, 2, defence);
  cells[10] = ReferenceColumn(shapes, materials, 3, absorption);
  return cells;
}

}  // namespace vellmark::data
