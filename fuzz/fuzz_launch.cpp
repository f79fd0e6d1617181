// starter.ini comes from outside: any bytes must read and be asked what the program asks of
// it, without a crash. The bytes are also written as starter.ini in a folder, and the readers
// that take the program's folder must answer what the parsed text answers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "ini/ini.h"
#include "launch/starter.h"

namespace {

using namespace vellmark;

void check(bool ok) {
  if (!ok) std::abort();
}

// One folder for the whole run; its starter.ini is rewritten for each input. The name stays
// in a plain array so that the clean-up at exit can still read it.
char g_folder[] = "/tmp/vellmark-fuzz-launch-XXXXXX";

const std::string& folder() {
  static const std::string dir = [] {
    check(::mkdtemp(g_folder) != nullptr);
    std::atexit([] {
      std::remove((std::string(g_folder) + "/starter.ini").c_str());
      std::remove(g_folder);
    });
    return std::string(g_folder);
  }();
  return dir;
}

void writeStarter(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(launch::StarterINI(folder()).c_str(), "wb");
  check(f != nullptr);
  check(size == 0 || std::fwrite(data, 1, size, f) == size);
  check(std::fclose(f) == 0);
}

bool operator==(const launch::StarterInstalls& a, const launch::StarterInstalls& b) {
  return a.bases == b.bases && a.last == b.last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ini::Parsed p = ini::Parse(std::span<const std::uint8_t>(data, size));
  const std::vector<std::string> enabled = launch::EnabledMods(p.file);
  const launch::StarterInstalls s = launch::ReadBases(p.file);
  std::string path;
  const bool selected = launch::SelectedBase(s.bases, s.last, &path);
  for (const auto& l : p.file.lines) {
    if (l.kind == ini::lineSection) (void)p.file.Keys(l.section);
  }
  std::string dir;
  p.file.Get("mods", "dir", &dir);

  // Each path-taking read sets aside the reader's 4 MB cap, which makes them a hundred times
  // slower than the rest: they are checked on the inputs whose length is a multiple of eight.
  if (size % 8 != 0) return 0;
  writeStarter(data, size);
  const std::string& program = folder();
  check(launch::StarterEnabled(program) == enabled);
  check(launch::StarterModsDir(program) == dir);
  check(launch::ProgramModsFolder("", program) == launch::ModsFolder(dir, program));
  check(launch::StarterBases(program) == s);
  std::string starter_path;
  check(launch::StarterBase(program, &starter_path) == selected && starter_path == path);
  return 0;
}
