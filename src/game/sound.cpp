#include "game/sound.h"

#include <mutex>

namespace vellmark::game {
namespace {

std::mutex sound_mutex;
StartupSound sound;

}  // namespace

void SetSoundOptions(bool on, std::int64_t master) {
  std::lock_guard<std::mutex> lock(sound_mutex);
  sound.On = on;
  sound.Master = master;
}

void SetSoundChannelVolumes(const audio::ChannelVolumes& volumes) {
  std::lock_guard<std::mutex> lock(sound_mutex);
  sound.Channels = volumes;
}

StartupSound CurrentStartupSound() {
  std::lock_guard<std::mutex> lock(sound_mutex);
  return sound;
}

}  // namespace vellmark::game
