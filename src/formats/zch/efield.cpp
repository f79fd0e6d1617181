// The field coding of section E: each stored value depends on the plain values before it.
#include "formats/zch/efield.h"

namespace vellmark::zch {

namespace {

constexpr std::array<std::uint8_t, 16> kPadBit = {0, 1,  2,  3, 4,  5,  6,  7,
                                                  8, 14, 13, 9, 10, 11, 12, 13};

}  // namespace

int eSize(int k) {
  return k >= 5 && k <= 8 ? 1 : 4;
}

int ePadBit(int k) {
  return kPadBit[static_cast<std::size_t>(k)];
}

std::uint32_t eValue(int k, std::uint32_t s, const std::array<std::uint32_t, 16>& p) {
  switch (k) {
    case 0:
      return s ^ 0x01529251u;
    case 1:
      return s + 5u * p[0] + 0x13141516u;
    case 2:
      return s + 7u * p[1] + 0x00ABCDEFu;
    case 3:
      return s ^ 0x17FF12AAu;
    case 4:
      return s + 3u * p[0] - 0x21524542u;
    case 5:
      return (s + 17u * p[4] + 19u * p[0]) & 0xFFu;
    case 6:
      return (s + 3u * p[5]) & 0xFFu;
    case 7:
      return (s + p[5] + 5u * p[6]) & 0xFFu;
    case 8:
      return (s + 7u * p[5] + 9u * p[7]) & 0xFFu;
    case 9:
      return s - 0x10121974u;
    case 10:
      return s;
    case 11:
      return s ^ 0xDADEDADEu;
    default:
      return s - 1905u * p[static_cast<std::size_t>(k - 1)];
  }
}

std::uint32_t eStored(int k, std::uint32_t x, const std::array<std::uint32_t, 16>& p) {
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

std::array<std::uint32_t, 16> ERecord::fields() const {
  std::array<std::uint32_t, 16> f{};
  for (std::size_t i = 0; i < 5; ++i) f[i] = Head[i];
  for (std::size_t i = 0; i < 4; ++i) f[5 + i] = Stats[i];
  f[9] = Field9;
  f[10] = Field10;
  for (std::size_t i = 0; i < 5; ++i) f[11 + i] = Skills[i];
  return f;
}

ERecord eOf(const std::array<std::uint32_t, 16>& f) {
  ERecord e;
  for (std::size_t i = 0; i < 5; ++i) e.Head[i] = f[i];
  for (std::size_t i = 0; i < 4; ++i) e.Stats[i] = static_cast<std::uint8_t>(f[5 + i]);
  e.Field9 = f[9];
  e.Field10 = f[10];
  for (std::size_t i = 0; i < 5; ++i) e.Skills[i] = f[11 + i];
  return e;
}

std::array<std::uint8_t, SizeE> ePlain(const ERecord& e) {
  std::array<std::uint8_t, SizeE> img{};
  std::array<std::uint32_t, 16> f = e.fields();
  std::size_t off = 0;
  for (int k = 0; k < 16; ++k) {
    std::uint32_t v = f[static_cast<std::size_t>(k)];
    for (int b = 0; b < eSize(k); ++b) img[off++] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  return img;
}

}  // namespace vellmark::zch
