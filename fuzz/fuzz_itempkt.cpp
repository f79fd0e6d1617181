// Item packet files: parsing never fails badly.
#include <cstdint>
#include <cstdlib>

#include "formats/itempkt/itempkt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  auto map = itempkt::Parse(std::span<const std::uint8_t>(data, size));
  if (map && size >= 9 && map->size() > (size - 9) / 7) std::abort();
  return 0;
}
