// Where a campaign mission's map lives.
#pragma once

#include <cstdint>
#include <string>

namespace vellmark::campaignset {

// "scenario/<n>.zmp" for a number above 0; false for 0 or less.
bool MapAddress(std::int64_t mission, std::string* address);

}  // namespace vellmark::campaignset
