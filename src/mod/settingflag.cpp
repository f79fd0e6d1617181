#include "mod/settingflag.h"

#include "gofmt/gofmt.h"

namespace vellmark::mod {
namespace {

bool lowerOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool ValidID(std::string_view id) {
  if (id.empty() || id.size() > 64 || !lowerOrDigit(id[0])) return false;
  for (char c : id) {
    if (!lowerOrDigit(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

bool ValidSettingKey(std::string_view key) {
  if (key.empty() || key.size() > 32 || key[0] < 'a' || key[0] > 'z') return false;
  for (char c : key) {
    if (!lowerOrDigit(c) && c != '_') return false;
  }
  return true;
}

Result<SettingFlag> ParseSettingFlag(std::string_view text) {
  std::size_t eq = text.find('=');
  std::size_t dot =
      eq == std::string_view::npos ? std::string_view::npos : text.substr(0, eq).rfind('.');
  if (eq == std::string_view::npos || dot == std::string_view::npos || dot == 0 || dot + 1 == eq) {
    return errs::fail(gofmt::sprintf("-mod-setting %q: want <mod>.<key>=<value>", text));
  }
  SettingFlag f{std::string(text.substr(0, dot)), std::string(text.substr(dot + 1, eq - dot - 1)),
                std::string(text.substr(eq + 1))};
  if (!ValidID(f.Mod)) {
    return errs::fail(gofmt::sprintf("-mod-setting %q: %q is not a valid mod id", text, f.Mod));
  }
  if (!ValidSettingKey(f.Key)) {
    return errs::fail(
        gofmt::sprintf("-mod-setting %q: %q is not a valid setting key", text, f.Key));
  }
  return f;
}

}  // namespace vellmark::mod
