// The missions of the install's campaign: the campaign folder and registry, which mission
// numbers the registry holds (main, side, offered in town) and the check of a number against
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "formats/reg/reg.h"

namespace vellmark::vfs {
class FS;
}

namespace vellmark::campaignset {

// The campaign archive's folder in the game file system ("scenario/").
const std::string& Folder();
// The campaign registry ("scenario/scenario.reg").
const std::string& RegistryAddress();

struct Numbers {
  std::vector<std::int32_t> Main;  // divisible by 10
  std::vector<std::int32_t> Side;
  std::vector<std::int32_t> Offered;  // each once

  // The number must be a mission of the campaign whose map the file system can read.
  Status Check(const vfs::FS& fs, std::int32_t mission, std::string_view map_address) const;
};

// The number of a section "Mission<n>" (letter case ignored), n a decimal integer above 0.
std::optional<std::int32_t> SectionNumber(std::string_view name);
// The mission numbers of a parsed campaign registry (none without one).
Numbers Read(const reg::Reg* registry);
// The integers of a section's first plain entry of that name (letter case ignored): one for an
// integer, all of an integer array, none otherwise.
std::vector<std::int32_t> Ints(const reg::Node& section, std::string_view key);

}  // namespace vellmark::campaignset
