// Character files of the second game: reading never fails badly, and whatever is read and can
// be written again reads back to the same hero.
#include <cstdint>
#include <cstdlib>

#include "formats/zch/zch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  zch::ByteSpan in(data, size);
  (void)zch::ReadIdentity(in);
  (void)zch::runDecode(in);
  auto hero = zch::Read(in);
  if (!hero) return 0;
  auto out = zch::Write(*hero);
  if (!out) return 0;
  auto back = zch::Read(*out);
  if (!back || !(*back == *hero)) std::abort();
  return 0;
}
