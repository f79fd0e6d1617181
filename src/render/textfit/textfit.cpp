#include "render/textfit/textfit.h"

#include <vector>

#include "unitext/unitext.h"

namespace vellmark::textfit {

namespace {

constexpr std::string_view kEllipsis = "...";

std::vector<std::size_t> boundaries(std::string_view text, std::int64_t cut_at) {
  std::vector<std::size_t> b;
  b.reserve(text.size() + 1);
  if (cut_at == 1) {
    for (std::size_t i = 0; i <= text.size(); ++i) b.push_back(i);
    return b;
  }
  // An invalid byte counts as one character.
  for (std::size_t i = 0; i < text.size();
       i += static_cast<std::size_t>(unitext::decodeRune(text.substr(i)).width)) {
    b.push_back(i);
  }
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
