#include "codepage/codepage.h"

#include <array>

#include "unitext/unitext.h"

namespace vellmark::codepage {

namespace {

const char32_t* tableOf(Page page) {
  return page == Page::CP866 ? detail::cp866 : detail::cp1251;
}

}  // namespace

char32_t toRune(Page page, std::uint8_t byte) {
  return tableOf(page)[byte];
}

std::optional<std::uint8_t> fromRune(Page page, char32_t rune) {
  if (rune < 0x80) return static_cast<std::uint8_t>(rune);
  if (rune == unitext::RuneError) return std::nullopt;
  const char32_t* t = tableOf(page);
  for (int b = 0x80; b < 256; ++b) {
    if (t[b] == rune) return static_cast<std::uint8_t>(b);
  }
  return std::nullopt;
}

std::string decode(Page page, std::span<const std::uint8_t> bytes) {
  const char32_t* t = tableOf(page);
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) unitext::appendRune(out, t[b]);
  return out;
}

std::string decode(Page page, std::string_view bytes) {
  return decode(page, std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> encode(Page page, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    unitext::Decoded d = unitext::decodeRune(text);
    if (d.rune == unitext::RuneError && d.width == 1) return std::nullopt;
    auto b = fromRune(page, d.rune);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
    text.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return out;
}

std::optional<Page> byNumber(int number) {
  if (number == 866) return Page::CP866;
  if (number == 1251) return Page::CP1251;
  return std::nullopt;
}

}  // namespace vellmark::codepage
