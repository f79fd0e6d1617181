// Text as the installed game stores and draws it: Windows-1251 bytes, with the Cyrillic
// letters moved to the font's positions for a language whose fonts are laid out like the DOS
// Cyrillic page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errs/errs.h"

namespace vellmark::textinput {

// What EncodeText does with a character that has no byte.
enum class Mode : int {
  Refuse = 0,
  Drop = 1,
  Substitute = 2,  // writes "?" (and, with the font remap, for bytes the font draws otherwise)
};

// The payload of EncodeText's refusal.
struct RefusedError {
  char32_t Rune = 0;
  std::string Error() const;
};

// The selector is a locale row's selector (0 english, 1 russian); any other value is english.
std::optional<std::uint8_t> EncodeRune(char32_t c, int selector);
std::optional<char32_t> DecodeByte(std::uint8_t b, int selector);
// The text's bytes. Invalid UTF-8 counts as U+FFFD, which has no byte.
Result<std::string> EncodeText(std::string_view text, int selector, Mode mode);

}  // namespace vellmark::textinput
