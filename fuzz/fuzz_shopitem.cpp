// The shop item's JSON form: reading never fails badly, and what is read writes back to a
// form that reads as the same item.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shopitem/item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  auto item = shopitem::FromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!item) return 0;
  auto again = shopitem::FromJSON(shopitem::ToJSON(*item));
  if (!again || !(*again == *item)) std::abort();
  return 0;
}
