#include "cli/run.h"

#include "base/profile.h"
#include "buildinfo/buildinfo.h"
#include "cli/options.h"
#include "cli/stages.h"
#include "editorapp/run.h"
#include "game/assetroot.h"
#include "game/install.h"
#include "gofmt/gofmt.h"
#include "launch/launch.h"
#include "lexpath/lexpath.h"
#include "platform/process.h"
#include "unitext/unitext.h"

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

int usageError(std::ostream& err, std::string_view message) {
  err << "vellmark: " << message << "\n" << usageText() << "\n";
  return ExitUsage;
}

// The check modes and the front end's own runs, after the front end is built.
int runModes(const std::string& version, const std::string& root, const std::string& exe,
             const base::Match& detected, const saveSource& source,
             const std::vector<std::string>& applied, game::FrontEnd& fe, launchState& state,
             std::ostream& out, std::ostream& err) {
  const options& o = state.opts;
  const std::string stamp = launchStamp();
  auto checkResult = [&err](const Status& st) {
    if (st) return ExitOK;
    err << st.error().message() << "\n";
    return ExitFailed;
  };
  auto openCutscenes = [&] {
    fe.SetCutscenes(fe.OpenCutscenes(game::CutsceneArchive(o.fourX, o.eightX)));
  };

  if (!o.dumpBase.empty()) return dumpBase(fe, o.dumpBase, out, err);
  if (!o.fidelityCheck.empty()) {
    out << gofmt::sprintf("vellmark: owner fidelity witness build=%s assets=%s\n", stamp, root);
    return checkResult(fe.WitnessOwnerFidelity(root, o.fidelityCheck, out));
  }
  if (!o.soundCheck.empty()) {
    out << gofmt::sprintf("vellmark: sound options witness build=%s assets=%s\n", stamp, root);
    return checkResult(fe.WitnessSoundOptions(root, o.soundCheck, out));
  }
  if (o.mediaCheck) {
    openCutscenes();
    out << gofmt::sprintf("vellmark: media witness build=%s assets=%s files=read-only\n", stamp,
                          root);
    return checkResult(fe.WitnessMedia(out));
  }
  if (!o.cutsceneCheck.empty()) {
    if (exe.empty()) {
      err << "vellmark: executable path unavailable\n";
      return ExitFailed;
    }
    std::string helper = lexpath::join({lexpath::dir(exe), "cutscenehelper.exe"});
    openCutscenes();
    out << gofmt::sprintf("vellmark: cutscene witness build=%s helper=%s assets=%s\n", stamp,
                          helper, root);
    return checkResult(fe.WitnessCutscene(root, helper, o.cutsceneCheck, out));
  }
  if (o.check) {
    out << fe.CheckLine() << "\n";
    for (const std::string& l : fe.BaseLines()) out << l << "\n";
    if (state.mods) {
      for (const std::string& l : modLines(*state.mods)) {
        (l.starts_with("vellmark: warning:") ? err : out) << l << "\n";
      }
      for (const std::string& a : applied) out << "vellmark: " << a << "\n";
    }
    if (!o.picker) {
      std::int64_t mission = o.startMission(fe.NewGameMission());
      auto line = fe.MissionLine(mission);
      if (!line) {
        fail(err, line.error());
        return ExitFailed;
      }
      out << *line << "\n";
      auto advance = fe.AdvanceLine(mission);
      if (!advance) {
        fail(err, advance.error());
        return ExitFailed;
      }
      out << *advance << "\n";
      if (!detected.Profile.Limits.NoCharacterGeneration) out << chargenSummary(fe) << "\n";
    }
    return ExitOK;
  }

  const game::RuntimeProfile& profile = state.profile;
  if (state.scenario) {
    fe.SetDeterministicFrames();
    std::unique_ptr<ui::App> app = fe.App("vellmark-headless");
    Cleanups cleanups;
    cleanups.add([&app] { app->StopAudio(); });
    cleanups.add([&app] { app->FlushBackground(); });
    if (!profile.Saves.Folder.empty()) {
      err << "vellmark: headless saves in " << profile.Saves.Folder << "\n";
    }
    const game::HeadlessScenario& sc = *state.scenario;
    std::string install_saves = sc.OriginalSaves.empty() ? source.folder : sc.OriginalSaves;
    int selector = sc.OriginalSaves.empty() ? source.selector : 0;
    fe.ConfigureSaveSeams(*app, profile.Saves, profile.Options.Access, install_saves, selector);
    if (fe.HasArchives()) fe.ConfigureCharacters(*app, profile);
    if (auto st = game::RunHeadlessScenario(fe, *app, out, err, sc); !st) {
      err << "vellmark: headless: " << st.error().message() << "\n";
      return ExitFailed;
    }
    return ExitOK;
  }

  // The game window.
  for (const std::string& l : fe.BaseLines()) err << l << "\n";
  const std::string source_dir = launchSource();
  err << gofmt::sprintf("vellmark: launch source=%s build=%s assets=%s profile=%s\n", source_dir,
                        stamp, root, profile.Directory);
  if (state.mods) {
    err << gofmt::sprintf("vellmark: %d mod(s) active, mod-set %s\n", state.mods->Ordered.size(),
                          state.mods->Set.Digest());
  }
  if (o.movies) openCutscenes();
  std::unique_ptr<ui::App> app =
      fe.App(gofmt::sprintf("vellmark [%s %s]", lexpath::base(source_dir), stamp));
  app->SetMenuLabel(menuLabel(version));
  app->SetWindowed(o.window);
  app->SetCursorInWindow(o.cursorInWindow);

  std::shared_ptr<const mod::Data> data;
  std::shared_ptr<const mod::Rules> rules;
  if (state.mods) {
    data = state.mods->Data;
    rules = state.mods->Rules;
  }
  auto screens = game::ModScreens(data, rules);
  if (!screens) {
    fail(err, screens.error());
    return ExitUsage;
  }
  if (auto st = app->SetModScreens(*screens); !st) {
    fail(err, st.error());
    return ExitUsage;
  }

  if (!profile.Saves.Folder.empty()) err << "vellmark: saves in " << profile.Saves.Folder << "\n";
  fe.ConfigureSaveSeams(*app, profile.Saves, profile.Options.Access, source.folder,
                        source.selector);
  if (fe.HasArchives()) fe.ConfigureCharacters(*app, profile);

  if (o.picker) {
    app->SetNewGameDirect(nullptr);
  } else {
    std::int64_t mission = o.startMission(fe.NewGameMission());
    if (!game::MissionMap(mission, nullptr)) {
      err << gofmt::sprintf("vellmark: %d names no mission\n%s\n", mission, usageText());
      return ExitUsage;
    }
    if (auto st = armNewGameDoor(*app, fe, o); !st) {
      fail(err, st.error());
      return ExitFailed;
    }
  }

  gameWindowIcon();
  if (auto st = gameLoopRunner()(*app); !st) {
    fail(err, st.error());
    return ExitFailed;
  }
  return ExitOK;
}

}  // namespace

Services defaultServices() {
  Services s;
  s.editor = editorapp::Run;
  s.packMod = game::PackMod;
  s.resolveMods = mod::Resolve;
  s.loadMods = modrt::Load;
  s.readScenario = game::ReadHeadlessScenario;
  s.resolveProfile = game::ResolveRuntimeProfile;
  s.newFrontEnd = game::NewModFrontEnd;
  return s;
}

IconSetter& windowIconSetter() {
  static IconSetter setter = ui::SetWindowIcon;
  return setter;
}

LoopRunner& gameLoopRunner() {
  static LoopRunner runner = ui::RunGame;
  return runner;
}

int runWithProfilePaths(const std::string& version, std::span<const std::string> args,
                        const Env& env, std::ostream& out, std::ostream& err,
                        const std::string& exe, const std::string& config_dir,
                        const Services& services) {
  launchState state;
  options& o = state.opts;

  // 1. The command line.
  if (auto st = parse(args, o); !st) return usageError(err, st.error().message());

  // 2. The editor, the version line, the mod packer.
  if (o.editor) return services.editor(version, o.editorArgs, out, err);
  if (o.version) {
    out << buildinfo::Program{"vellmark", version}.Line() << "\n";
    return ExitOK;
  }
  if (!o.packMod.empty()) {
    auto packed = services.packMod(o.packMod, o.packOut, o.packReplace, {});
    if (!packed) {
      err << "vellmark: -pack-mod: " << packed.error().message() << "\n";
      return ExitFailed;
    }
    out << "vellmark: packed " << o.packMod << " into " << *packed << "\n";
    return ExitOK;
  }

  // 3. The mods named on the command line.
  auto entries = resolveMods(exe, o, services);
  if (!entries) {
    fail(err, entries.error());
    return ExitUsage;
  }

  // 4. A headless scenario; a synthetic one needs no install.
  if (!o.headless.empty()) {
    auto scenario = services.readScenario(o.headless);
    if (!scenario) {
      err << "vellmark: headless scenario: " << scenario.error().message() << "\n";
      return ExitUsage;
    }
    state.scenario = std::move(*scenario);
    o.sound = false;
    if (state.scenario->AssetSource() == "synthetic") {
      if (auto st = runSyntheticStage(out, err, *state.scenario); !st) {
        err << "vellmark: headless: " << st.error().message() << "\n";
        return ExitFailed;
      }
      return ExitOK;
    }
  }
  const bool mission_stage = state.scenario && state.scenario->StageName() == "mission";

  // 5. The asset root.
  std::vector<game::AssetSource> sources = {{game::SourceAssetsFlag, o.assets},
                                            {game::SourceEnvironment, env("VELLMARK_ASSETS")},
                                            {game::SourceExecutable, exe}};
  game::FoundRoot found = game::FindAssetRoot(sources);
  if (found.Root.empty()) {
    err << "vellmark: no asset root configured; pass -assets or set VELLMARK_ASSETS, or run this "
           "binary from inside the game folder\n"
        << usageText() << "\n";
    return ExitUsage;
  }
  const std::string root = found.Root;
  if (found.Kind == game::SourceExecutable) {
    err << gofmt::sprintf(
        "vellmark: no -assets and no VELLMARK_ASSETS; using the install found at %s\n", root);
  }

  // 6. The edition.
  base::Match detected;
  if (auto match = game::DetectBase(root); match) {
    detected = *match;
    if (auto st = base::Require(o.base, detected); !st) {
      fail(err, st.error());
      return ExitUsage;
    }
  } else if (!o.base.empty() || match.error().as<base::PartialError>() != nullptr) {
    fail(err, match.error());
    return ExitUsage;
  }

  // 7. The mods, then a mission-stage scenario.
  if (!entries->empty()) {
    if (mission_stage) {
      err << "vellmark: -mods does not apply to a mission-stage scenario\n";
      return ExitUsage;
    }
    if (auto st = activateMods(*entries, root, state, services); !st) {
      fail(err, st.error());
      return ExitUsage;
    }
  }
  if (mission_stage) {
    if (auto st = runMissionStage(root, out, err, *state.scenario); !st) {
      err << "vellmark: headless: " << st.error().message() << "\n";
      return ExitFailed;
    }
    return ExitOK;
  }

  // 8. The player profile and the front end.
  if (!o.dumpBase.empty()) o.sound = false;
  if (state.scenario && !state.scenario->Saves.empty()) o.saves = state.scenario->Saves;
  saveSource source{root, 0};
  if (!o.saves.empty() ||
      !(o.check || o.mediaCheck || !o.cutsceneCheck.empty() || !o.dumpBase.empty())) {
    std::optional<Error> failure;
    source = loadSources(root, exe, config_dir, state, services, &failure);
    if (failure) {
      err << "vellmark: profile unavailable: " << failure->message() << "\n";
      state.profile = game::RuntimeProfile{};
    }
  }
  auto fe = modFrontEnd(root, state.profile.Options, state, services);
  if (!fe) {
    fail(err, fe.error());
    return ExitFailed;
  }

  std::vector<std::string> applied;
  if (state.mods) {
    if (auto st = (*fe)->SetMods(state.mods->Rules, state.mods->Set, o.modsAcceptUnmarked); !st) {
      fail(err, st.error());
      return ExitFailed;
    }
    game::ModDataReport report;
    Status st = (*fe)->SetModData(state.mods->Data, &report);
    for (const std::string& w : report.Warnings) err << "vellmark: warning: " << w << "\n";
    if (!st) {
      fail(err, st.error());
      return ExitUsage;
    }
    for (const std::string& ov : report.Overrides) err << "vellmark: override: " << ov << "\n";
    for (const std::string& f : (*fe)->ModFileOverrides())
      err << "vellmark: override: " << f << "\n";
    applied = report.Applied;
  }

  // 9. The mode.
  return runModes(version, root, exe, detected, source, applied, **fe, state, out, err);
}

int run(const std::string& version, std::span<const std::string> args, const Env& env,
        std::ostream& out, std::ostream& err) {
  return runWithProfilePaths(version, args, env, out, err, platform::ExecutablePath(),
                             platform::UserConfigDir());
}

}  // namespace vellmark::cli
