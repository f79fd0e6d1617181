#include "shopstock/source.h"

namespace vellmark::shopstock {

std::int64_t RawDraw::Intn(std::int64_t n) {
  const std::int64_t raw = raw_ ? raw_() : 0;
  // Wrapping product, then an arithmetic shift: the game's own arithmetic.
  const auto product =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(raw));
  return product >> 15;
}

}  // namespace vellmark::shopstock
