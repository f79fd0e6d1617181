// The process-wide start-up sound settings that the front-end controller reads when built.
#pragma once

#include <cstdint>

#include "audio/channels.h"

namespace vellmark::game {

struct StartupSound {
  bool On = true;
  std::int64_t Master = 100;
  audio::ChannelVolumes Channels;
};

void SetSoundOptions(bool on, std::int64_t master);
void SetSoundChannelVolumes(const audio::ChannelVolumes& volumes);
StartupSound CurrentStartupSound();

}  // namespace vellmark::game
