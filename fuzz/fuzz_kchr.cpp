// Character files of the first game: a read file that can be written writes back its bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "formats/kchr/kchr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  kchr::ByteSpan in(data, size);
  (void)kchr::ReadHeader(in);
  auto rec = kchr::Read(in);
  if (!rec) return 0;
  auto out = kchr::Write(*rec);
  if (!out) return 0;
  // Only the name field may differ: bytes after the name's zero are not kept.
  auto back = kchr::Read(*out);
  if (!back || !(*back == *rec) || out->size() != size) std::abort();
  if (!std::equal(out->begin() + 44, out->end(), data + 44)) std::abort();
  return 0;
}
