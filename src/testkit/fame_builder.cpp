#include "testkit/fame_builder.h"

namespace vellmark::testkit {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> fameSpan(std::string_view name) {
  std::vector<std::uint8_t> out(name.begin(), name.end());
  out.push_back(0);
  return out;
}

std::vector<std::uint8_t> fameFile(const std::vector<FameEntry>& entries,
                                   std::optional<std::uint32_t> count) {
  std::vector<std::uint8_t> out;
  put32(out, count ? *count : static_cast<std::uint32_t>(entries.size()));
  for (const FameEntry& e : entries) {
    put32(out, static_cast<std::uint32_t>(e.span.size()));
    out.insert(out.end(), e.span.begin(), e.span.end());
    put32(out, static_cast<std::uint32_t>(e.score));
    put32(out, e.tail[0]);
    put32(out, e.tail[1]);
  }
  return out;
}

}  // namespace vellmark::testkit
