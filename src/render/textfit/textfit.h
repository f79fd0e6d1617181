// Shortening a text to a width with an ellipsis, cutting at bytes or at UTF-8 characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellmark::textfit {

struct Spec {
  // The measure of a text, normally a font's advance.
  std::function<std::int64_t(std::string_view)> WidthOf;
  // 1: any byte may end a cut; otherwise cuts fall only between UTF-8 characters.
  std::int64_t CutAt = 0;
  // 1: the start is cut and the ellipsis leads; otherwise the end is cut.
  std::int64_t Side = 0;

  // The text itself when it fits the limit, else cut.
  std::string Fit(std::string_view text, std::int64_t limit) const;
  // cut without the first test, for lines that continue elsewhere.
  std::string Continued(std::string_view text, std::int64_t limit) const;
  // The longest candidate with the ellipsis that fits, else the longest bare one, else "".
  std::string cut(std::string_view text, std::int64_t limit) const;
};

}  // namespace vellmark::textfit
