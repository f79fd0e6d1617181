// Item name lists: the input is split into the codes and the names at its first byte's count.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/itemname/itemname.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  if (size == 0) return 0;
  std::size_t cut = std::min<std::size_t>(data[0] * 2u, size - 1);
  std::span<const std::uint8_t> codes(data + 1, cut);
  std::string_view names(reinterpret_cast<const char*>(data + 1 + cut), size - 1 - cut);
  auto map = itemname::Parse(codes, names);
  if (map.size() > codes.size() / 2) std::abort();
  for (const auto& [code, name] : map) {
    if (name.empty() || name.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
