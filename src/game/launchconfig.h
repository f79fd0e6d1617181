// What start-up decides before the front end is built, gathered in one value: the front end
// and the application object it makes read their settings from it, and nothing about a launch
// is kept process-wide.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/channels.h"
#include "game/install.h"
#include "game/profile.h"
#include "mod/resolve.h"
#include "ui/app.h"

namespace vellmark::game {

// Sound at start-up: on or off, the master volume and the channel volumes.
struct StartupSound {
  bool On = true;
  std::int64_t Master = 100;
  audio::ChannelVolumes Channels;
};

// The session seed every new game draws from, and which generator draws.
struct RandomLaunch {
  std::uint64_t Seed = 0;
  bool SeedSet = false;  // else each new game seeds from the clock
  bool Original = false;
};

// Which markers the mission view draws over what.
struct Markers {
  bool Structures = false;
  bool Units = false;
  bool Statics = false;
};

// The active mods as the front end applies them: the rules, the set and the mods' data.
struct ModLaunch {
  std::shared_ptr<const mod::Rules> Rules;
  mod::Set Set;
  bool AcceptUnmarked = false;
  std::shared_ptr<const mod::Data> Data;
};

struct LaunchConfig {
  game::Install Install;              // as start-up found it; its root is the asset root
  std::vector<std::string> ModFiles;  // the active mods' files, over the install's
  std::optional<ModLaunch> Mods;      // none without -mods
  std::int32_t PartySkill = 0;        // the skill slot (1 to 5) the party's hero trains; 0 none
  StartupSound Sound;
  ui::WindowKernel Kernel;
  game::Markers Markers;
  bool ChickenAtMissionStart = false;
  bool SmoothRegen = false;
  std::int64_t ShopStockMultiplier = 1;
  RandomLaunch Random;
  OptionsStore Options;  // read once the front end is built
  bool Music = true;
  std::string Cutscenes;  // the movie archive folder to open; empty opens none
  bool DeterministicFrames = false;
};

}  // namespace vellmark::game
