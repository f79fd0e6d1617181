#include "testkit/itemname_builder.h"

#include <stdexcept>

namespace vellmark::testkit {

std::vector<std::uint8_t> itemCodes(const std::vector<std::uint16_t>& codes) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t c : codes) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

std::string itemNames(const std::vector<std::string>& lines, std::string_view eol) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += eol;
  }
  return out;
}

std::vector<std::uint8_t> pktPrice(std::uint32_t price) {
  return {1, static_cast<std::uint8_t>(price), static_cast<std::uint8_t>(price >> 8),
          static_cast<std::uint8_t>(price >> 16), static_cast<std::uint8_t>(price >> 24)};
}

std::vector<std::uint8_t> pktOther(std::uint8_t tag, std::uint8_t value) {
  return {tag, value};
}

std::vector<std::uint8_t> pktJoin(const std::vector<std::vector<std::uint8_t>>& parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::uint8_t> pktFile(const std::vector<PktRecord>& records) {
  std::vector<std::uint8_t> out = {'P', 'K', 'T', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  for (const PktRecord& r : records) {
    if (r.attrs.size() > 255) throw std::invalid_argument("pktFile: attributes over 255 bytes");
    out.push_back(static_cast<std::uint8_t>(r.code & 0xFF));
    out.push_back(static_cast<std::uint8_t>(r.code >> 8));
    out.push_back(0xA5);
    out.push_back(0x5A);
    out.push_back(r.flags);
    out.push_back(0xC3);
    out.push_back(static_cast<std::uint8_t>(r.attrs.size()));
    out.insert(out.end(), r.attrs.begin(), r.attrs.end());
  }
  return out;
}

}  // namespace vellmark::testkit
