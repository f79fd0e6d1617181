#include "cli/run.h"

#include "base/profile.h"
#include "buildinfo/buildinfo.h"
#include "cli/modes.h"
#include "cli/options.h"
#include "cli/stages.h"
#include "editorapp/run.h"
#include "game/install.h"
#include "gofmt/gofmt.h"
#include "installinfo/assetroot.h"
#include "launch/launch.h"
#include "lexpath/lexpath.h"
#include "platform/process.h"
#include "unitext/unitext.h"

namespace vellmark::cli {
namespace {

void fail(std::ostream& err, const Error& e) {
  err << "vellmark: " << e.message() << "\n";
}

int usageError(std::ostream& err, std::string_view message) {
  err << "vellmark: " << message << "\n" << usageText() << "\n";
  return ExitUsage;
}

}  // namespace

Services defaultServices() {
  Services s;
  s.editor = editorapp::Run;
  s.packMod = game::PackMod;
  s.resolveMods = mod::Resolve;
  s.loadMods = modrt::Load;
  s.readScenario = game::ReadHeadlessScenario;
  s.openInstall = game::OpenInstall;
  s.resolveProfile = game::ResolveRuntimeProfile;
  s.newFrontEnd = game::NewModFrontEnd;
  s.windowIcon = ui::SetWindowIcon;
  s.runGame = ui::RunGame;
  return s;
}

int runWithProfilePaths(const std::string& version, std::span<const std::string> args,
                        const Env& env, std::ostream& out, std::ostream& err,
                        const std::string& exe, const std::string& config_dir,
                        const Services& services) {
  LaunchState state;
  Options& o = state.opts;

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
  std::vector<installinfo::AssetSource> sources = {
      {installinfo::SourceAssetsFlag, o.assets},
      {installinfo::SourceEnvironment, env("VELLMARK_ASSETS")},
      {installinfo::SourceExecutable, exe}};
  installinfo::FoundRoot found = installinfo::FindAssetRoot(sources);
  if (found.Root.empty()) {
    err << "vellmark: no asset root configured; pass -assets or set VELLMARK_ASSETS, or run this "
           "binary from inside the game folder\n"
        << usageText() << "\n";
    return ExitUsage;
  }
  const std::string root = found.Root;
  if (found.Kind == installinfo::SourceExecutable) {
    err << gofmt::sprintf(
        "vellmark: no -assets and no VELLMARK_ASSETS; using the install found at %s\n", root);
  }

  // 6. The install and its edition, looked at once.
  const game::Install install = services.openInstall(root);
  base::Match detected;
  if (!install.DetectErr) {
    detected = install.Base;
    if (auto st = base::Require(o.base, detected); !st) {
      fail(err, st.error());
      return ExitUsage;
    }
  } else if (!o.base.empty() || install.DetectErr->as<base::PartialError>() != nullptr) {
    fail(err, *install.DetectErr);
    return ExitUsage;
  }

  // 7. The mods, then a mission-stage scenario.
  if (!entries->empty()) {
    if (mission_stage) {
      err << "vellmark: -mods does not apply to a mission-stage scenario\n";
      return ExitUsage;
    }
    if (auto st = activateMods(*entries, install, state, services); !st) {
      fail(err, st.error());
      return ExitUsage;
    }
  }
  if (mission_stage) {
    if (auto st = runMissionStage(install, out, err, *state.scenario); !st) {
      err << "vellmark: headless: " << st.error().message() << "\n";
      return ExitFailed;
    }
    return ExitOK;
  }

  // 8. The player profile and the front end.
  const LaunchMode& mode = chosenMode(o, state);
  if (!o.dumpBase.empty()) o.sound = false;
  if (state.scenario && !state.scenario->Saves.empty()) o.saves = state.scenario->Saves;
  SaveSource source{root, 0};
  if (!o.saves.empty() || mode.profile) {
    std::optional<Error> failure;
    source = loadSources(root, exe, config_dir, state, services, &failure);
    if (failure) {
      err << "vellmark: profile unavailable: " << failure->message() << "\n";
      state.profile = game::RuntimeProfile{};
    }
  }
  game::ModDataReport report;
  auto fe =
      services.newFrontEnd(launchConfig(install, state.profile.Options, state, mode), &report);
  for (const std::string& w : report.Warnings) err << "vellmark: warning: " << w << "\n";
  if (!fe) {
    fail(err, fe.error());
    return errs::is(fe.error(), game::ErrModData) ? ExitUsage : ExitFailed;
  }
  if (state.mods) {
    for (const std::string& ov : report.Overrides) err << "vellmark: override: " << ov << "\n";
    for (const std::string& f : (*fe)->ModFileOverrides())
      err << "vellmark: override: " << f << "\n";
  }

  // 9. The mode.
  ModeContext context{version, root,  exe, detected, source,  report.Applied,
                      **fe,    state, out, err,      services};
  return mode.run(context);
}

int run(const std::string& version, std::span<const std::string> args, const Env& env,
        std::ostream& out, std::ostream& err) {
  return runWithProfilePaths(version, args, env, out, err, platform::ExecutablePath(),
                             platform::UserConfigDir());
}

}  // namespace vellmark::cli
