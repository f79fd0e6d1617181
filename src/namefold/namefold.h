// The name folds that names of the install are compared with.
//
// Archive fold: ASCII capitals only, byte by byte, for names inside archives, registries and
// data tables (Cyrillic letters keep their case there). Host fold: Unicode simple case, for
// files and folders on the host. Mod-tree fold: Latin and the Cyrillic capitals the game's
// texts use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::namefold {

// A-Z become a-z; every other byte is returned unchanged.
constexpr std::uint8_t ArchiveByte(std::uint8_t b) {
  return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + ('a' - 'A')) : b;
}
constexpr char ArchiveByte(char c) {
  return static_cast<char>(ArchiveByte(static_cast<std::uint8_t>(c)));
}

// The archive fold of a name. Takes the name by value and folds it in place, so a caller that
// hands over its string (or one with no capital) pays for no copy.
std::string Archive(std::string name);
// The archive fold of bytes already encoded in a code page, as a new copy.
std::vector<std::uint8_t> ArchiveBytes(std::span<const std::uint8_t> bytes);
// Same length and equal bytes after ArchiveByte.
bool ArchiveEqual(std::string_view a, std::string_view b);

// The host fold: Unicode simple lower case of every character (invalid bytes become U+FFFD).
std::string Host(std::string_view name);
// Equal under Unicode simple case folding.
bool HostEqual(std::string_view a, std::string_view b);
// Unicode simple upper case of every character.
std::string HostUpper(std::string_view name);

// The mod-tree fold of one character.
char32_t ModTreeRune(char32_t r);
// ModTreeRune over every character; bytes that are not UTF-8 come out as U+FFFD.
std::string ModTree(std::string_view name);

// True when a base name is a reserved Windows device name (CON, NUL, COM1, LPT², ...), with or
// without an extension.
bool WindowsReserved(std::string_view name);

}  // namespace vellmark::namefold
