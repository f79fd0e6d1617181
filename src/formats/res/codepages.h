// The install's texts are in code page 866 (archive names, most texts) or Windows-1251.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellmark::res {

// Code page 866 bytes as UTF-8 text.
std::string DecodeCP866(std::span<const std::uint8_t> bytes);
// Windows-1251 bytes re-encoded in code page 866, byte for byte; a byte without a counterpart
// is kept as it is.
std::vector<std::uint8_t> WindowsCyrillicToDOS(std::span<const std::uint8_t> bytes);
// The same from code page 866 to Windows-1251.
std::vector<std::uint8_t> DOSCyrillicToWindows(std::span<const std::uint8_t> bytes);

}  // namespace vellmark::res
