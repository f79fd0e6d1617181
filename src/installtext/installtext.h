// The install's texts: which 8-bit code pages an install uses (its text files and its font),
// the conversions between those bytes and the program's UTF-8, and the fixed text sources
// through which every install text is read and cut into bytes, tables, lines or sections.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/edition.h"
#include "errs/errs.h"
#include "vfs/source.h"

namespace vellmark::installinfo {
struct Archives;
}

namespace vellmark::installtext {

using Bytes = std::vector<std::uint8_t>;

// The code pages of one install. Text files and font bytes differ only for the pair 1251/866.
struct TextCode {
  int FilePage = 0;  // 1251, 866 or 0
  int FontPage = 0;  // 866 or 0
  int Selector = 0;  // the font layout used by the font-byte codecs; 0 from InstallTextCode

  bool converts() const { return FilePage == 1251 && FontPage == 866; }
  friend bool operator==(const TextCode&, const TextCode&) = default;
};

TextCode InstallTextCode(const vfs::EntrySource* src, const base::Edition& edition);
// The code pages of opened archives for their matched game; zero without archives.
TextCode textCodeOf(const installinfo::Archives* archives);

// The text with typographic characters replaced by their plain stand-ins.
std::string plainForm(std::string_view text);
// The text in font bytes; characters without a byte are left out.
std::string encodeInstallRunes(std::string_view text, int selector, bool plain);
// The program's own words in font bytes for drawing; characters without a byte become "?".
Result<std::string> EncodeHostText(std::string_view text, int selector);
// A UTF-8 text file in font bytes; bytes that are not UTF-8 come back unchanged.
std::string EncodeInstallTextFile(std::string_view bytes, int selector);
// Font bytes back to UTF-8, only when encoding the result gives the same bytes.
std::optional<std::string> DecodeInstallTextFile(std::string_view bytes, int selector);
// Font bytes to UTF-8; false when a byte had no character ("?" stands for it).
std::pair<std::string, bool> decodeFontText(std::string_view bytes, int selector);
// The first character of a mod's text that the install cannot show at all.
std::optional<char32_t> ModTextDropped(std::string_view text, int selector);
// The install text file that serves a mod's UTF-8 text.
std::string modTextFile(const TextCode& code, std::string_view text, int selector);
// The UTF-8 text of an install text file, only when serving it again gives the same bytes.
std::optional<std::string> modTextOf(const TextCode& code, std::string_view file, int selector);
// The characters of a mod's text that do not survive being served, each once, in order.
std::vector<char32_t> ModTextUnserved(const TextCode& code, std::string_view text, int selector);

// How an install text's bytes are converted.
enum class TextCodec : int {
  None = 0,
  FileToFont = 1,      // Windows-1251 to CP866 for an install whose texts need it
  CP866 = 2,           // CP866 decoded into UTF-8
  FileToFontUTF8 = 3,  // FileToFont, then CP866 decoded into UTF-8
  Font = 4,            // font bytes decoded into UTF-8 when exact
  UTF8OrFont = 5,      // kept when UTF-8, else as Font
};
enum class TextAbsence : int { Never = 0, Empty = 1, Blank = 2 };
enum class TextForm : int { Bytes = 0, Table = 1, Lines = 2, Sections = 3 };
enum class TextEdge : int { None = 0, Trim = 1, FinalLF = 2 };

Bytes decode(TextCodec codec, std::span<const std::uint8_t> bytes, const TextCode& code);

struct TextSource;

struct TextAddress {
  const TextSource* row = nullptr;
  std::string path;
  bool ok = false;
  Bytes held;
};

// Where an install text lies, how it is converted, when it is absent and how it is cut.
struct TextSource {
  std::string_view address;  // a format with %d / %02d when numbered; empty for caller paths
  bool numbered = false;
  bool zeroFirst = false;
  bool held = false;
  TextCodec codec = TextCodec::None;
  TextAbsence absence = TextAbsence::Never;
  std::int64_t limit = 0;
  std::int64_t maxLines = 0;
  TextForm form = TextForm::Bytes;
  TextEdge edge = TextEdge::None;

  TextAddress at(std::span<const std::int64_t> numbers) const;
  TextAddress at(std::initializer_list<std::int64_t> numbers = {}) const {
    return at(std::span<const std::int64_t>(numbers.begin(), numbers.size()));
  }
  // A row whose path the caller names.
  TextAddress with(std::string path) const;
  // A held row with the caller's bytes.
  TextAddress holding(Bytes bytes) const;
  // The numbers of a name formed by this row, when there are exactly `count` of them.
  std::optional<std::vector<std::int64_t>> numbersIn(std::string_view name, int count) const;
};

// The rows, fixed for the program's life.
namespace textrows {
extern const TextSource table, help, shopTips, tips, briefing, event, missionText, quest, town,
    townPayload, worldTitle, worldBriefing, editorTitle, worldMapText, worldRecord, heldSections,
    modMission, missionPages, heldPages, heldCP866, credits, endingCredits, npcNames, chat,
    itemNames, heroPictures, missionFolder, unitNames, tavernTalk, mercenary, shopBuilding,
    schoolBuilding;
// All 32, in table order.
std::span<const TextSource* const> all();
}  // namespace textrows

struct TextTable {
  std::vector<std::string> lines;

  int Lines() const { return static_cast<int>(lines.size()); }
  // The line, when it is within the table and not empty.
  std::optional<std::string> At(int index) const;
};

// A text as read: its bytes after conversion, whether it is present, the read's failure.
struct LineText {
  const TextSource* row = nullptr;
  Bytes bytes;
  bool ok = false;
  std::optional<Error> err;

  std::string text() const { return std::string(bytes.begin(), bytes.end()); }

  // Each form refuses a row of another form: that is a programming error and stops the program.
  std::optional<TextTable> table() const;
  std::vector<std::string> lines() const;
  std::string section(std::string_view key) const;
  std::string editedSection(std::string_view key) const;
  std::vector<std::string> sectionKeys() const;
  std::string numberedSection(std::string_view key, std::int64_t n) const;
  std::pair<std::string, bool> sectionText(std::string_view key) const;
  std::string sectionCut(std::string_view key, std::int64_t n) const;
};

LineText installText(const vfs::EntrySource* src, const TextAddress& address, const TextCode& code);

struct SectionBody {
  std::size_t start = 0;
  std::size_t end = 0;
};
// The body of a section: "#" and the key in lower case, not followed by a letter or digit (a
// longer key is another section), then CR LF; the body runs to the next "#".
std::optional<SectionBody> sectionSpan(std::string_view text, std::string_view key);
// The body of a key in a text cut at its first zero byte; empty when there is none.
std::string secondGameTextSection(std::string_view bytes, std::string_view key);
// The text with one section's body replaced, or the section appended when it is missing.
std::optional<std::string> withTextSection(std::string_view text, std::string_view key,
                                           std::string_view body);

std::optional<TextTable> LoadTextTable(const vfs::EntrySource* src, std::string path,
                                       const TextCode& code);

}  // namespace vellmark::installtext
