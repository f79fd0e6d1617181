#include "formats/itemname/itemname.h"

#include <algorithm>
#include <vector>

#include "bytesio/bytesio.h"

namespace vellmark::itemname {

namespace {

// Lines split at line feeds; a final line feed ends the last line, and one carriage return
// at the end of a line is dropped.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::map<std::uint16_t, std::string> Parse(std::span<const std::uint8_t> codes,
                                           std::string_view names) {
  std::vector<std::string_view> lines = splitLines(names);
  std::size_t n = std::min(codes.size() / 2, lines.size());
  std::map<std::uint16_t, std::string> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (lines[i].empty()) continue;
    out[bytesio::le16(codes.data() + 2 * i)] = std::string(lines[i]);
  }
  return out;
}

}  // namespace vellmark::itemname
