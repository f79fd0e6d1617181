// The TOML subset: the reader with each pair of options, the value reader, and a rewrite of
// one pair that must read back with the new value and the same shape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toml/toml.h"

namespace {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
    out.emplace_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark::toml;
  if (size == 0) return 0;
  const std::uint8_t opts = data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  (void)parseTOMLValue(text);

  const bool arrays = (opts & 1) != 0;
  const bool quoted = (opts & 2) != 0;
  auto tables = parseTOMLWith(text, arrays, quoted);
  if (!tables) {
    (void)fileError("f.toml", tables.error());
    return 0;
  }
  if ((*tables)[0].name != "" || (*tables)[0].line != 0) __builtin_trap();
  if (quoted) return 0;  // keys are plain below, so the first "=" of a key line is its own

  // Rewrite one pair of the root table with a new integer.
  const auto& root = (*tables)[0].pairs;
  if (root.empty()) return 0;
  const TomlPair& p = root[(opts >> 2) % root.size()];
  if (p.line < 1 || p.last < p.line) __builtin_trap();
  std::vector<std::string> lines = linesOf(text);
  auto last = rewritePair(lines, static_cast<std::size_t>(p.line - 1), 0, "-42");
  if (!last || *last != static_cast<std::size_t>(p.last - 1)) __builtin_trap();
  std::string joined;
  for (const std::string& l : lines) joined += l;
  auto again = parseTOMLWith(joined, arrays, quoted);
  if (!again || again->size() != tables->size()) __builtin_trap();
  const auto& root2 = (*again)[0].pairs;
  if (root2.size() != root.size()) __builtin_trap();
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (root2[i].key != root[i].key) __builtin_trap();
    bool rewritten = &root[i] == &p;
    if (rewritten) {
      if (root2[i].val.kind != TomlKind::Integer || root2[i].val.num != -42) __builtin_trap();
    } else if (!sameTOMLValue(root2[i].val, root[i].val)) {
      __builtin_trap();
    }
  }
  return 0;
}
