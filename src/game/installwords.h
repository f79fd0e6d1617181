// The install's word tables and the user interface's word table filled from them: hover
// texts, menus, shop and tavern captions, notices, item words, unit, NPC and building names and
// spell names, each edition in its own language, over the authored defaults and the program's
// message books.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installinfo/archives.h"
#include "installtext/installtext.h"
#include "ui/words.h"
#include "vfs/source.h"

namespace vellmark::game {

// What the word table needs of the spell presentation of the install's game.
struct SpellNaming {
  int NamedRows = 0;                    // how many spell names the spell table names
  std::vector<std::uint16_t> BookRows;  // spell-book name position of each book-table line
  int DrainLifeAliasRow = 0;            // the spell-name position of the drain-life alias; 0 none
};

struct InstallWords {
  std::optional<installtext::TextTable> main, dialogs, stats, unitNames, npcNames, buildingNames,
      sites, spellNames, spellBookNames, patch;
  std::string help;
  int Selector = 0;
  std::string Language;  // picks the message book
  std::optional<SpellNaming> Spells;

  ui::Words Words() const;
};

// The nine tables and the help text of an install; a missing file leaves its table absent.
InstallWords LoadInstallWords(const vfs::EntrySource* src, const installtext::TextCode& code);
// "patch/patch.txt" of the install's optional "patch.res", when there is one.
std::optional<installtext::TextTable> loadPatchWords(const installinfo::Archives& archives,
                                                     const installtext::TextCode& code);

// The word table over the authored defaults; an absent InstallWords gives the defaults alone.
ui::Words WordsOf(const InstallWords* words);

// The word of a line of the main table as the filled table holds it: one of the four tavern
// hooks when hooked, else the hover text of lines 0 to 273, else nothing.
std::optional<std::string> mainWord(const ui::Words& words, int line, bool hooked);
// A spell-book line up to its first "#".
std::string spellBookRowName(std::string_view line);

}  // namespace vellmark::game
