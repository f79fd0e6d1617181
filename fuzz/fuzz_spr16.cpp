// .16 sprites of both variants and advance tables on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/spr16/spr16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (auto s = vellmark::spr16::DecodeA(in, true)) {
    for (const auto& f : s->Frames) {
      if (f.Pixels.size() !=
          static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height)) {
        __builtin_trap();
      }
      (void)f.RGBA(s->Palette);
    }
  }
  (void)vellmark::spr16::DecodeA(in, false);
  (void)vellmark::spr16::DecodeG(in);
  (void)vellmark::spr16::Advances(in);
  return 0;
}
