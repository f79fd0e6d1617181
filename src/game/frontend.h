// The front-end controller as start-up builds and queries it. The controller is not built yet:
// FrontEnd is the interface start-up relies on, and NewModFrontEnd fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/match.h"
#include "errs/errs.h"
#include "game/launchconfig.h"
#include "game/profile.h"
#include "mod/resolve.h"
#include "ui/app.h"

namespace vellmark::game {

inline constexpr errs::Kind ErrFrontEndNotBuilt{"the front end is not available yet"};
// The mods' data could not be applied: a fault of the mods the user chose, not of the program.
inline constexpr errs::Kind ErrModData{"the mods' data cannot be applied"};

// What applying the mods' data reported.
struct ModDataReport {
  std::vector<std::string> Overrides;
  std::vector<std::string> Warnings;
  std::vector<std::string> Applied;
};

// What the base dump wrote.
struct BaseDumpReport {
  std::string Base;
  std::string Dir;
  std::vector<std::string> Files;
  std::vector<std::string> Notes;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The edition match of the install archives; the empty match without archives.
  virtual base::Match Base() const = 0;
  virtual bool HasArchives() const = 0;

  // The install files the active mods replace.
  virtual std::vector<std::string> ModFileOverrides() const = 0;

  // The application object wired to this front end.
  virtual std::unique_ptr<ui::App> App(const std::string& title) = 0;
  virtual void ConfigureCharacters(ui::App& app, const RuntimeProfile& profile) = 0;
  virtual void ConfigureSaveSeams(ui::App& app, const SaveStore& saves,
                                  const std::shared_ptr<const ProfileAccess>& access,
                                  const std::string& install_saves, int install_selector) = 0;

  // The -check lines.
  virtual std::string CheckLine() const = 0;
  virtual std::vector<std::string> BaseLines() const = 0;
  virtual std::int64_t NewGameMission() const = 0;
  virtual Result<std::string> MissionLine(std::int64_t mission) const = 0;
  virtual Result<std::string> AdvanceLine(std::int64_t mission) const = 0;

  // Character generation and the continuations that begin a game.
  virtual ui::ChargenSetup ChargenSetup() const = 0;
  virtual ui::BeginPtr NewGameBegin(std::int64_t mission) = 0;
  virtual ui::BeginPtr MissionBegin(std::int64_t mission) = 0;

  // Modes that end the run.
  virtual Result<BaseDumpReport> WriteBaseDump(const std::string& folder) = 0;
  virtual Status WitnessOwnerFidelity(const std::string& root, const std::string& folder,
                                      std::ostream& out) = 0;
  virtual Status WitnessSoundOptions(const std::string& root, const std::string& folder,
                                     std::ostream& out) = 0;
  virtual Status WitnessMedia(std::ostream& out) = 0;
  virtual Status WitnessCutscene(const std::string& root, const std::string& helper,
                                 const std::string& folder, std::ostream& out) = 0;
};

// Builds the controller over the install and the active mods as the launch configures it,
// loads the options and applies the mods. What applying the mods' data reported is written to
// `report` even when it fails; that failure is of kind ErrModData. Not built yet: fails with
// ErrFrontEndNotBuilt.
Result<std::unique_ptr<FrontEnd>> NewModFrontEnd(const LaunchConfig& config, ModDataReport* report);

// Mods in the running game.
inline constexpr errs::Kind ErrPackNotBuilt{"packing mods is not available yet"};
// Packs a mod folder into mod-<id>.res in the output folder; answers the written path.
Result<std::string> PackMod(const std::string& folder, const std::string& out_dir, bool replace,
                            const std::vector<std::string>& grants);
// The mods' screens for the application's menus.
Result<std::vector<std::shared_ptr<const ui::ModScreen>>> ModScreens(
    const std::shared_ptr<const mod::Data>& data, const std::shared_ptr<const mod::Rules>& rules);
// The -check lines about the active mods; warnings begin "warning:".
std::vector<std::string> ModCheckLines(const std::vector<mod::Entry>& ordered,
                                       const std::vector<std::string>& warnings);

}  // namespace vellmark::game
