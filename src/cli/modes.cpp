#include "cli/modes.h"

#include <functional>
#include <memory>

#include "appicon/appicon.h"
#include "cli/run.h"
#include "game/headless.h"
#include "game/install.h"
#include "gofmt/gofmt.h"
#include "installinfo/assetroot.h"
#include "lexpath/lexpath.h"

namespace vellmark::cli {
namespace {

// Runs the registered clean-up actions on every way out, the later-registered first.
class Cleanups {
 public:
  ~Cleanups() {
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) (*it)();
  }
  void add(std::function<void()> f) { actions_.push_back(std::move(f)); }

 private:
  std::vector<std::function<void()>> actions_;
};

void fail(std::ostream& err, const Error& e) {
  err << "vellmark: " << e.message() << "\n";
}

int checkResult(std::ostream& err, const Status& st) {
  if (st) return ExitOK;
  err << st.error().message() << "\n";
  return ExitFailed;
}

int runDumpBase(ModeContext& m) {
  return dumpBase(m.fe, m.state.opts.dumpBase, m.out, m.err);
}

int runOwnerFidelity(ModeContext& m) {
  m.out << gofmt::sprintf("vellmark: owner fidelity witness build=%s assets=%s\n", launchStamp(),
                          m.root);
  return checkResult(m.err, m.fe.WitnessOwnerFidelity(m.root, m.state.opts.fidelityCheck, m.out));
}

int runSoundOptions(ModeContext& m) {
  m.out << gofmt::sprintf("vellmark: sound options witness build=%s assets=%s\n", launchStamp(),
                          m.root);
  return checkResult(m.err, m.fe.WitnessSoundOptions(m.root, m.state.opts.soundCheck, m.out));
}

int runMedia(ModeContext& m) {
  m.out << gofmt::sprintf("vellmark: media witness build=%s assets=%s files=read-only\n",
                          launchStamp(), m.root);
  return checkResult(m.err, m.fe.WitnessMedia(m.out));
}

int runCutscene(ModeContext& m) {
  if (m.exe.empty()) {
    m.err << "vellmark: executable path unavailable\n";
    return ExitFailed;
  }
  std::string helper = lexpath::join({lexpath::dir(m.exe), "cutscenehelper.exe"});
  m.out << gofmt::sprintf("vellmark: cutscene witness build=%s helper=%s assets=%s\n",
                          launchStamp(), helper, m.root);
  return checkResult(m.err,
                     m.fe.WitnessCutscene(m.root, helper, m.state.opts.cutsceneCheck, m.out));
}

int runCheck(ModeContext& m) {
  const Options& o = m.state.opts;
  m.out << m.fe.CheckLine() << "\n";
  for (const std::string& l : m.fe.BaseLines()) m.out << l << "\n";
  if (m.state.mods) {
    for (const std::string& l : modLines(*m.state.mods)) {
      (l.starts_with("vellmark: warning:") ? m.err : m.out) << l << "\n";
    }
    for (const std::string& a : m.applied) m.out << "vellmark: " << a << "\n";
  }
  if (o.picker) return ExitOK;
  std::int64_t mission = o.startMission(m.fe.NewGameMission());
  auto line = m.fe.MissionLine(mission);
  if (!line) {
    fail(m.err, line.error());
    return ExitFailed;
  }
  m.out << *line << "\n";
  auto advance = m.fe.AdvanceLine(mission);
  if (!advance) {
    fail(m.err, advance.error());
    return ExitFailed;
  }
  m.out << *advance << "\n";
  if (!m.detected.Profile.Limits.NoCharacterGeneration) m.out << chargenSummary(m.fe) << "\n";
  return ExitOK;
}

int runHeadless(ModeContext& m) {
  const game::RuntimeProfile& profile = m.state.profile;
  std::unique_ptr<ui::App> app = m.fe.App("vellmark-headless");
  Cleanups cleanups;
  cleanups.add([&app] { app->StopAudio(); });
  cleanups.add([&app] { app->FlushBackground(); });
  if (!profile.Saves.Folder.empty()) {
    m.err << "vellmark: headless saves in " << profile.Saves.Folder << "\n";
  }
  const game::HeadlessScenario& sc = *m.state.scenario;
  std::string install_saves = sc.OriginalSaves.empty() ? m.source.folder : sc.OriginalSaves;
  int selector = sc.OriginalSaves.empty() ? m.source.selector : 0;
  m.fe.ConfigureSaveSeams(*app, profile.Saves, profile.Options.Access, install_saves, selector);
  if (m.fe.HasArchives()) m.fe.ConfigureCharacters(*app, profile);
  if (auto st = game::RunHeadlessScenario(m.fe, *app, m.out, m.err, sc); !st) {
    m.err << "vellmark: headless: " << st.error().message() << "\n";
    return ExitFailed;
  }
  return ExitOK;
}

int runWindow(ModeContext& m) {
  const Options& o = m.state.opts;
  const game::RuntimeProfile& profile = m.state.profile;
  for (const std::string& l : m.fe.BaseLines()) m.err << l << "\n";
  const std::string source_dir = launchSource();
  const std::string stamp = launchStamp();
  m.err << gofmt::sprintf("vellmark: launch source=%s build=%s assets=%s profile=%s\n", source_dir,
                          stamp, m.root, profile.Directory);
  if (m.state.mods) {
    m.err << gofmt::sprintf("vellmark: %d mod(s) active, mod-set %s\n",
                            m.state.mods->Ordered.size(), m.state.mods->Set.Digest());
  }
  std::unique_ptr<ui::App> app =
      m.fe.App(gofmt::sprintf("vellmark [%s %s]", lexpath::base(source_dir), stamp));
  app->SetMenuLabel(menuLabel(m.version));
  app->SetWindowed(o.window);
  app->SetCursorInWindow(o.cursorInWindow);

  std::shared_ptr<const mod::Data> data;
  std::shared_ptr<const mod::Rules> rules;
  if (m.state.mods) {
    data = m.state.mods->Data;
    rules = m.state.mods->Rules;
  }
  auto screens = game::ModScreens(data, rules);
  if (!screens) {
    fail(m.err, screens.error());
    return ExitUsage;
  }
  if (auto st = app->SetModScreens(*screens); !st) {
    fail(m.err, st.error());
    return ExitUsage;
  }

  if (!profile.Saves.Folder.empty()) m.err << "vellmark: saves in " << profile.Saves.Folder << "\n";
  m.fe.ConfigureSaveSeams(*app, profile.Saves, profile.Options.Access, m.source.folder,
                          m.source.selector);
  if (m.fe.HasArchives()) m.fe.ConfigureCharacters(*app, profile);

  if (o.picker) {
    app->SetNewGameDirect(nullptr);
  } else {
    std::int64_t mission = o.startMission(m.fe.NewGameMission());
    if (!game::MissionMap(mission, nullptr)) {
      m.err << gofmt::sprintf("vellmark: %d names no mission\n%s\n", mission, usageText());
      return ExitUsage;
    }
    if (auto st = armNewGameDoor(*app, m.fe, o); !st) {
      fail(m.err, st.error());
      return ExitFailed;
    }
  }

  m.services.windowIcon(appicon::Images("vellmark"));
  if (auto st = m.services.runGame(*app); !st) {
    fail(m.err, st.error());
    return ExitFailed;
  }
  return ExitOK;
}

constexpr LaunchMode kModes[] = {
    {.chosen = [](const Options& o, const LaunchState&) { return !o.dumpBase.empty(); },
     .run = runDumpBase},
    {.chosen = [](const Options& o, const LaunchState&) { return !o.fidelityCheck.empty(); },
     .profile = true,
     .run = runOwnerFidelity},
    {.chosen = [](const Options& o, const LaunchState&) { return !o.soundCheck.empty(); },
     .profile = true,
     .run = runSoundOptions},
    {.chosen = [](const Options& o, const LaunchState&) { return o.mediaCheck; },
     .movies = ModeMovies::Always,
     .run = runMedia},
    {.chosen = [](const Options& o, const LaunchState&) { return !o.cutsceneCheck.empty(); },
     .movies = ModeMovies::Always,
     .run = runCutscene},
    {.chosen = [](const Options& o, const LaunchState&) { return o.check; }, .run = runCheck},
    {.chosen = [](const Options&, const LaunchState& s) { return s.scenario.has_value(); },
     .profile = true,
     .deterministic = true,
     .run = runHeadless},
    {.chosen = [](const Options&, const LaunchState&) { return true; },
     .profile = true,
     .movies = ModeMovies::WithMovies,
     .run = runWindow},
};

}  // namespace

const LaunchMode& chosenMode(const Options& o, const LaunchState& state) {
  for (const LaunchMode& mode : kModes) {
    if (mode.chosen(o, state)) return mode;
  }
  return kModes[std::size(kModes) - 1];
}

}  // namespace vellmark::cli
