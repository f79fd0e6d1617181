#include "testkit/chr_builder.h"

#include <bit>
#include <stdexcept>

namespace vellmark::testkit {

namespace {

void put32(ChrBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(ChrBytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The scrambler's register before byte i, in closed form: the starting value shifted left i
// times, with the key ORed in after every 16th shift (and shifted along since).
std::uint8_t maskAt(std::uint16_t key, std::size_t i) {
  std::uint64_t reg = i < 32 ? (std::uint64_t{key} * 0x10001u) << i : 0;
  for (std::size_t j = 16; j <= i; j += 16) {
    if (i - j < 32) reg |= std::uint64_t{key} << (i - j);
  }
  return static_cast<std::uint8_t>(reg >> 16);
}

void header(ChrBytes& out, std::uint32_t tag, std::uint32_t length, std::uint16_t key,
            std::uint32_t sum) {
  put32(out, tag);
  put32(out, length);
  put16(out, 0);
  put16(out, key);
  put32(out, sum);
}

// Stored value of E field k from the plain values, as the format's table gives it.
std::uint32_t stored(int k, const std::array<std::uint32_t, 16>& p) {
  const std::uint32_t x = p[static_cast<std::size_t>(k)];
  switch (k) {
    case 0:
      return x ^ 0x01529251u;
    case 1:
      return x - 5u * p[0] - 0x13141516u;
    case 2:
      return x - 7u * p[1] - 0x00ABCDEFu;
    case 3:
      return x ^ 0x17FF12AAu;
    case 4:
      return x - 3u * p[0] + 0x21524542u;
    case 5:
      return (x - 17u * p[4] - 19u * p[0]) & 0xFFu;
    case 6:
      return (x - 3u * p[5]) & 0xFFu;
    case 7:
      return (x - p[5] - 5u * p[6]) & 0xFFu;
    case 8:
      return (x - 7u * p[5] - 9u * p[7]) & 0xFFu;
    case 9:
      return x + 0x10121974u;
    case 10:
      return x;
    case 11:
      return x ^ 0xDADEDADEu;
    default:
      return x + 1905u * p[static_cast<std::size_t>(k - 1)];
  }
}

constexpr int kPad[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 13, 9, 10, 11, 12, 13};

}  // namespace

std::uint32_t zchSum(std::span<const std::uint8_t> plain) {
  std::uint32_t c = 0;
  for (std::uint8_t b : plain) c = 2u * c + b;
  return c;
}

ChrBytes zchSection(std::uint32_t tag, std::span<const std::uint8_t> plain,
                    std::optional<std::uint16_t> key) {
  const std::uint32_t sum = zchSum(plain);
  const std::uint16_t k = key ? *key : static_cast<std::uint16_t>(sum & 0x7FFFu);
  ChrBytes out;
  header(out, tag, static_cast<std::uint32_t>(plain.size()), k, sum);
  for (std::size_t i = 0; i < plain.size(); ++i) out.push_back(plain[i] ^ maskAt(k, i));
  return out;
}

ChrBytes zchPlainA(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::string_view name,
                   const std::array<std::uint8_t, 8>& tail) {
  if (name.size() > 32) throw std::invalid_argument("zchPlainA: name over 32 bytes");
  ChrBytes out;
  put32(out, w0);
  put32(out, w1);
  put32(out, w2);
  out.insert(out.end(), name.begin(), name.end());
  out.resize(44, 0);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

ChrBytes zchSectionA(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::string_view name,
                     const std::array<std::uint8_t, 8>& tail) {
  return zchSection(0xAAAAAAAAu, zchPlainA(w0, w1, w2, name, tail));
}

ChrBytes zchImageE(const std::array<std::uint32_t, 16>& fields) {
  ChrBytes img;
  for (int k = 0; k < 16; ++k) {
    if (k >= 5 && k <= 8) {
      img.push_back(static_cast<std::uint8_t>(fields[static_cast<std::size_t>(k)]));
    } else {
      put32(img, fields[static_cast<std::size_t>(k)]);
    }
  }
  return img;
}

ChrBytes zchSectionE(const std::array<std::uint32_t, 16>& fields, std::optional<std::uint16_t> key,
                     std::optional<std::uint32_t> length) {
  std::array<std::uint32_t, 16> p = fields;
  for (std::size_t k = 5; k <= 8; ++k) p[k] &= 0xFFu;
  const std::uint32_t sum = zchSum(zchImageE(p));
  const std::uint16_t k16 = key ? *key : static_cast<std::uint16_t>(sum & 0x7FFFu);
  ChrBytes out;
  header(out, 0x41392521u, length ? *length : 52u + static_cast<std::uint32_t>(std::popcount(k16)),
         k16, sum);
  for (int k = 0; k < 16; ++k) {
    if ((k16 >> kPad[k]) & 1u) out.push_back(0);
    const std::uint32_t s = stored(k, p);
    if (k >= 5 && k <= 8) {
      out.push_back(static_cast<std::uint8_t>(s));
    } else {
      put32(out, s);
    }
  }
  return out;
}

ChrBytes zchFile(std::initializer_list<ChrBytes> sections) {
  ChrBytes out = {0x89, 0x79, 0x50, 0x04};
  for (const ChrBytes& s : sections) out.insert(out.end(), s.begin(), s.end());
  return out;
}

ChrBytes kchrFile(std::string_view name, std::uint32_t word4c, std::uint32_t word50,
                  const std::array<std::uint32_t, 4>& stats, std::span<const std::uint8_t> rest,
                  std::uint8_t fill) {
  if (name.size() > 32) throw std::invalid_argument("kchrFile: name over 32 bytes");
  ChrBytes out(140, 0);
  out[0] = 'K';
  out[1] = 'C';
  out[2] = 'h';
  out[3] = 'r';
  auto pattern = [&](std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) out[i] = static_cast<std::uint8_t>(i + fill);
  };
  pattern(4, 8);
  for (std::size_t i = 0; i < name.size(); ++i) out[12 + i] = static_cast<std::uint8_t>(name[i]);
  pattern(44, 32);
  auto at32 = [&](std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  at32(76, word4c);
  at32(80, word50);
  for (std::size_t i = 0; i < 4; ++i) at32(84 + 4 * i, stats[i]);
  pattern(100, 12);
  pattern(112, 28);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace vellmark::testkit
