// Code pages of an install and the conversions between its bytes and UTF-8.
#include <algorithm>

#include "formats/res/codepages.h"
#include "formats/textinput/textinput.h"
#include "installinfo/archives.h"
#include "installinfo/installinfo.h"
#include "installtext/installtext.h"
#include "locale/locale.h"
#include "unitext/unitext.h"

namespace vellmark::installtext {

namespace {

constexpr char32_t kByteOrderMark = 65279;

bool control(char32_t c) {
  return c < 32 || c == 127;
}

// The plain stand-in of a typographic character, or nothing.
std::optional<std::string_view> plainOf(char32_t c) {
  switch (c) {
    case 171:
    case 187:
    case 8220:
    case 8221:
    case 8222:
    case 8223:
      return "\"";
    case 1025:
      return "\xD0\x95";  // Cyrillic capital Ie
    case 1105:
      return "\xD0\xB5";  // Cyrillic small ie
    case 8216:
    case 8217:
    case 8218:
    case 8219:
    case 8249:
    case 8250:
      return "'";
    case 8208:
    case 8209:
    case 8210:
    case 8211:
    case 8212:
    case 8213:
    case 8722:
      return "-";
    case 8230:
      return "...";
    case 160:
    case 8239:
    case 8201:
      return " ";
    default:
      return std::nullopt;
  }
}

std::string toFilePage(const TextCode& code, std::string bytes) {
  if (!code.converts()) return bytes;
  auto out = res::DOSCyrillicToWindows(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return std::string(out.begin(), out.end());
}

std::string toFontPage(const TextCode& code, std::string_view bytes) {
  if (!code.converts()) return std::string(bytes);
  auto out = res::WindowsCyrillicToDOS(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return std::string(out.begin(), out.end());
}

}  // namespace

TextCode InstallTextCode(const vfs::EntrySource* src, const base::Edition& edition) {
  const int selector = installinfo::LanguageSelector(src);
  const locale::Locale row = locale::BySelector(selector).value_or(locale::Locale{});
  TextCode code;
  code.FontPage = row.CodePage;
  code.FilePage =
      edition.TextCodePage ? edition.TextCodePage(row.CodePage, row.WindowsCodePage) : row.CodePage;
  return code;
}

std::string plainForm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto d = unitext::decodeRune(text);
    const auto piece = text.substr(0, static_cast<std::size_t>(d.width));
    const auto plain = d.rune == unitext::RuneError ? std::nullopt : plainOf(d.rune);
    out += plain ? *plain : piece;
    text.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return out;
}

std::string encodeInstallRunes(std::string_view text, int selector, bool plain) {
  const std::string source = plain ? plainForm(text) : std::string(text);
  return textinput::EncodeText(source, selector, textinput::Mode::Drop).value_or("");
}

Result<std::string> EncodeHostText(std::string_view text, int selector) {
  const std::string source = locale::FontRemaps(selector) ? plainForm(text) : std::string(text);
  return textinput::EncodeText(source, selector, textinput::Mode::Substitute);
}

std::string EncodeInstallTextFile(std::string_view bytes, int selector) {
  if (!unitext::valid(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto d = unitext::decodeRune(bytes);
    const auto piece = bytes.substr(0, static_cast<std::size_t>(d.width));
    if (control(d.rune)) {
      out += piece;
    } else {
      out += encodeInstallRunes(piece, selector, true);
    }
    bytes.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return out;
}

std::pair<std::string, bool> decodeFontText(std::string_view bytes, int selector) {
  std::string out;
  out.reserve(bytes.size());
  bool known = true;
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 32 || b == 127) {
      out.push_back(ch);
      continue;
    }
    if (auto c = textinput::DecodeByte(b, selector)) {
      unitext::appendRune(out, *c);
    } else {
      out.push_back('?');
      known = false;
    }
  }
  return {std::move(out), known};
}

std::optional<std::string> DecodeInstallTextFile(std::string_view bytes, int selector) {
  auto [text, known] = decodeFontText(bytes, selector);
  if (!known || EncodeInstallTextFile(text, selector) != bytes) return std::nullopt;
  return std::move(text);
}

std::optional<char32_t> ModTextDropped(std::string_view text, int selector) {
  if (!unitext::valid(text)) return std::nullopt;
  for (char32_t c : unitext::runes(text)) {
    if (control(c) || c == kByteOrderMark || plainOf(c)) continue;
    if (!textinput::EncodeRune(c, selector)) return c;
  }
  return std::nullopt;
}

std::string modTextFile(const TextCode& code, std::string_view text, int selector) {
  return toFilePage(code, EncodeInstallTextFile(text, selector));
}

std::optional<std::string> modTextOf(const TextCode& code, std::string_view file, int selector) {
  auto text = DecodeInstallTextFile(toFontPage(code, file), selector);
  if (!text || modTextFile(code, *text, selector) != file) return std::nullopt;
  return text;
}

std::vector<char32_t> ModTextUnserved(const TextCode& code, std::string_view text, int selector) {
  std::vector<char32_t> out;
  if (!unitext::valid(text)) return out;
  for (char32_t c : unitext::runes(text)) {
    if (control(c) || c == kByteOrderMark) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    const std::string alone = unitext::encodeRune(c);
    const std::string served = toFontPage(code, modTextFile(code, alone, selector));
    if (served != EncodeInstallTextFile(alone, selector)) out.push_back(c);
  }
  return out;
}

TextCode textCodeOf(const installinfo::Archives* archives) {
  if (archives == nullptr) return TextCode{};
  return InstallTextCode(&archives->Containers, base::Game(archives->Game()).Edition());
}

}  // namespace vellmark::installtext
