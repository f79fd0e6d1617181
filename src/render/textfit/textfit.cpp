#include "render/textfit/textfit.h"

#include <vector>

namespace vellmark::textfit {

namespace {

constexpr std::string_view kEllipsis = "...";

// The length of the UTF-8 sequence starting at s[i]; an invalid byte counts as one character.
std::size_t charLength(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  unsigned min = 0;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) {
    n = 2;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3;
    min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4;
    min = 0x10000;
  } else {
    return 1;
  }
  if (i + n > s.size()) return 1;
  unsigned cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 1;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 1;
  return n;
}

std::vector<std::size_t> boundaries(std::string_view text, std::int64_t cut_at) {
  std::vector<std::size_t> b;
  b.reserve(text.size() + 1);
  if (cut_at == 1) {
    for (std::size_t i = 0; i <= text.size(); ++i) b.push_back(i);
    return b;
  }
  for (std::size_t i = 0; i < text.size(); i += charLength(text, i)) b.push_back(i);
  b.push_back(text.size());
  return b;
}

std::int64_t widthOf(const Spec& spec, std::string_view text) {
  return spec.WidthOf ? spec.WidthOf(text) : 0;
}

}  // namespace

std::string Spec::Fit(std::string_view text, std::int64_t limit) const {
  if (widthOf(*this, text) <= limit) return std::string(text);
  return cut(text, limit);
}

std::string Spec::Continued(std::string_view text, std::int64_t limit) const {
  return cut(text, limit);
}

std::string Spec::cut(std::string_view text, std::int64_t limit) const {
  const std::vector<std::size_t> b = boundaries(text, CutAt);
  const std::size_t n = b.size() - 1;
  auto piece = [&](std::size_t j) {
    return Side == 1 ? text.substr(b[n - j]) : text.substr(0, b[j]);
  };
  std::string candidate;
  for (std::size_t j = n; j >= 1; --j) {
    candidate = Side == 1 ? std::string(kEllipsis) + std::string(piece(j))
                          : std::string(piece(j)) + std::string(kEllipsis);
    if (widthOf(*this, candidate) <= limit) return candidate;
  }
  for (std::size_t j = n; j >= 1; --j) {
    const std::string_view bare = piece(j);
    if (widthOf(*this, bare) <= limit) return std::string(bare);
  }
  return {};
}

}  // namespace vellmark::textfit
