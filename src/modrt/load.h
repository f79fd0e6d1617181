// The mod run time: activating the resolved mods for one launch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "mod/resolve.h"
#include "mod/settingflag.h"

namespace vellmark::modrt {

// What activating the mods produced.
struct Result {
  std::shared_ptr<const mod::Rules> Rules;
  mod::Set Set;
  std::vector<mod::Entry> Ordered;
  std::shared_ptr<const mod::Data> Data;
  std::vector<std::string> Files;
  std::vector<std::string> Warnings;
};

inline constexpr errs::Kind ErrNotBuilt{"activating mods is not available yet"};

// Checks each mod against the edition, orders and layers them, reads their settings and data
// and runs each start-up script once. Not built yet: fails with ErrNotBuilt.
errs::Result<Result> Load(const std::vector<mod::Entry>& entries, const std::string& base_id,
                          const std::vector<mod::SettingFlag>& settings);

}  // namespace vellmark::modrt
