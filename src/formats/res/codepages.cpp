#include "formats/res/codepages.h"

#include "codepage/codepage.h"
#include "unitext/unitext.h"

namespace vellmark::res {

namespace {

std::vector<std::uint8_t> convert(codepage::Page from, codepage::Page to,
                                  std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  for (std::uint8_t& b : out) {
    const char32_t r = codepage::toRune(from, b);
    if (r == unitext::RuneError) continue;
    if (auto c = codepage::fromRune(to, r)) b = *c;
  }
  return out;
}

}  // namespace

std::string DecodeCP866(std::span<const std::uint8_t> bytes) {
  // Every byte of code page 866 has a character, so decoding cannot fail.
  return codepage::decode(codepage::Page::CP866, bytes);
}

std::vector<std::uint8_t> WindowsCyrillicToDOS(std::span<const std::uint8_t> bytes) {
  return convert(codepage::Page::CP1251, codepage::Page::CP866, bytes);
}

std::vector<std::uint8_t> DOSCyrillicToWindows(std::span<const std::uint8_t> bytes) {
  return convert(codepage::Page::CP866, codepage::Page::CP1251, bytes);
}

}  // namespace vellmark::res
