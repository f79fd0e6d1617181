// The player profile folder and the options file, as start-up uses them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/channels.h"
#include "errs/errs.h"

namespace vellmark::game {

// What the profile lets the program write, and the save-file operations.
struct ProfileAccess;
struct SaveFiles;

struct SaveStore {
  std::string Folder;
  int Selector = 0;
  std::shared_ptr<const SaveFiles> Files;
};

// The options file: its path, the folder it was first read from, and the profile access.
struct OptionsStore {
  std::string Path;
  std::string Folder;
  std::shared_ptr<const ProfileAccess> Access;
};

struct RuntimeProfile {
  std::string Directory;
  SaveStore Saves;
  OptionsStore Options;
  std::string Characters;
};

inline constexpr errs::Kind ErrProfileNotBuilt{"the player profile is not available yet"};

// The profile from the -saves folder (possibly empty), the executable's path, the user
// configuration folder and the asset root. Not built yet: fails with ErrProfileNotBuilt.
Result<RuntimeProfile> ResolveRuntimeProfile(const std::string& saves, const std::string& exe,
                                             const std::string& config_dir,
                                             const std::string& root);

// The saved sound preference, each falling back to the value given; a read failure comes
// with the given values.
struct SavedSound {
  bool On = true;
  std::int64_t Volume = 100;
  std::optional<Error> Err;
};
SavedSound SoundOptions(const OptionsStore& store, bool on, std::int64_t volume);

struct SavedChannels {
  audio::ChannelVolumes Volumes;
  std::optional<Error> Err;
};
SavedChannels SoundChannelVolumes(const OptionsStore& store);

inline constexpr errs::Kind ErrOptionsNotBuilt{"the options file is not available yet"};

// The map address of a campaign mission, and whether there is one.
bool MissionMap(std::int64_t mission, std::string* address);

}  // namespace vellmark::game
