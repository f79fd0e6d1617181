// starter.ini comes from outside: any bytes must read, and be asked what the program asks of
// it, without a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ini/ini.h"
#include "launch/starter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellmark;
  ini::Parsed p = ini::Parse(std::span<const std::uint8_t>(data, size));
  (void)launch::EnabledMods(p.file);
  launch::StarterInstalls s = launch::ReadBases(p.file);
  std::string path;
  (void)launch::SelectedBase(s.bases, s.last, &path);
  for (const auto& l : p.file.lines) {
    if (l.kind == ini::lineSection) (void)p.file.Keys(l.section);
  }
  return 0;
}
