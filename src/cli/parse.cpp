#include <cstdio>
#include <cstdlib>

#include "base/profile.h"
#include "cli/options.h"
#include "data/chargen.h"
#include "gofmt/gofmt.h"
#include "launch/launch.h"
#include "unitext/unitext.h"

namespace vellmark::cli {
namespace {

// The -editor flag stops the reading of flags with this: the rest are the editor's.
inline constexpr errs::Kind errEditorFollows{"the map editor's arguments follow"};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

[[noreturn]] void noTarget(const std::string& flag) {
  // The table and the targets disagree: a defect of the program, not of its input.
  std::fprintf(stderr, "vellmark: launch flag -%s sets no option\n", flag.c_str());
  std::exit(2);
}

// The modes and flags a launch may not combine, as facts of the command line.
struct ModeFacts {
  bool check = false;
  bool headless = false;
  bool mods = false;
  bool media = false;     // -media-check
  bool cutscene = false;  // -cutscene-check
  bool sound = false;     // -sound-options-check
  bool fidelity = false;  // -owner-fidelity-check
  bool dump = false;
  bool pack = false;
  bool pack_out = false;
  bool pack_replace = false;
  bool movies = false;
  bool saves = false;

  bool anyMedia() const { return media || cutscene; }
  bool anyCheck() const { return anyMedia() || sound || fidelity; }
};

ModeFacts factsOf(const Options& o, bool mods) {
  return {.check = o.check,
          .headless = !o.headless.empty(),
          .mods = mods,
          .media = o.mediaCheck,
          .cutscene = !o.cutsceneCheck.empty(),
          .sound = !o.soundCheck.empty(),
          .fidelity = !o.fidelityCheck.empty(),
          .dump = !o.dumpBase.empty(),
          .pack = !o.packMod.empty(),
          .pack_out = !o.packOut.empty(),
          .pack_replace = o.packReplace,
          .movies = o.movies,
          .saves = !o.saves.empty()};
}

// A combination refused with its message; the first refusal in the table is reported.
struct ModeExclusion {
  bool (*refused)(const ModeFacts& f);
  std::string_view message;
};

constexpr ModeExclusion kModeExclusions[] = {
    {[](const ModeFacts& f) { return f.check && f.headless; },
     "-check and -headless are mutually exclusive"},
    {[](const ModeFacts& f) { return f.dump && (f.check || f.headless || f.mods || f.anyCheck()); },
     "-dump-base excludes -check, -headless, -mods and the other check modes"},
    {[](const ModeFacts& f) { return !f.pack && (f.pack_out || f.pack_replace); },
     "-pack-out and -pack-replace need -pack-mod"},
    {[](const ModeFacts& f) { return f.pack && !f.pack_out; },
     "-pack-mod needs -pack-out, the folder the packed file is written into"},
    {[](const ModeFacts& f) {
       return f.pack && (f.check || f.headless || f.dump || f.mods || f.anyCheck());
     },
     "-pack-mod excludes -check, -headless, -dump-base, -mods and the other check modes"},
    {[](const ModeFacts& f) { return f.anyMedia() && (f.check || f.headless || !f.movies); },
     "media checks require movies and exclude -check/-headless"},
    {[](const ModeFacts& f) { return f.media && f.cutscene; },
     "choose either -media-check or -cutscene-check"},
    {[](const ModeFacts& f) {
       return f.sound && (!f.saves || f.check || f.headless || f.anyMedia());
     },
     "-sound-options-check requires an explicit -saves directory and excludes other check "
     "modes"},
    {[](const ModeFacts& f) {
       return f.fidelity && (!f.saves || f.check || f.headless || f.anyMedia() || f.sound);
     },
     "-owner-fidelity-check requires an explicit -saves directory and excludes other check "
     "modes"},
};

template <class T>
T* targetOf(const LaunchTargets& targets, const std::string& flag) {
  auto it = targets.find(flag);
  if (it == targets.end()) noTarget(flag);
  T* const* p = std::get_if<T*>(&it->second.target);
  if (p == nullptr) noTarget(flag);
  return *p;
}

const std::vector<std::string>& listOf(const LaunchTargets& targets, const std::string& flag) {
  static const std::vector<std::string> none;
  auto it = targets.find(flag);
  return it == targets.end() ? none : it->second.list;
}

bool isZmp(std::string_view arg) {
  std::size_t sep = arg.find_last_of("/\\");
  std::string_view last = sep == std::string_view::npos ? arg : arg.substr(sep + 1);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return false;
  return unitext::equalFold(last.substr(dot), ".zmp");
}

bool blank(std::string_view s) {
  return unitext::trimSpace(s).empty();
}

}  // namespace

const std::vector<std::string>& skillNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (std::string_view n : data::SkillNames(false)) out.push_back(unitext::lower(n));
    return out;
  }();
  return names;
}

bool skillSlot(std::string_view text, std::int32_t* slot) {
  std::string lower = unitext::lower(text);
  const std::vector<std::string>& names = skillNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == lower) {
      *slot = static_cast<std::int32_t>(i + 1);
      return true;
    }
  }
  return false;
}

const std::string& usageText() {
  static const std::string text = [] {
    const launch::Setting& stock = *launch::ByKey("shop-stock-multiplier");
    std::string range = gofmt::sprintf("%d..%d", stock.Min, stock.Max);
    return "usage: vellmark [-assets <dir>] [-check | --headless <scenario.json> | -dump-base "
           "<dir> | -pack-mod <folder> -pack-out <dir> [-pack-replace]] [-markers] [-chicken] "
           "[-smooth-regen] [-shop-stock-multiplier <" +
           range +
           ">] [-window] [-seed <n>] [-original-random] [-picker | -mission <n> [-hero "
           "<kind>]] [-skill <name>] [-chargen] [-base <id>] [-sound] [-volume <n>] [-saves "
           "<dir>] [-mods <id,id,...>] [-mods-dir <dir>] [-mod-setting <mod>.<key>=<value>]... "
           "[-mods-accept-unmarked]\n"
           "       vellmark --editor <map editor arguments>\n"
           "       with no -assets and no VELLMARK_ASSETS, the working directory and then this "
           "binary's own folder are searched for an install";
  }();
  return text;
}

const std::string& skillHelp() {
  static const std::string help = launch::ByKey("skill")->Help(skillNames());
  return help;
}

LaunchTargets launchFlags(Options& o, std::string& skill_raw, std::string& mods_raw) {
  std::vector<std::string> words(herokind::Words().begin(), herokind::Words().end());
  LaunchTargets t;
  t["assets"] = {&o.assets, {}};
  t["base"] = {&o.base, base::IDs()};
  t["mods"] = {&mods_raw, {}};
  t["mods-dir"] = {&o.modsDir, {}};
  t["mod-setting"] = {flags::Setter([&o](std::string_view text) -> Status {
                        VM_TRY(auto setting, mod::ParseSettingFlag(text));
                        o.modSettings.push_back(std::move(setting));
                        return {};
                      }),
                      {}};
  t["mods-accept-unmarked"] = {&o.modsAcceptUnmarked, {}};
  t["hero"] = {&o.heroWord, words};
  t["check"] = {&o.check, {}};
  t["version"] = {&o.version, {}};
  t["sound"] = {&o.sound, {}};
  t["volume"] = {&o.volume, {}};
  t["movies"] = {&o.movies, {}};
  t["4x"] = {&o.fourX, {}};
  t["8x"] = {&o.eightX, {}};
  t["mitchell"] = {&o.mitchell, {}};
  t["markers"] = {&o.markers, {}};
  t["chicken"] = {&o.chicken, {}};
  t["smooth-regen"] = {&o.smoothRegen, {}};
  t["window"] = {&o.window, {}};
  t["cursor-in-window"] = {&o.cursorInWindow, {}};
  t["saves"] = {&o.saves, {}};
  t["mission"] = {&o.mission, {}};
  t["picker"] = {&o.picker, {}};
  t["skill"] = {&skill_raw, skillNames()};
  t["shop-stock-multiplier"] = {&o.shopStockMultiplier, {}};
  return t;
}

LaunchTargets registerLaunchFlags(flags::Set& set, Options& o, std::string& skill_raw,
                                  std::string& mods_raw) {
  LaunchTargets targets = launchFlags(o, skill_raw, mods_raw);
  for (const launch::Setting& row : launch::LaunchRows()) {
    const std::string help = row.Help(listOf(targets, row.Flag));
    switch (row.Kind) {
      case launch::KindBool:
      case launch::KindSwitch:
        set.Bool(row.Flag, targetOf<bool>(targets, row.Flag), row.GameBool(), help);
        break;
      case launch::KindChoice:
        for (std::size_t i = 1; i < row.Options.size(); ++i) {
          const launch::Option& opt = row.Options[i];
          set.Bool(opt.Flag, targetOf<bool>(targets, opt.Flag), false, opt.Usage);
        }
        break;
      case launch::KindWhole: {
        std::int64_t* n = targetOf<std::int64_t>(targets, row.Flag);
        if (row.Read == launch::ReadWhole) {
          *n = row.GameInt();
          set.Func(row.Flag, help, [n, row](std::string_view text) -> Status {
            VM_TRY(*n, row.Whole(text));
            return {};
          });
        } else {
          set.Int(row.Flag, n, row.GameInt(), help);
        }
        break;
      }
      case launch::KindText:
      case launch::KindRaw:
        if (row.Repeat) {
          auto it = targets.find(row.Flag);
          if (it == targets.end()) noTarget(row.Flag);
          const flags::Setter* fn = std::get_if<flags::Setter>(&it->second.target);
          if (fn == nullptr) noTarget(row.Flag);
          set.Func(row.Flag, help, *fn);
        } else {
          set.String(row.Flag, targetOf<std::string>(targets, row.Flag), row.Default, help);
        }
        break;
      case launch::KindExtra:
        break;
    }
  }
  return targets;
}

Status checkLaunchBounds(const LaunchTargets& targets) {
  for (const launch::Setting& row : launch::LaunchRows()) {
    if (row.Kind != launch::KindWhole || row.Read != launch::ReadBounded) continue;
    VM_CHECK(row.Bounds(*targetOf<std::int64_t>(targets, row.Flag)));
  }
  return {};
}

Status checkLaunchExclusions(const LaunchTargets& targets, const std::set<std::string>& seen) {
  for (const launch::Setting& row : launch::LaunchRows()) {
    const launch::Setting* ex = row.Excludes.empty() ? nullptr : launch::ByKey(row.Excludes);
    if (ex == nullptr || !seen.contains(row.Flag)) continue;
    if (*targetOf<bool>(targets, ex->Flag)) {
      return errs::fail(gofmt::sprintf("-%s and -%s are mutually exclusive", ex->Flag, row.Flag));
    }
  }
  return {};
}

Status parse(std::span<const std::string> args, Options& o) {
  flags::Set set("vellmark");
  std::string skill_raw;
  std::string mods_raw;
  bool chargen = false;

  set.String("dump-base", &o.dumpBase, "",
             "write the base dump, a mod folder holding the install's towns in the format a mod "
             "reads, into this new or empty folder outside the install, and exit without a "
             "window");
  set.String("pack-mod", &o.packMod, "",
             "pack this mod folder into one file, mod-<id>.res, in the -pack-out folder, and "
             "exit without a window");
  set.String("pack-out", &o.packOut, "",
             "the existing folder -pack-mod writes mod-<id>.res into, outside any install");
  set.Bool("pack-replace", &o.packReplace, false,
           "let -pack-mod write over an existing mod-<id>.res");
  LaunchTargets targets = registerLaunchFlags(set, o, skill_raw, mods_raw);
  set.Func("seed",
           "fix the session seed every new game draws from (default: the clock at each new game)",
           [&o](std::string_view text) -> Status {
             auto n = flags::ParseUint(text);
             if (!n) {
               return errs::fail(gofmt::errorf("-seed must be an unsigned integer: %w", n.error()));
             }
             o.seed = *n;
             o.seedSet = true;
             return {};
           });
  set.Bool("original-random", &o.originalRandom, false,
           "draw every placed random consumer from the original game's random number generator");
  set.Bool("chargen", &chargen, false,
           "accepted and ignored: character generation now runs whenever a campaign is started");
  set.String("headless", &o.headless, "",
             "run a versioned JSON scenario through the production controller without opening a "
             "window");
  set.Bool("nomusic", &o.noMusic, false, "play no music: every music request is silent");
  set.String("cutscene-check", &o.cutsceneCheck, "",
             "read-only native/App witness; write frames only to this existing private directory");
  set.Bool("media-check", &o.mediaCheck, false,
           "check movie events and town speech without writing files or loading the native "
           "decoder");
  set.String("sound-options-check", &o.soundCheck, "",
             "check installed sound controls and active players; write only to this existing "
             "private profile directory");
  set.String("owner-fidelity-check", &o.fidelityCheck, "",
             "check installed HUD, pathfinding preference and LOAD; write only to this existing "
             "private profile directory");
  const launch::Setting& editor_row = launch::EditorRow();
  set.BoolFunc(editor_row.Flag, editor_row.Usage, [&o](std::string_view text) -> Status {
    VM_TRY(bool on, flags::ParseBool(text));
    if (!on) return {};
    o.editor = true;
    return errs::fail(Error(errEditorFollows));
  });

  if (auto read = set.Parse(args); !read) {
    if (!o.editor) return read;
    if (!set.Visited().empty()) {
      return errs::fail("--editor must come first: the map editor's arguments follow it");
    }
    o.editorArgs = set.Args();
    return {};
  }

  if (args.size() == 1 && set.Args().size() == 1 && isZmp(set.Args().front())) {
    o.editor = true;
    o.editorArgs = set.Args();
    return {};
  }

  const std::set<std::string>& seen = set.Visited();
  o.missionSet = seen.contains("mission");
  o.soundSet = seen.contains("sound");
  o.volumeSet = seen.contains("volume");
  VM_CHECK(checkLaunchBounds(targets));

  o.heroSet = seen.contains("hero");
  if (o.heroSet) {
    std::optional<herokind::Kind> kind = herokind::ParseWord(o.heroWord);
    if (!kind) {
      std::vector<std::string> words(herokind::Words().begin(), herokind::Words().end());
      return errs::fail(gofmt::sprintf("unknown -hero %q; one of: %s", o.heroWord, joined(words)));
    }
    if (!o.missionSet) return errs::fail("-hero needs -mission");
    o.hero = *kind;
  }

  if (blank(mods_raw) && (!o.modSettings.empty() || o.modsAcceptUnmarked)) {
    return errs::fail("-mod-setting and -mods-accept-unmarked need -mods");
  }

  VM_CHECK(checkLaunchExclusions(targets, seen));

  if (!o.base.empty() && !base::Nameable(o.base)) {
    return errs::fail(gofmt::sprintf("unknown -base %q; one of: %s", o.base, joined(base::IDs())));
  }

  const bool mods = !blank(mods_raw);
  const ModeFacts facts = factsOf(o, mods);
  for (const ModeExclusion& ex : kModeExclusions) {
    if (ex.refused(facts)) return errs::fail(std::string(ex.message));
  }

  if (mods) {
    std::size_t pos = 0;
    for (;;) {
      std::size_t comma = mods_raw.find(',', pos);
      std::string_view piece = std::string_view(mods_raw).substr(
          pos, comma == std::string::npos ? std::string::npos : comma - pos);
      o.mods.emplace_back(unitext::trimSpace(piece));
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }

  o.skill = 0;
  if (!skill_raw.empty()) {
    std::int32_t slot = 0;
    if (!skillSlot(skill_raw, &slot)) {
      return errs::fail(gofmt::sprintf("unknown -skill %q; %s", skill_raw, skillHelp()));
    }
    o.skill = slot;
  }
  return {};
}

}  // namespace vellmark::cli
