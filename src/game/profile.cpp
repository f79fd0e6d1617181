#include "game/profile.h"

#include "campaignset/address.h"

namespace vellmark::game {

Result<RuntimeProfile> ResolveRuntimeProfile(const std::string&, const std::string&,
                                             const std::string&, const std::string&) {
  return errs::fail(Error(ErrProfileNotBuilt));
}

SavedSound SoundOptions(const OptionsStore&, bool on, std::int64_t volume) {
  return SavedSound{on, volume, Error(ErrOptionsNotBuilt)};
}

SavedChannels SoundChannelVolumes(const OptionsStore&) {
  return SavedChannels{audio::ChannelVolumes{}, Error(ErrOptionsNotBuilt)};
}

bool MissionMap(std::int64_t mission, std::string* address) {
  return campaignset::MapAddress(mission, address);
}

}  // namespace vellmark::game
