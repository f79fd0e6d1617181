// Registry parsing, framing and both writers on arbitrary bytes. A rewritten int32 changes
// only its data word, so the result parses and answers the new value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/reg/reg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)vellmark::reg::Size(in);
  auto reg = vellmark::reg::Parse(in);
  if (!reg) return 0;
  // Rewrite the first value of the first section, whatever its type, and parse the result.
  for (const auto& sec : reg->Root.Children) {
    if (!sec.Dir || sec.Children.empty()) continue;
    const auto& key = sec.Children.front().Name;
    if (auto out = vellmark::reg::SetInt(in, &*reg, sec.Name, key, -5)) {
      auto again = vellmark::reg::Parse(*out);
      if (!again || again->GetInt(sec.Name, key) != -5) std::abort();
    }
    const std::int32_t values[] = {1, 2};
    if (auto out = vellmark::reg::SetIntArray(in, &*reg, sec.Name, key, values)) {
      (void)vellmark::reg::Parse(*out);
    }
    break;
  }
  return 0;
}
