// The program's run function: the start-up sequence from the command line to the chosen mode,
// with its exit codes and console lines.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "game/frontend.h"
#include "game/headless.h"
#include "game/install.h"
#include "game/profile.h"
#include "image/image.h"
#include "mod/resolve.h"
#include "modrt/load.h"
#include "ui/app.h"

namespace vellmark::cli {

// Answers an environment variable's value, the empty text when it is unset.
using Env = std::function<std::string(std::string_view)>;

// The exit codes.
inline constexpr int ExitOK = 0;
inline constexpr int ExitFailed = 1;  // a mode failed after start-up
inline constexpr int ExitUsage = 2;   // a usage or configuration error

// The subsystems the sequence hands over to; each defaults to its package's operation.
struct Services {
  std::function<int(const std::string&, const std::vector<std::string>&, std::ostream&,
                    std::ostream&)>
      editor;
  std::function<Result<std::string>(const std::string&, const std::string&, bool,
                                    const std::vector<std::string>&)>
      packMod;
  std::function<Result<std::vector<mod::Entry>>(const std::string&,
                                                const std::vector<std::string>&)>
      resolveMods;
  std::function<Result<modrt::Result>(const std::vector<mod::Entry>&, const std::string&,
                                      const std::vector<mod::SettingFlag>&)>
      loadMods;
  std::function<Result<game::HeadlessScenario>(const std::string&)> readScenario;
  // Looks at the install below an asset root once: every later stage is handed this value.
  std::function<game::Install(const std::string& root)> openInstall;
  std::function<Result<game::RuntimeProfile>(const std::string&, const std::string&,
                                             const std::string&, const std::string&)>
      resolveProfile;
  std::function<Result<std::unique_ptr<game::FrontEnd>>(const game::LaunchConfig&,
                                                        game::ModDataReport*)>
      newFrontEnd;
  // Gives the window its icon images.
  std::function<void(const std::vector<image::NRGBA>&)> windowIcon;
  // Runs the game loop over the configured application object.
  std::function<Status(ui::App&)> runGame;
};
Services defaultServices();

// The start-up sequence; answers the exit code. `version` is the embedded version text.
int runWithProfilePaths(const std::string& version, std::span<const std::string> args,
                        const Env& env, std::ostream& out, std::ostream& err,
                        const std::string& exe, const std::string& config_dir,
                        const Services& services = defaultServices());

// runWithProfilePaths with the executable's path and the user configuration folder from the
// host (empty texts when it cannot give them).
int run(const std::string& version, std::span<const std::string> args, const Env& env,
        std::ostream& out, std::ostream& err);

}  // namespace vellmark::cli
