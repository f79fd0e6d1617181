// WAV sound files on arbitrary bytes, decoded at the output rate and at a rate the input picks:
// a decode must give samples at the rate asked for, and never more than the resample cap.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  if (size < 2) return 0;
  const int picked = 1 + ((data[0] << 8) | data[1]);
  const std::span<const std::uint8_t> in(data + 2, size - 2);
  for (const int rate : {22050, picked}) {
    auto s = audio::DecodeWAV(in, rate);
    if (!s) continue;
    if (s->Rate != rate || s->PCM.size() > (std::size_t{1} << 26)) __builtin_trap();
  }
  return 0;
}
