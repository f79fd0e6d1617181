// WAV sound files decoded into the mono 16-bit samples that sound effects, voices and ambience
// play. Plain PCM (8- or 16-bit, mono or stereo) is decoded here; Microsoft ADPCM files are
// refused with ErrADPCMNotBuilt until its decoder exists.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"

namespace vellmark::audio {

inline constexpr errs::Kind ErrADPCMNotBuilt{"wav: Microsoft ADPCM decoding is not available yet"};

// One channel of signed 16-bit samples at Rate frames a second.
struct Sample {
  int Rate = 0;
  std::vector<std::int16_t> PCM;

  friend bool operator==(const Sample&, const Sample&) = default;
};

// The file's samples mixed to mono and brought to the target rate by taking, for each output
// frame, the nearest earlier input frame.
Result<Sample> DecodeWAV(std::span<const std::uint8_t> bytes, int targetRate);

}  // namespace vellmark::audio
