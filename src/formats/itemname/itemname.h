// Item name lists: a binary list of 16-bit item codes and a text with one name per line.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace vellmark::itemname {

// Maps the code at position i to line i of the names. Never fails: codes without a line and
// lines without a code are ignored, an empty line names nothing, and a later equal code
// replaces the earlier name.
std::map<std::uint16_t, std::string> Parse(std::span<const std::uint8_t> codes,
                                           std::string_view names);

}  // namespace vellmark::itemname
