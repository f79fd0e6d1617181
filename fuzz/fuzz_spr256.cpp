// .256 sprites on arbitrary bytes; every decoded frame is drawn with its table or a grey ramp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/spr256/spr256.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto s = vellmark::spr256::Decode(std::span<const std::uint8_t>(data, size));
  if (!s) return 0;
  std::array<vellmark::image::RGBA8, 256> ramp;
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    ramp[i] = {v, v, v, 255};
  }
  const auto table = s->Table().value_or(ramp);
  for (const auto& f : s->Frames) {
    if (f.Pixels.size() != static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height)) {
      __builtin_trap();
    }
    (void)f.RGBA(table);
  }
  return 0;
}
