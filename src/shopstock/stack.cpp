#include "shopstock/stack.h"

namespace vellmark::shopstock {

namespace {
constexpr std::array<StackRow, 3> kStackRows = {{
    {51, 50, false, false},
    {51, 50, false, true},
    {1, 1, true, false},
}};
}  // namespace

const StackRow& Row(StackKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return kStackRows[i < kStackRows.size() ? i : kStackRows.size() - 1];
}

std::int64_t Draw(StackKind kind, Source& source, std::int64_t extra) {
  const StackRow& row = Row(kind);
  const std::int64_t n = row.Bounded ? row.Span + extra : row.Span;
  return row.Least + source.Intn(n);
}

}  // namespace vellmark::shopstock
