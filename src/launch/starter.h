// What starter.ini beside the program says: the mods folder, the enabled mods and the
// installs the starter knows. The file is only read here; an unreadable one reads as empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ini/ini.h"

namespace vellmark::launch {

// One install named in starter.ini.
struct NamedBase {
  std::string Key;
  std::string Path;
  friend bool operator==(const NamedBase&, const NamedBase&) = default;
};

struct StarterInstalls {
  std::vector<NamedBase> bases;
  std::string last;  // the key of the install last chosen
};

// [mods] enabled, split at commas, trimmed, empty pieces dropped.
std::vector<std::string> EnabledMods(const ini::File& f);
std::string StarterINI(std::string_view folder);
std::vector<std::string> StarterEnabled(std::string_view program_folder);
// The folder text trimmed, else "mods" in the program's folder.
std::string ModsFolder(std::string_view folder, std::string_view program_folder);
// [mods] dir, or the empty text.
std::string StarterModsDir(std::string_view program_folder);
// The given folder, else starter.ini's [mods] dir, else "mods" beside the program.
std::string ProgramModsFolder(std::string_view folder, std::string_view program_folder);
StarterInstalls ReadBases(const ini::File& f);
StarterInstalls StarterBases(std::string_view program_folder);
// The key when an install has it, else the first install's key; the key itself without any.
std::string SelectedKey(const std::vector<NamedBase>& bases, std::string_view key);
// The path of the selected install, and false when there is none.
bool SelectedBase(const std::vector<NamedBase>& bases, std::string_view key, std::string* path);
bool StarterBase(std::string_view program_folder, std::string* path);

}  // namespace vellmark::launch
