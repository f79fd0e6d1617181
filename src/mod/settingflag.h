// Mod identifiers and the -mod-setting flag, <mod>.<key>=<value>.
#pragma once

#include <string>
#include <string_view>

#include "errs/errs.h"

namespace vellmark::mod {

// 1 to 64 of a-z, 0-9, ".", "_" and "-", the first a letter or digit.
bool ValidID(std::string_view id);
// 1 to 32 of a-z, 0-9 and "_", the first a letter.
bool ValidSettingKey(std::string_view key);

// One -mod-setting, as given.
struct SettingFlag {
  std::string Mod;
  std::string Key;
  std::string Value;
  friend bool operator==(const SettingFlag&, const SettingFlag&) = default;
};

// Splits at the first "=" and the last "." before it. The value is not read here.
Result<SettingFlag> ParseSettingFlag(std::string_view text);

}  // namespace vellmark::mod
