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
#include "game/launchconfig.h"
#include "game/profile.h"
#include "modrt/load.h"
#include "ui/app.h"

namespace vellmark::cli {

// What start-up has gathered: the options, then the player profile and the active mods.
struct launchState {
  options opts;
  game::RuntimeProfile profile;
  std::optional<modrt::Result> mods;
  std::optional<game::HeadlessScenario> scenario;
};

// Where the installed game's own saves are read.
struct saveSource {
  std::string folder;
  int selector = 0;
};

Result<std::vector<mod::Entry>> resolveMods(const std::string& exe, const options& o,
                                            const Services& services);
Status activateMods(const std::vector<mod::Entry>& entries, const std::string& root,
                    launchState& state, const Services& services);
// Resolves the profile into the state; the save source comes with any failure.
saveSource loadSources(const std::string& root, const std::string& exe,
                       const std::string& config_dir, launchState& state, const Services& services,
                       std::optional<Error>* failure);

struct startupSound {
  bool on = true;
  std::int64_t volume = 100;
};
startupSound startupSoundOptions(const game::OptionsStore& store, const options& o);

struct LaunchMode;
// The launch configuration of the install at root for the chosen mode.
game::LaunchConfig launchConfig(const std::string& root, const game::OptionsStore& store,
                                const launchState& state, const LaunchMode& mode);

Status runSyntheticStage(std::ostream& out, std::ostream& err,
                         const game::HeadlessScenario& scenario);
Status runMissionStage(const std::string& root, std::ostream& out, std::ostream& err,
                       const game::HeadlessScenario& scenario);
int dumpBase(game::FrontEnd& fe, const std::string& folder, std::ostream& out, std::ostream& err);
std::vector<std::string> modLines(const modrt::Result& mods);
Status armNewGameDoor(ui::App& app, game::FrontEnd& fe, const options& o);
std::string chargenSummary(const game::FrontEnd& fe);
void gameWindowIcon();
std::string menuLabel(const std::string& version);
std::string launchSource();
// The build stamp printed by the check modes and the window: the source revision.
std::string launchStamp();

}  // namespace vellmark::cli
