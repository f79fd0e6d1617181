// Helpers shared by the reader's files.
#pragma once

#include <string_view>

namespace vellmark::toml {

// A letter A–Z or a–z, a digit, "_" or "-".
bool isWordByte(char c);
// A–Z, a–z, 0–9, "_" and "-", at least one.
bool plainName(std::string_view name);
// The text after its leading white space.
std::string_view skipBlanks(std::string_view s);

}  // namespace vellmark::toml
