#include "formats/textinput/textinput.h"

#include <array>
#include <atomic>

#include "codepage/codepage.h"
#include "gofmt/gofmt.h"
#include "locale/locale.h"
#include "unitext/unitext.h"

namespace vellmark::textinput {

namespace {

// Windows-1251 has bytes only for characters of the Basic Multilingual Plane, so the cache
// covers that plane: one atomic word per character, 0 until computed, then kKnown with the
// byte or kNone. Two threads computing one character store the same word.
constexpr std::uint16_t kKnown = 0x100;
constexpr std::uint16_t kNone = 0x200;
std::array<std::atomic<std::uint16_t>, 0x10000> cache{};

std::optional<std::uint8_t> lookup(char32_t c) {
  if (c < 32 || c == 127) return std::nullopt;
  auto b = codepage::fromRune(codepage::Page::CP1251, c);
  if (!b || *b < 32 || *b == 127) return std::nullopt;
  return b;
}

std::optional<std::uint8_t> codePageByte(char32_t c) {
  if (c > 0xFFFF) return std::nullopt;
  std::atomic<std::uint16_t>& slot = cache[c];
  std::uint16_t v = slot.load(std::memory_order_relaxed);
  if (v == 0) {
    auto b = lookup(c);
    v = b ? static_cast<std::uint16_t>(kKnown | *b) : kNone;
    slot.store(v, std::memory_order_relaxed);
  }
  if (v & kKnown) return static_cast<std::uint8_t>(v & 0xFF);
  return std::nullopt;
}

// Bytes 176 to 191 keep their Windows-1251 character in the remapped table, but the remapped
// font draws other letters there.
bool drawsOtherLetter(std::uint8_t b) {
  return b >= 176 && b <= 191;
}

}  // namespace

std::string RefusedError::Error() const {
  return gofmt::sprintf("textinput: %U has no byte", gofmt::Rune{Rune});
}

std::optional<std::uint8_t> EncodeRune(char32_t c, int selector) {
  auto b = codePageByte(c);
  if (!b || !locale::FontRemaps(selector)) return b;
  if (*b >= 192 && *b <= 239) return static_cast<std::uint8_t>(*b - 64);
  if (*b >= 240) return static_cast<std::uint8_t>(*b - 16);
  if (*b >= 128 && *b <= 175) return std::nullopt;
  return b;
}

std::optional<char32_t> DecodeByte(std::uint8_t b, int selector) {
  if (b < 32 || b == 127) return std::nullopt;
  if (locale::FontRemaps(selector)) {
    if (b >= 128 && b <= 175) {
      b = static_cast<std::uint8_t>(b + 64);
    } else if (b >= 224 && b <= 239) {
      b = static_cast<std::uint8_t>(b + 16);
    }
  }
  char32_t c = codepage::toRune(codepage::Page::CP1251, b);
  if (c == unitext::RuneError) return std::nullopt;
  return c;
}

Result<std::string> EncodeText(std::string_view text, int selector, Mode mode) {
  const bool remap = locale::FontRemaps(selector);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    unitext::Decoded d = unitext::decodeRune(text);
    text.remove_prefix(static_cast<std::size_t>(d.width));
    auto b = EncodeRune(d.rune, selector);
    if (b) {
      out.push_back(
          mode == Mode::Substitute && remap && drawsOtherLetter(*b) ? '?' : static_cast<char>(*b));
      continue;
    }
    switch (mode) {
      case Mode::Refuse: {
        RefusedError refused{d.rune};
        return errs::fail(Error(refused.Error()).withPayload(refused));
      }
      case Mode::Drop:
        break;
      case Mode::Substitute:
        out.push_back('?');
        break;
    }
  }
  return out;
}

}  // namespace vellmark::textinput
