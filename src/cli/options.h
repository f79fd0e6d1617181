// The game's command line: the launch options, filled once by parse.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "errs/errs.h"
#include "flags/flags.h"
#include "herokind/herokind.h"
#include "mod/settingflag.h"

namespace vellmark::cli {

struct Options {
  bool editor = false;
  std::vector<std::string> editorArgs;
  std::string assets;
  bool check = false;
  bool markers = false;
  bool chicken = false;
  bool smoothRegen = false;
  std::int64_t shopStockMultiplier = 1;
  bool window = false;
  bool cursorInWindow = false;
  std::uint64_t seed = 0;
  bool seedSet = false;
  bool originalRandom = false;
  bool picker = false;
  std::int64_t mission = 0;
  bool missionSet = false;
  std::string heroWord;
  herokind::Kind hero;
  bool heroSet = false;
  std::int32_t skill = 0;
  bool sound = true;
  std::int64_t volume = 100;
  bool soundSet = false;
  bool volumeSet = false;
  std::string saves;
  std::string headless;
  std::string cutsceneCheck;
  bool mediaCheck = false;
  std::string soundCheck;
  std::string fidelityCheck;
  bool movies = true;
  bool noMusic = false;
  bool fourX = false;
  bool eightX = false;
  bool mitchell = false;
  std::vector<std::string> mods;
  std::string modsDir;
  std::vector<mod::SettingFlag> modSettings;
  bool modsAcceptUnmarked = false;
  std::string base;
  bool version = false;
  std::string dumpBase;
  std::string packMod;
  std::string packOut;
  bool packReplace = false;

  // The -mission number when given, else the front end's new-game mission.
  std::int64_t startMission(std::int64_t new_game_mission) const {
    return missionSet ? mission : new_game_mission;
  }
};

// The target of one table flag, and the names its usage lists.
struct LaunchFlag {
  std::variant<bool*, std::string*, std::int64_t*, flags::Setter> target;
  std::vector<std::string> list;
};
using LaunchTargets = std::map<std::string, LaunchFlag, std::less<>>;

LaunchTargets launchFlags(Options& o, std::string& skill_raw, std::string& mods_raw);
LaunchTargets registerLaunchFlags(flags::Set& set, Options& o, std::string& skill_raw,
                                  std::string& mods_raw);
Status checkLaunchBounds(const LaunchTargets& targets);
Status checkLaunchExclusions(const LaunchTargets& targets, const std::set<std::string>& seen);

// blade, axe, bludgen, pike, shooting: slots 1 to 5.
const std::vector<std::string>& skillNames();
// The slot of the lower-cased text, and whether there is one.
bool skillSlot(std::string_view text, std::int32_t* slot);

// The three-line usage text.
const std::string& usageText();
// The skill row's help with the skill names.
const std::string& skillHelp();

// Fills the options from the arguments (the program name excluded).
Status parse(std::span<const std::string> args, Options& o);

}  // namespace vellmark::cli
