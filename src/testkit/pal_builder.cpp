#include "testkit/pal_builder.h"

#include <stdexcept>

namespace vellmark::testkit {

std::vector<std::uint8_t> colourTable(const std::vector<Rgb>& colours, std::size_t entries,
                                      std::uint8_t unused) {
  if (colours.size() > entries) throw std::invalid_argument("testkit: more colours than entries");
  std::vector<std::uint8_t> out;
  out.reserve(4 * entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const Rgb c = i < colours.size() ? colours[i] : Rgb{};
    out.insert(out.end(), {c.b, c.g, c.r, unused});
  }
  return out;
}

std::vector<std::uint8_t> palFile(const std::vector<Rgb>& colours) {
  std::vector<std::uint8_t> out(54, 0);
  out[0] = 'B';
  out[1] = 'M';
  const auto table = colourTable(colours, 256, 0xEE);
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

std::vector<std::uint8_t> ownerTablesFile(const std::vector<std::vector<Rgb>>& tables) {
  if (tables.size() > 16) throw std::invalid_argument("testkit: more than sixteen owner tables");
  std::vector<std::uint8_t> out;
  for (std::size_t t = 0; t < 16; ++t) {
    const auto table = colourTable(t < tables.size() ? tables[t] : std::vector<Rgb>{});
    out.insert(out.end(), table.begin(), table.end());
  }
  return out;
}

}  // namespace vellmark::testkit
