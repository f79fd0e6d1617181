// The stages the start-up sequence delegates to.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/match.h"
#include "cli/options.h"
#include "cli/run.h"
#include "errs/errs.h"
#include "game/frontend.h"
#include "game/headless.h"
#include "game/install.h"
#include "game/launchconfig.h"
#include "game/profile.h"
#include "modrt/load.h"
#include "ui/app.h"

namespace vellmark::cli {

// What start-up has gathered: the options, then the player profile and the active mods.
struct LaunchState {
  Options opts;
  game::RuntimeProfile profile;
  std::optional<modrt::Result> mods;
  std::optional<game::HeadlessScenario> scenario;
};

// Where the installed game's own saves are read.
struct SaveSource {
  std::string folder;
  int selector = 0;
};

Result<std::vector<mod::Entry>> resolveMods(const std::string& exe, const Options& o,
                                            const Services& services);
Status activateMods(const std::vector<mod::Entry>& entries, const game::Install& install,
                    LaunchState& state, const Services& services);
// Resolves the profile into the state; the save source comes with any failure.
SaveSource loadSources(const std::string& root, const std::string& exe,
                       const std::string& config_dir, LaunchState& state, const Services& services,
                       std::optional<Error>* failure);

// Sound on or off and the master volume: the command line's where it gave them, else the
// options file's; the channel volumes are the options file's.
game::StartupSound startupSoundOptions(const game::OptionsStore& store, const Options& o);

struct LaunchMode;
// The launch configuration of the install for the chosen mode.
game::LaunchConfig launchConfig(const game::Install& install, const game::OptionsStore& store,
                                const LaunchState& state, const LaunchMode& mode);

Status runSyntheticStage(std::ostream& out, std::ostream& err,
                         const game::HeadlessScenario& scenario);
Status runMissionStage(const game::Install& install, std::ostream& out, std::ostream& err,
                       const game::HeadlessScenario& scenario);
int dumpBase(game::FrontEnd& fe, const std::string& folder, std::ostream& out, std::ostream& err);
std::vector<std::string> modLines(const modrt::Result& mods);
Status armNewGameDoor(ui::App& app, game::FrontEnd& fe, const Options& o);
std::string chargenSummary(const game::FrontEnd& fe);
std::string menuLabel(const std::string& version);
std::string launchSource();
// The build stamp printed by the check modes and the window: the source revision.
std::string launchStamp();

}  // namespace vellmark::cli
