// UTF-8 and Unicode text: decoding with one U+FFFD per invalid byte, simple case mappings,
// simple case folding, white space and printable characters (Unicode 15.0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark::unitext {

inline constexpr char32_t RuneError = 0xFFFD;
inline constexpr char32_t MaxRune = 0x10FFFF;

struct Decoded {
  char32_t rune;
  int width;  // bytes consumed: 0 only for empty input
};

// The first character of s. An invalid or truncated sequence gives (RuneError, 1);
// empty input gives (RuneError, 0).
Decoded decodeRune(std::string_view s);
// The last character of s, with the same rules.
Decoded decodeLastRune(std::string_view s);

bool validRune(char32_t r);
bool valid(std::string_view s);
// Appends the UTF-8 encoding of r; a surrogate or out-of-range value appends U+FFFD.
void appendRune(std::string& out, char32_t r);
std::string encodeRune(char32_t r);
std::size_t runeCount(std::string_view s);
// The characters of s, one U+FFFD per invalid byte.
std::u32string runes(std::string_view s);
// s with every invalid byte replaced by U+FFFD.
std::string sanitize(std::string_view s);

// Simple (one-to-one) case mappings.
char32_t toLower(char32_t r);
char32_t toUpper(char32_t r);
// Simple case folding (CaseFolding.txt status C and S).
char32_t fold(char32_t r);

// Whole strings under the simple mappings; invalid bytes become U+FFFD. ASCII-only input is
// mapped byte by byte.
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// Equal under simple case folding, character by character.
bool equalFold(std::string_view a, std::string_view b);
// s under simple case folding, invalid bytes as U+FFFD: equalFold(a, b) exactly when
// folded(a) == folded(b), so it can key a set or a map.
std::string folded(std::string_view s);

bool isSpace(char32_t r);  // the White_Space property
bool isPrint(char32_t r);  // letters, marks, numbers, punctuation, symbols and U+0020
bool isLetter(char32_t r);
bool isDigit(char32_t r);  // decimal digits (Nd)

// s without leading and trailing white space.
std::string_view trimSpace(std::string_view s);

}  // namespace vellmark::unitext
