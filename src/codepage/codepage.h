// The two 8-bit Cyrillic code pages of the installed games: IBM 866 (DOS) and Windows-1251.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellmark::codepage {

enum class Page { CP866, CP1251 };

namespace detail {
extern const char32_t cp866[256];
extern const char32_t cp1251[256];
}  // namespace detail

// The character of a byte, or U+FFFD where the page defines none (0x98 of Windows-1251).
char32_t toRune(Page page, std::uint8_t byte);
// The byte of a character, or nothing where the page has none.
std::optional<std::uint8_t> fromRune(Page page, char32_t rune);

// Bytes to UTF-8 text; undefined bytes become U+FFFD.
std::string decode(Page page, std::span<const std::uint8_t> bytes);
std::string decode(Page page, std::string_view bytes);
// UTF-8 text to bytes; nothing when a character has no byte or the text is not UTF-8.
std::optional<std::string> encode(Page page, std::string_view text);

// The page numbered as Windows numbers it (866 or 1251), if it is one of the two.
std::optional<Page> byNumber(int number);

}  // namespace vellmark::codepage
