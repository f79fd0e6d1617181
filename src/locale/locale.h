// The install's two languages and what follows from each: the id digit of the main archive,
// the first game's edition, the code pages of the texts, the font remap and the language code
// under which the program files its own texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::locale {

struct Locale {
  std::string Entry;            // the language's name ("english", "russian")
  int Selector = 0;             // the digit the main archive's id entry ends with
  std::string Code;             // two-letter code of the program's own texts
  std::string BaseID;           // the first game's edition in this language
  int CodePage = 0;             // code page of the first game's texts; 0 for plain ASCII
  int WindowsCodePage = 0;      // the language's Windows code page; 0 for none
  bool FontRemap = false;       // fonts laid out like the DOS Cyrillic page
  std::string Counterpart;      // Code of the other language
  int SecondSaveNameLimit = 0;  // read by the save store
  std::uint8_t SecondSpeechHeroFallback = 0;  // read by town speech

  bool operator==(const Locale&) const = default;
};

// Lookups walk the table in order and compare exactly; nothing found is std::nullopt.

// The two rows, in table order.
std::array<Locale, 2> All();
std::optional<Locale> ByEntry(std::string_view entry);
std::optional<Locale> BySelector(int selector);
std::optional<Locale> ByCode(std::string_view code);
// True for a language code of the table.
bool Known(std::string_view code);
// The first row whose code ends the edition identifier after a "-" ("kes2-ru" is russian).
std::optional<Locale> ByBaseSuffix(std::string_view id);
// The row of a language name, else the English row.
Locale OfEntry(std::string_view entry);
// The code of the other language, or "" for an unknown code.
std::string Other(std::string_view code);
// The CodePage of a selector's row, or 0.
int CodePageOf(int selector);
// The FontRemap of a selector's row, or false.
bool FontRemaps(int selector);

}  // namespace vellmark::locale
