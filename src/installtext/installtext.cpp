// The fixed sources of the install's texts and the forms they are cut into.
#include "installtext/installtext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "formats/res/codepages.h"
#include "gofmt/gofmt.h"
#include "namefold/namefold.h"
#include "unitext/unitext.h"

namespace vellmark::installtext {

namespace {

using C = TextCodec;
using A = TextAbsence;
using F = TextForm;
using E = TextEdge;

[[noreturn]] void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

void requireForm(const TextSource* row, TextForm form) {
  if (row == nullptr || row->form != form) fatal("install text row read in another form");
}

std::span<const std::uint8_t> span(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

bool asciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first place where "#" and the key stand as a whole key (not followed by a letter or a
// digit), or npos.
std::size_t findWholeKey(std::string_view text, std::string_view key) {
  const std::string needle = "#" + std::string(key);
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    const std::size_t after = at + needle.size();
    if (after >= text.size() || !asciiAlnum(text[after])) return at;
  }
  return std::string_view::npos;
}

std::string_view payloadOf(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

std::string crlfToLF(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

namespace textrows {
// address, numbered, zeroFirst, held, codec, absence, limit, maxLines, form, edge
const TextSource table{"", false, false, false, C::FileToFont, A::Never, 0, 0, F::Table, E::None};
const TextSource help{"main/text/help.txt", false, false, false, C::FileToFont};
const TextSource shopTips{"", false, false, false, C::FileToFont};
const TextSource tips{"", false, false, false, C::FileToFont, A::Never, 0, 0, F::Sections};
const TextSource briefing{"main/text/battle/m%d/briefing.txt",
                          true,
                          false,
                          false,
                          C::CP866,
                          A::Never,
                          0,
                          0,
                          F::Bytes,
                          E::Trim};
const TextSource event{"main/text/battle/m%d/event%02d.txt", true};
const TextSource missionText{
    "main/text/mission%d.txt", true, false, false, C::FileToFont, A::Never, 0, 0, F::Sections};
const TextSource quest{
    "main/text/quest.txt", false, false, false, C::FileToFont, A::Never, 0, 0, F::Sections};
const TextSource town{"main/text/town.txt", false, false, false, C::FileToFont, A::Never, 0, 0,
                      F::Sections};
const TextSource townPayload{""};
const TextSource worldTitle{
    "main/text/battle/m%d/title.txt", true, false, false, C::None, A::Blank};
const TextSource worldBriefing{
    "main/text/battle/m%d/briefmap.txt", true, false, false, C::None, A::Blank};
const TextSource editorTitle{"main/text/battle/m%d/title.txt",
                             true,
                             false,
                             false,
                             C::UTF8OrFont,
                             A::Blank,
                             0,
                             0,
                             F::Bytes,
                             E::Trim};
const TextSource worldMapText{"", false, false, false, C::None, A::Empty};
const TextSource worldRecord{"", false, false, false, C::FileToFont};
const TextSource heldSections{"", false, false, true, C::None, A::Never, 0, 0, F::Sections};
const TextSource modMission{""};
const TextSource missionPages{"", false, false, false, C::Font};
const TextSource heldPages{"", false, false, true, C::UTF8OrFont};
const TextSource heldCP866{"", false, false, true, C::CP866};
const TextSource credits{"main/text/credits.txt",
                         false,
                         false,
                         false,
                         C::FileToFont,
                         A::Never,
                         262144,
                         4096,
                         F::Lines,
                         E::FinalLF};
const TextSource endingCredits{"main/text/credits.txt",
                               false,
                               false,
                               false,
                               C::FileToFontUTF8,
                               A::Never,
                               0,
                               0,
                               F::Lines,
                               E::Trim};
const TextSource npcNames{
    "main/text/npcnames.txt", false, false, false, C::FileToFont, A::Never, 0, 0, F::Lines};
const TextSource chat{
    "main/text/main.txt", false, false, false, C::FileToFont, A::Never, 0, 0, F::Lines};
const TextSource itemNames{"main/text/itemname.txt", false, false, false, C::FileToFont};
const TextSource heroPictures{"main/text/heropicture.txt"};
const TextSource missionFolder{"main/text/battle/m%d/", true};
const TextSource unitNames{
    "main/text/battle/m%d/units.txt", true, false, false, C::FileToFont, A::Never, 1048576};
const TextSource tavernTalk{"main/text/inn/npc/npc%02dm%d.txt", true, true};
const TextSource mercenary{"main/text/inn/mercenary/npc%02d.txt", true};
const TextSource shopBuilding{"main/text/shop/npc31m%d.txt", true};
const TextSource schoolBuilding{"main/text/training/npc34m%d.txt", true};

std::span<const TextSource* const> all() {
  static const TextSource* const rows[] = {
      &table,        &help,          &shopTips,      &tips,          &briefing,   &event,
      &missionText,  &quest,         &town,          &townPayload,   &worldTitle, &worldBriefing,
      &editorTitle,  &worldMapText,  &worldRecord,   &heldSections,  &modMission, &missionPages,
      &heldPages,    &heldCP866,     &credits,       &endingCredits, &npcNames,   &chat,
      &itemNames,    &heroPictures,  &missionFolder, &unitNames,     &tavernTalk, &mercenary,
      &shopBuilding, &schoolBuilding};
  return rows;
}
}  // namespace textrows

TextAddress TextSource::at(std::span<const std::int64_t> numbers) const {
  TextAddress a;
  a.row = this;
  if (!numbered) {
    a.path = std::string(address);
    a.ok = !a.path.empty();
    return a;
  }
  std::vector<gofmt::Arg> args;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::int64_t n = numbers[i];
    if (n < 0 || (n == 0 && !(i == 0 && zeroFirst))) return a;
    args.emplace_back(n);
  }
  a.path = gofmt::vformat(address, args);
  a.ok = true;
  return a;
}

TextAddress TextSource::with(std::string path) const {
  TextAddress a;
  a.row = this;
  a.ok = !path.empty();
  a.path = std::move(path);
  return a;
}

TextAddress TextSource::holding(Bytes bytes) const {
  TextAddress a;
  a.row = this;
  a.ok = true;
  a.held = std::move(bytes);
  return a;
}

std::optional<std::vector<std::int64_t>> TextSource::numbersIn(std::string_view name,
                                                               int count) const {
  std::string pattern(address);
  for (std::size_t at = pattern.find("%02d"); at != std::string::npos;
       at = pattern.find("%02d", at)) {
    pattern.replace(at, 4, "%d");
  }
  // The whole pattern must be matched: a number that does not read or literal text that
  // differs is a failed scan, whatever was read before it. Text after the pattern is ignored.
  std::vector<std::int64_t> out;
  std::size_t p = 0;
  std::size_t n = 0;
  while (p < pattern.size()) {
    if (pattern.compare(p, 2, "%d") == 0) {
      std::size_t start = n;
      if (n < name.size() && (name[n] == '+' || name[n] == '-')) ++n;
      const std::size_t digits = n;
      std::int64_t v = 0;
      while (n < name.size() && name[n] >= '0' && name[n] <= '9') {
        if (v > (INT64_MAX - 9) / 10) return std::nullopt;
        v = v * 10 + (name[n] - '0');
        ++n;
      }
      if (n == digits) return std::nullopt;
      out.push_back(name[start] == '-' ? -v : v);
      p += 2;
      continue;
    }
    if (n >= name.size() || name[n] != pattern[p]) return std::nullopt;
    ++n;
    ++p;
  }
  if (static_cast<int>(out.size()) != count) return std::nullopt;
  return out;
}

Bytes decode(TextCodec codec, std::span<const std::uint8_t> bytes, const TextCode& code) {
  auto fileToFont = [&](std::span<const std::uint8_t> b) -> Bytes {
    if (code.converts()) return res::WindowsCyrillicToDOS(b);
    return Bytes(b.begin(), b.end());
  };
  auto utf8 = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  switch (codec) {
    case TextCodec::FileToFont:
      return fileToFont(bytes);
    case TextCodec::CP866:
      return utf8(res::DecodeCP866(bytes));
    case TextCodec::FileToFontUTF8:
      return utf8(res::DecodeCP866(fileToFont(bytes)));
    case TextCodec::UTF8OrFont:
      if (unitext::valid(view)) return Bytes(bytes.begin(), bytes.end());
      [[fallthrough]];
    case TextCodec::Font:
      if (auto text = DecodeInstallTextFile(view, code.Selector)) return utf8(*text);
      return Bytes(bytes.begin(), bytes.end());
    case TextCodec::None:
    default:
      return Bytes(bytes.begin(), bytes.end());
  }
}

LineText installText(const vfs::EntrySource* src, const TextAddress& address,
                     const TextCode& code) {
  LineText t;
  t.row = address.row;
  if (address.row == nullptr) {
    t.err = Error("no install text address");
    return t;
  }
  const TextSource& row = *address.row;
  Bytes raw;
  if (row.held) {
    raw = address.held;
  } else {
    if (!address.ok) {
      t.err = Error("no install text address");
      return t;
    }
    if (src == nullptr) {
      t.err = Error("no install text archive");
      return t;
    }
    auto r = src->ReadFile(address.path);
    if (!r) {
      t.err = r.error();
      return t;
    }
    raw = std::move(*r);
  }
  if (row.limit > 0 && static_cast<std::int64_t>(raw.size()) > row.limit) return t;
  if (row.absence == TextAbsence::Empty && raw.empty()) return t;
  if (row.absence == TextAbsence::Blank) {
    const std::string_view v(reinterpret_cast<const char*>(raw.data()), raw.size());
    if (unitext::trimSpace(v).empty()) return t;
  }
  t.bytes = decode(row.codec, raw, code);
  t.ok = true;
  return t;
}

std::optional<std::string> TextTable::At(int index) const {
  if (index < 0 || index >= Lines() || lines[static_cast<std::size_t>(index)].empty()) {
    return std::nullopt;
  }
  return lines[static_cast<std::size_t>(index)];
}

std::optional<TextTable> LineText::table() const {
  requireForm(row, TextForm::Table);
  if (!ok) return std::nullopt;
  TextTable t;
  const std::string s = text();
  std::size_t from = 0;
  for (std::size_t cr = s.find('\r'); cr != std::string::npos; cr = s.find('\r', from)) {
    t.lines.push_back(s.substr(from, cr - from));
    from = cr + 2;  // the line feed of a CR LF pair
    if (from > s.size()) break;
  }
  return t;
}

std::vector<std::string> LineText::lines() const {
  requireForm(row, TextForm::Lines);
  std::vector<std::string> out;
  if (!ok) return out;
  std::string s = text();
  if (row->edge == TextEdge::Trim) s = std::string(unitext::trimSpace(s));
  s = crlfToLF(s);
  if (row->edge == TextEdge::FinalLF && !s.empty() && s.back() == '\n') s.pop_back();
  std::size_t from = 0;
  for (;;) {
    if (row->maxLines > 0 && static_cast<std::int64_t>(out.size()) >= row->maxLines) break;
    const std::size_t lf = s.find('\n', from);
    out.push_back(s.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  return out;
}

std::optional<SectionBody> sectionSpan(std::string_view text, std::string_view key) {
  const std::string lower = namefold::Archive(std::string(key));
  const std::size_t at = findWholeKey(text, lower);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + lower.size() + 3;
  if (start >= text.size()) return std::nullopt;
  const std::size_t next = text.find('#', start);
  return SectionBody{start, next == std::string_view::npos ? text.size() : next};
}

std::string secondGameTextSection(std::string_view bytes, std::string_view key) {
  const std::string_view payload = payloadOf(bytes);
  auto span = sectionSpan(payload, key);
  if (!span) return {};
  return std::string(payload.substr(span->start, span->end - span->start));
}

std::string LineText::section(std::string_view key) const {
  requireForm(row, TextForm::Sections);
  if (!ok) return {};
  return secondGameTextSection(text(), key);
}

std::string LineText::editedSection(std::string_view key) const {
  return crlfToLF(section(key));
}

std::string LineText::numberedSection(std::string_view key, std::int64_t n) const {
  return section(std::string(key) + std::to_string(n));
}

std::pair<std::string, bool> LineText::sectionText(std::string_view key) const {
  const std::string body = section(key);
  const std::string utf8 = res::DecodeCP866(span(body));
  return {std::string(unitext::trimSpace(utf8)), !body.empty()};
}

std::string LineText::sectionCut(std::string_view key, std::int64_t n) const {
  std::string body = section(key);
  if (n < 0 || static_cast<std::int64_t>(body.size()) < n) return {};
  body.resize(body.size() - static_cast<std::size_t>(n));
  while (!body.empty() && body.back() == '\0') body.pop_back();
  return body;
}

std::vector<std::string> LineText::sectionKeys() const {
  requireForm(row, TextForm::Sections);
  std::vector<std::string> keys;
  if (!ok) return keys;
  std::unordered_set<std::string> seen;  // folded forms of the keys listed
  const std::string s = text();
  std::size_t from = 0;
  for (;;) {
    const std::size_t lf = s.find('\n', from);
    const std::string_view line = unitext::trimSpace(
        std::string_view(s).substr(from, lf == std::string::npos ? std::string::npos : lf - from));
    if (line.size() > 1 && line.front() == '#') {
      const std::string_view key = line.substr(1);
      if (seen.insert(unitext::folded(key)).second) keys.emplace_back(key);
    }
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  return keys;
}

std::optional<std::string> withTextSection(std::string_view text, std::string_view key,
                                           std::string_view body) {
  const std::string_view payload = payloadOf(text);
  const std::string_view tail = text.substr(payload.size());
  if (auto span = sectionSpan(payload, key)) {
    if (span->start < 2 || payload.substr(span->start - 2, 2) != "\r\n") return std::nullopt;
    const std::string_view old = payload.substr(span->start, span->end - span->start);
    if (crlfToLF(old) == crlfToLF(body)) return std::string(text);
    std::string out(text.substr(0, span->start));
    out += body;
    out += text.substr(span->end);
    return out;
  }
  if (findWholeKey(payload, key) != std::string_view::npos) return std::nullopt;
  std::string out(payload);
  if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
  out += "#";
  out += key;
  out += "\r\n";
  out += body;
  out += tail;
  return out;
}

std::optional<TextTable> LoadTextTable(const vfs::EntrySource* src, std::string path,
                                       const TextCode& code) {
  LineText t = installText(src, textrows::table.with(std::move(path)), code);
  return t.table();
}

}  // namespace vellmark::installtext
