#include "cli/stages.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "appicon/appicon.h"
#include "base/profile.h"
#include "buildinfo/buildinfo.h"
#include "cli/modes.h"
#include "game/install.h"
#include "gofmt/gofmt.h"
#include "installinfo/archives.h"
#include "installinfo/assetroot.h"
#include "launch/launch.h"
#include "launch/starter.h"
#include "lexpath/lexpath.h"

namespace vellmark::cli {

Result<std::vector<mod::Entry>> resolveMods(const std::string& exe, const Options& o,
                                            const Services& services) {
  if (o.mods.empty()) return std::vector<mod::Entry>{};
  std::string folder = o.modsDir;
  if (folder.empty()) {
    if (exe.empty()) return errs::fail("no -mods-dir and the executable's folder is unknown");
    folder = launch::ProgramModsFolder("", lexpath::dir(exe));
  }
  return services.resolveMods(folder, o.mods);
}

Status activateMods(const std::vector<mod::Entry>& entries, const game::Install& install,
                    LaunchState& state, const Services& services) {
  VM_TRY(state.mods, services.loadMods(entries, install.BaseID(), state.opts.modSettings));
  return {};
}

SaveSource loadSources(const std::string& root, const std::string& exe,
                       const std::string& config_dir, LaunchState& state, const Services& services,
                       std::optional<Error>* failure) {
  auto profile = services.resolveProfile(state.opts.saves, exe, config_dir, root);
  if (profile) {
    state.profile = std::move(*profile);
  } else if (failure != nullptr) {
    *failure = profile.error();
  }
  return SaveSource{root, 0};
}

game::StartupSound startupSoundOptions(const game::OptionsStore& store, const Options& o) {
  game::SavedSound saved = game::SoundOptions(store, o.sound, o.volume);
  game::StartupSound s;
  if (!o.headless.empty()) {
    s.On = false;
  } else if (o.soundSet) {
    s.On = o.sound;
  } else {
    s.On = saved.On;
  }
  s.Master = o.volumeSet ? o.volume : saved.Volume;
  game::SavedChannels channels = game::SoundChannelVolumes(store);
  if (channels.Volumes.Valid()) s.Channels = channels.Volumes;
  return s;
}

game::LaunchConfig launchConfig(const game::Install& install, const game::OptionsStore& store,
                                const LaunchState& state, const LaunchMode& mode) {
  const Options& o = state.opts;
  game::LaunchConfig c;
  c.Install = install;
  if (state.mods) {
    c.ModFiles = state.mods->Files;
    c.Mods =
        game::ModLaunch{state.mods->Rules, state.mods->Set, o.modsAcceptUnmarked, state.mods->Data};
  }
  c.PartySkill = o.skill;

  c.Sound = startupSoundOptions(store, o);

  // Mitchell-Netravali's filter, else Catmull-Rom's.
  c.Kernel = o.mitchell ? ui::WindowKernel{1.0 / 3.0, 1.0 / 3.0} : ui::WindowKernel{0, 0.5};
  c.Markers = {o.markers, o.markers, o.markers};
  c.ChickenAtMissionStart = o.chicken;
  c.SmoothRegen = o.smoothRegen;
  const launch::Setting& stock = *launch::ByKey("shop-stock-multiplier");
  c.ShopStockMultiplier = std::max(o.shopStockMultiplier, stock.Min);
  c.Random = {o.seed, o.seedSet, o.originalRandom};
  c.Options = store;
  c.Music = !o.noMusic;
  if (mode.movies == ModeMovies::Always || (mode.movies == ModeMovies::WithMovies && o.movies)) {
    c.Cutscenes = installinfo::CutsceneArchive(o.fourX, o.eightX);
  }
  c.DeterministicFrames = mode.deterministic;
  return c;
}

Status runSyntheticStage(std::ostream& out, std::ostream& err,
                         const game::HeadlessScenario& scenario) {
  VM_TRY(game::PlayWorld world, game::BuildWorld(scenario.World));
  const sim::Bounds b = world.World.Bounds();
  err << gofmt::sprintf("vellmark: synthetic world  %dx%d, %d unit(s), party of %d\n", b.Width,
                        b.Height, scenario.World->Units.size(), world.Party.size());
  return game::RunPlayScenario(world, out, err, scenario);
}

Status runMissionStage(const game::Install& install, std::ostream& out, std::ostream& err,
                       const game::HeadlessScenario& scenario) {
  VM_TRY(auto archives, game::ArchivesOf(install));
  VM_TRY(game::StartedMission started, game::StartScenarioMission(archives, scenario));
  const game::PlayWorld& w = started.World;
  const std::size_t units = w.World.EntityView().size();
  std::size_t others = units >= w.Party.size() ? units - w.Party.size() : 0;
  const std::size_t unsupported = w.World.script ? w.World.script->Unsupported().size() : 0;
  err << gofmt::sprintf(
      "vellmark: mission %d  %s  %d unit(s), party of %d, %d script arm(s) this build cannot "
      "run\n",
      started.Mission.Number, started.Mission.Address, others, w.Party.size(), unsupported);
  if (started.Mission.RaiseErr) {
    err << "vellmark: this mission's script did not decode: " << started.Mission.RaiseErr->message()
        << "\n";
  }
  return game::RunPlayScenario(started.World, out, err, scenario);
}

int dumpBase(game::FrontEnd& fe, const std::string& folder, std::ostream& out, std::ostream& err) {
  auto report = fe.WriteBaseDump(folder);
  if (!report) {
    err << "vellmark: -dump-base: " << report.error().message() << "\n";
    return ExitFailed;
  }
  out << gofmt::sprintf("vellmark: base dump of %s in %s\n", report->Base, report->Dir);
  for (const std::string& f : report->Files) out << "vellmark: wrote " << f << "\n";
  for (const std::string& n : report->Notes) out << "vellmark: note: " << n << "\n";
  return ExitOK;
}

std::vector<std::string> modLines(const modrt::Result& mods) {
  std::vector<std::string> lines;
  for (const std::string& l : game::ModCheckLines(mods.Ordered, mods.Warnings)) {
    lines.push_back("vellmark: " + l);
  }
  return lines;
}

Status armNewGameDoor(ui::App& app, game::FrontEnd& fe, const Options& o) {
  base::Profile profile = fe.Base().Profile;
  if (!profile.Limits.NoCharacterGeneration) {
    std::int64_t mission = o.startMission(fe.NewGameMission());
    ui::BeginPtr begin = fe.NewGameBegin(mission);
    if (o.missionSet) {
      ui::BeginPtr at_mission = fe.MissionBegin(mission);
      VM_CHECK(app.OpenChargen(ui::NewChargen(fe.ChargenSetup()), at_mission));
      if (o.heroSet) app.AcceptChargenHero(o.hero.Female(), o.hero.Mage());
    } else {
      ui::ChargenSetup setup = fe.ChargenSetup();
      app.SetNewGameChargen(
          [setup, begin] { return std::make_pair(ui::NewChargen(setup), begin); });
    }
    return {};
  }
  if (o.missionSet) {
    return errs::fail(gofmt::sprintf(
        "-mission opens character generation, which base %s does not ship; start New Game from "
        "the menu, it opens mission %d",
        profile.ID, profile.Mission()));
  }
  return {};
}

std::string chargenSummary(const game::FrontEnd& fe) {
  ui::ChargenSetup setup = fe.ChargenSetup();
  std::string names;
  auto add = [&names](const std::string& n) {
    if (!names.empty()) names += ", ";
    names += n;
  };
  for (const ui::ChargenChoice& c : setup.Choices) add(c.Name);
  for (const ui::ChargenStat& s : setup.Stats) add(s.Name);
  return gofmt::sprintf("vellmark: chargen offers %s; budget %d", names, setup.Budget);
}

std::string menuLabel(const std::string& version) {
  buildinfo::Program p{"vellmark", version};
  return "Vellmark " + p.Version() + " (" + buildinfo::Short(7) + ")";
}

std::string launchSource() {
  std::error_code ec;
  std::filesystem::path wd = std::filesystem::current_path(ec);
  if (ec) return "unknown";
  std::filesystem::path abs = std::filesystem::absolute(wd, ec);
  return ec ? wd.string() : abs.string();
}

std::string launchStamp() {
  return buildinfo::Revision();
}

}  // namespace vellmark::cli
