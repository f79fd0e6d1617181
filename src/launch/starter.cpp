#include "launch/starter.h"

#include <cstdint>
#include <iterator>

#include "lexpath/lexpath.h"
#include "platform/hostread.h"
#include "unitext/unitext.h"

namespace vellmark::launch {
namespace {

// Parses starter.ini in the folder; a file that cannot be read parses as empty, and so does
// anything that is not a regular file (a pipe would otherwise hold start-up forever). The file
// is small and written by the starter; anything past a few megabytes is not one of its files.
ini::File readStarter(std::string_view folder) {
  constexpr std::int64_t cap = 4 << 20;
  const std::string path = StarterINI(folder);
  auto file = platform::openHost(path);
  if (!file) return {};
  auto info = (*file)->stat();
  if (!info || info->size > cap) {
    (void)(*file)->close();
    return {};
  }
  auto bytes = platform::readAndClose(**file, path);
  if (!bytes) return {};
  return ini::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
      .file;
}

}  // namespace

std::vector<std::string> EnabledMods(const ini::File& f) {
  std::string value;
  f.Get("mods", "enabled", &value);
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t comma = value.find(',', pos);
    std::string_view piece = std::string_view(value).substr(
        pos, comma == std::string::npos ? std::string::npos : comma - pos);
    piece = unitext::trimSpace(piece);
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

std::string StarterINI(std::string_view folder) {
  return lexpath::join({folder, "starter.ini"});
}

std::vector<std::string> StarterEnabled(std::string_view program_folder) {
  return EnabledMods(readStarter(program_folder));
}

std::string ModsFolder(std::string_view folder, std::string_view program_folder) {
  std::string_view t = unitext::trimSpace(folder);
  if (!t.empty()) return std::string(t);
  return lexpath::join({program_folder, "mods"});
}

std::string StarterModsDir(std::string_view program_folder) {
  std::string dir;
  readStarter(program_folder).Get("mods", "dir", &dir);
  return dir;
}

std::string ProgramModsFolder(std::string_view folder, std::string_view program_folder) {
  if (!unitext::trimSpace(folder).empty()) return ModsFolder(folder, program_folder);
  return ModsFolder(StarterModsDir(program_folder), program_folder);
}

StarterInstalls ReadBases(const ini::File& f) {
  StarterInstalls out;
  f.Get("starter", "last-base", &out.last);
  for (const std::string& key : f.Keys("bases")) {
    std::string path;
    f.Get("bases", key, &path);
    if (path.empty()) continue;
    out.bases.push_back(NamedBase{key, path});
  }
  return out;
}

StarterInstalls StarterBases(std::string_view program_folder) {
  return ReadBases(readStarter(program_folder));
}

std::string SelectedKey(const std::vector<NamedBase>& bases, std::string_view key) {
  for (const NamedBase& b : bases) {
    if (unitext::equalFold(b.Key, key)) return std::string(key);
  }
  if (!bases.empty()) return bases.front().Key;
  return std::string(key);
}

bool SelectedBase(const std::vector<NamedBase>& bases, std::string_view key, std::string* path) {
  std::string selected = SelectedKey(bases, key);
  for (const NamedBase& b : bases) {
    if (unitext::equalFold(b.Key, selected)) {
      if (path != nullptr) *path = b.Path;
      return true;
    }
  }
  return false;
}

bool StarterBase(std::string_view program_folder, std::string* path) {
  StarterInstalls s = StarterBases(program_folder);
  return SelectedBase(s.bases, s.last, path);
}

}  // namespace vellmark::launch
