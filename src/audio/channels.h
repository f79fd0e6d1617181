// The three channel volumes below the master volume.
#pragma once

#include <cstdint>

namespace vellmark::audio {

struct ChannelVolumes {
  std::int64_t Music = 100;
  std::int64_t Effects = 100;
  std::int64_t Speech = 100;

  // Each of the three from 0 to 100.
  bool Valid() const {
    auto ok = [](std::int64_t v) { return v >= 0 && v <= 100; };
    return ok(Music) && ok(Effects) && ok(Speech);
  }
};

}  // namespace vellmark::audio
