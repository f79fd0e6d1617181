#include "namefold/namefold.h"

#include "unitext/unitext.h"

namespace vellmark::namefold {

std::string Archive(std::string name) {
  for (char& c : name) c = ArchiveByte(c);
  return name;
}

std::vector<std::uint8_t> ArchiveBytes(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  for (std::uint8_t& b : out) b = ArchiveByte(b);
  return out;
}

bool ArchiveEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ArchiveByte(a[i]) != ArchiveByte(b[i])) return false;
  }
  return true;
}

std::string Host(std::string_view name) {
  return unitext::lower(name);
}

bool HostEqual(std::string_view a, std::string_view b) {
  return unitext::equalFold(a, b);
}

std::string HostUpper(std::string_view name) {
  return unitext::upper(name);
}

char32_t ModTreeRune(char32_t r) {
  if ((r >= U'A' && r <= U'Z') || (r >= U'\u0410' && r <= U'\u042F')) return r + 0x20;
  if (r == U'\u0401' || r == U'\u0404' || r == U'\u0407') return r + 0x50;
  if (r == U'\u040E') return U'\u045E';
  return r;
}

std::string ModTree(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    unitext::Decoded d = unitext::decodeRune(name);
    unitext::appendRune(out, ModTreeRune(d.rune));
    name.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return out;
}

bool WindowsReserved(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string up = HostUpper(stem);
  if (up == "CON" || up == "PRN" || up == "AUX" || up == "NUL" || up == "CONIN$" ||
      up == "CONOUT$") {
    return true;
  }
  if (up.size() < 4) return false;
  std::string_view head = std::string_view(up).substr(0, 3);
  if (head != "COM" && head != "LPT") return false;
  std::string_view tail = std::string_view(up).substr(3);
  unitext::Decoded d = unitext::decodeRune(tail);
  if (static_cast<std::size_t>(d.width) != tail.size()) return false;
  return (d.rune >= U'0' && d.rune <= U'9') || d.rune == U'\u00B9' || d.rune == U'\u00B2' ||
         d.rune == U'\u00B3';
}

}  // namespace vellmark::namefold
