#include "gofmt/gofmt.h"
#include "launch/launch.h"

namespace vellmark::launch {
namespace {

Setting row(std::string key, enum Kind kind, std::string def, std::string usage) {
  Setting s;
  s.Key = key;
  s.Kind = kind;
  s.Default = std::move(def);
  s.Usage = std::move(usage);
  s.Flag = std::move(key);
  return s;
}

Rows buildGameRows() {
  Rows rows;
  Setting sound = row("sound", KindSwitch, "default",
                      "play sound and music (overrides the saved preference; on by default)");
  sound.GameDefault = "true";
  sound.Options = {{"default", "", false, ""}, {"on", "", true, ""}, {"off", "", false, ""}};
  rows.push_back(sound);

  Setting volume = row("volume", KindWhole, "", "");
  volume.Min = 0;
  volume.Max = 100;
  volume.Read = ReadBounded;
  volume.Usage =
      gofmt::sprintf("sound and music master volume, %d-%d (overrides the saved preference)",
                     volume.Min, volume.Max);
  volume.GameDefault = gofmt::sprintf("%d", 100);
  rows.push_back(volume);

  rows.push_back(
      row("movies", KindBool, "true", "play installed startup, new-game and mission movies"));

  Setting video = row("video", KindChoice, "normal", "");
  video.Flag = "";
  video.Options = {{"normal", "", false, ""},
                   {"4x", "4x", false, "select VIDEO4 mission movies (overrides -8x)"},
                   {"8x", "8x", false, "select VIDEO8 mission movies"}};
  rows.push_back(video);

  Setting filter = row("window-filter", KindChoice, "catmull-rom", "");
  filter.Flag = "";
  filter.Options = {{"catmull-rom", "", false, ""},
                    {"mitchell", "mitchell", false,
                     "scale the window picture with the softer Mitchell-Netravali filter instead "
                     "of Catmull-Rom"}};
  rows.push_back(filter);

  rows.push_back(row("markers", KindBool, "false",
                     "diagnostic: draw a marker on each placed structure, unit and static object "
                     "(off by default; -markers turns all three on)"));
  rows.push_back(
      row("chicken", KindBool, "false", "set the KES1 #Chicken state at every mission start"));
  rows.push_back(row("smooth-regen", KindBool, "false",
                     "restore health and mana in many small steps instead of rarer larger ones, "
                     "at the same overall speed (off by default)"));
  rows.push_back(row("window", KindBool, "false",
                     "open in a decorated window instead of over the whole screen; Alt+Enter "
                     "switches between the two"));
  rows.push_back(row("cursor-in-window", KindBool, "false",
                     "keep the mouse in the focused game window (off by default)"));
  rows.push_back(row("saves", KindText, "",
                     "directory for saved games (default: saves/ beside the binary; inside an "
                     "install, Vellmark/saves or the user configuration profile)"));

  Setting mission = row("mission", KindWhole, "",
                        "override the startup campaign mission (default: the first mission of "
                        "the install's campaign registry)");
  mission.Min = 1;
  mission.Max = 0;
  mission.Read = ReadPlain;
  mission.Excludes = "picker";
  rows.push_back(mission);

  rows.push_back(row("picker", KindBool, "false",
                     "debug: make NEW GAME open the former map picker (campaign and loose maps) "
                     "instead of character generation"));
  rows.push_back(row("skill", KindText, "",
                     "train the party's hero in this skill instead of the shipped default (one "
                     "of: %s)"));

  Setting stock = row("shop-stock-multiplier", KindWhole, "1", "");
  stock.Min = 1;
  stock.Max = 1000;
  stock.Read = ReadWhole;
  stock.Usage = gofmt::sprintf("roll every shop shelf a whole number of times from %d to %d",
                               stock.Min, stock.Max);
  rows.push_back(stock);

  Setting extra = row("extra", KindExtra, "", "");
  extra.Flag = "";
  rows.push_back(extra);
  return rows;
}

Rows buildLaunchRows() {
  Rows rows;
  rows.push_back(row("assets", KindRaw, "",
                     "path to the game asset root (overrides VELLMARK_ASSETS, which overrides "
                     "the install found at the working directory or beside this binary)"));
  rows.push_back(row("base", KindRaw, "",
                     "refuse to run unless the asset root is detected as this base profile (one "
                     "of: %s); -check names the detected profile either way"));
  rows.push_back(row("mods", KindRaw, "",
                     "comma-separated ids of the mods to load; each is a folder with a mod.toml "
                     "or a packed file mod-<id>.res in the mods directory (the load order "
                     "follows requires and load-after, not this list)"));
  Setting mods_dir = row("mods-dir", KindRaw, "",
                         "directory holding the mod folders and packed mods (default: the folder "
                         "the starter.ini beside this binary names, else mods beside this "
                         "binary)");
  mods_dir.Needs = "mods";
  rows.push_back(mods_dir);
  Setting setting = row("mod-setting", KindRaw, "",
                        "a mod setting as <mod>.<key>=<value>; repeat the flag for several (a "
                        "setting not given keeps the mod's default)");
  setting.Repeat = true;
  setting.Needs = "mods";
  rows.push_back(setting);
  Setting unmarked = row("mods-accept-unmarked", KindBool, "false",
                         "let a saved game that carries no mod mark start under the active mods "
                         "(without it such a save is refused)");
  unmarked.Needs = "mods";
  rows.push_back(unmarked);
  Setting hero = row("hero", KindText, "",
                     "with -mission, skip the character generation screen: the hero is the one "
                     "it makes for this kind when nothing on it is changed (one of: %s)");
  hero.Needs = "mission";
  rows.push_back(hero);
  for (const Setting& s : GameRows()) rows.push_back(s);
  rows.push_back(row("check", KindBool, "false",
                     "load the assets and the map list, print a summary, and exit without a "
                     "window"));
  rows.push_back(row("version", KindBool, "false",
                     "print the program name, version and source revision, and exit"));
  return rows;
}

}  // namespace

const Rows& GameRows() {
  static const Rows rows = buildGameRows();
  return rows;
}

const Rows& LaunchRows() {
  static const Rows rows = buildLaunchRows();
  return rows;
}

const Setting& EditorRow() {
  static const Setting s = row("editor", KindBool, "false",
                               "run the map editor; the arguments after this flag are the map "
                               "editor's own");
  return s;
}

const Setting& EditorAssetsRow() {
  static const Setting s = row("assets", KindRaw, "", "read-only installed asset root");
  return s;
}

const Setting& EditorModsDirRow() {
  static const Setting s = row("mods-dir", KindRaw, "",
                               "mods folder the mod window publishes into (default: the folder "
                               "the starter.ini beside this binary names, else mods beside this "
                               "binary)");
  return s;
}

const Setting& EditorListRow() {
  static const Setting s = row("list", KindBool, "false", "list installed map keys and exit");
  return s;
}

}  // namespace vellmark::launch
