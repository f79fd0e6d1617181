#include "data/spellcatalogue.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <span>

#include "gameid/gameid.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

// At most this many positions are counted in a catalogue.
constexpr int kMaxPositions = 28;

struct Row {
  const char* name;
  std::uint8_t slot;
  bool book;
  bool scroll;
  std::uint16_t arm;
};

constexpr std::array<Row, 28> kFirstGame = {{
    {"Fire_Arrow", 1, false, true, 1},
    {"Fire_Ball", 2, true, true, 2},
    {"Wall_of_Fire", 3, true, true, 3},
    {"Fire_Sacrifice", 4, true, true, 4},
    {"Protection_from_Fire", 5, true, true, 5},
    {"Heal", 13, false, true, 6},
    {"Freezing_Cloud", 14, true, true, 7},
    {"Poison_Cloud", 15, true, true, 8},
    {"Acid_Stream", 16, true, true, 9},
    {"Protection_from_Water", 17, true, true, 10},
    {"Drain_Life", 0, false, true, 11},
    {"Light", 12, false, true, 12},
    {"Lightning", 11, true, true, 13},
    {"Prismatic_Spray", 10, true, true, 14},
    {"Invisibility", 9, true, true, 15},
    {"Protection_from_Air", 8, true, true, 16},
    {"Darkness", 0, false, true, 17},
    {"Shield", 24, false, true, 18},
    {"Wall_of_Earth", 23, true, true, 19},
    {"Stone_Curse", 22, true, true, 20},
    {"Meteor_Storm", 21, true, true, 21},
    {"Protection_from_Earth", 20, true, true, 22},
    {"Bless", 6, true, true, 23},
    {"Haste", 7, true, true, 24},
    {"Control_Spirit", 18, true, true, 25},
    {"Teleport", 19, true, true, 26},
    {"Curse", 0, false, true, 27},
    {"Slow", 0, false, false, 28},
}};

constexpr std::array<Row, 29> kSecondGame = {{
    {"Fire_Arrow", 1, false, true, 1},
    {"Fire_Ball", 2, true, true, 2},
    {"Wall_of_Fire", 3, true, true, 3},
    {"Protection_from_Fire", 4, true, true, 5},
    {"Ice_Missile", 13, true, true, kArmNone},
    {"Poison_Cloud", 14, false, true, 8},
    {"Blizzard", 15, true, true, 21},
    {"Protection_from_Water", 16, true, true, 10},
    {"Acid_Stream", 0, true, true, 9},
    {"Lightning", 12, true, true, 13},
    {"Prismatic_Spray", 11, false, true, 14},
    {"Invisibility", 10, false, true, 15},
    {"Protection_from_Air", 9, true, true, 16},
    {"Darkness", 0, true, true, 17},
    {"Light", 0, true, true, 12},
    {"Diamond_Dust", 24, true, true, kArmNone},
    {"Wall_of_Earth", 23, false, true, 19},
    {"Stone_Curse", 22, false, true, 20},
    {"Protection_from_Earth", 21, true, true, 22},
    {"Bless", 6, true, true, 23},
    {"Haste", 7, true, true, 24},
    {"Control_Spirit", 18, true, true, 25},
    {"Teleport", 19, true, true, 26},
    {"Heal", 5, true, true, 6},
    {"Summon", 17, true, true, kArmSummon},
    {"Drain_Life", 8, true, true, 11},
    {"Shield", 20, false, true, 18},
    {"Curse", 0, false, false, 27},
    {"Slow", 0, false, false, 28},
}};

std::span<const Row> catalogueRows(SpellGame game) {
  static constexpr gameid::PerGame<std::span<const Row>> rows = {{kFirstGame, kSecondGame}};
  if (game >= gameid::kGameCount) return {};
  return rows[static_cast<gameid::GameId>(game)];
}

std::string underscored(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

int positionsOf(const std::vector<GameSpell>& spells) {
  int n = 0;
  while (n < kMaxPositions) {
    const int want = n + 1;
    const bool filled = std::any_of(spells.begin(), spells.end(),
                                    [want](const GameSpell& s) { return s.Slot == want; });
    if (!filled) break;
    n = want;
  }
  return n;
}

int indexOf(const std::vector<GameSpell>& spells, std::string_view name) {
  for (std::size_t i = 0; i < spells.size(); ++i) {
    if (spells[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

Error editError(int edit, std::string msg) {
  return Error(msg).withPayload(SpellEditError{edit, msg});
}

void dropFromBook(GameSpell& s) {
  s.Slot = 0;
  s.Book = false;
  s.Scroll = false;
}

}  // namespace

std::optional<int> SpellNumber(SpellGame game, std::string_view name) {
  const std::string want = underscored(name);
  const auto rows = catalogueRows(game);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (want == rows[i].name) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

SpellGameProfile GameProfile(SpellGame game) {
  SpellGameProfile p;
  for (const Row& r : catalogueRows(game)) {
    p.Spells.push_back({r.name, r.slot, r.book, r.scroll, r.arm});
  }
  p.Positions = positionsOf(p.Spells);
  return p;
}

std::vector<std::uint16_t> SpellBookRows(SpellGame game) {
  const SpellGameProfile p = GameProfile(game);
  std::vector<std::uint16_t> rows(static_cast<std::size_t>(p.Positions), 0);
  for (std::size_t i = 0; i < p.Spells.size(); ++i) {
    const int slot = p.Spells[i].Slot;
    if (slot >= 1 && slot <= p.Positions) {
      rows[static_cast<std::size_t>(slot - 1)] = static_cast<std::uint16_t>(i + 1);
    }
  }
  return rows;
}

int SpellBookPositions() {
  return std::max(GameProfile(0).Positions, GameProfile(1).Positions);
}

Result<SpellGameProfile> SpellGameProfile::Edited(int book_size,
                                                  const std::vector<SpellEdit>& edits) const {
  if (book_size == 0) book_size = Positions;
  if (book_size < 1 || book_size > Positions) {
    return errs::fail(
        editError(-1, gofmt::sprintf("book_size is %d, outside 1..%d", book_size, Positions)));
  }
  std::vector<GameSpell> spells = Spells;
  std::map<int, int> placed;                 // spell index -> the edit that placed it
  std::set<int> off;                         // spells an edit turned off
  std::vector<std::pair<int, int>> on_only;  // (edit, spell) turned on without a position

  for (std::size_t e = 0; e < edits.size(); ++e) {
    const int edit = static_cast<int>(e);
    const SpellEdit& ed = edits[e];
    const int s = indexOf(spells, underscored(ed.Name));
    if (s < 0) {
      return errs::fail(
          editError(edit, gofmt::sprintf("%s is not a spell of this game's catalog", ed.Name)));
    }
    const std::string& name = spells[static_cast<std::size_t>(s)].Name;
    const bool positioned = ed.Position != 0;
    if ((ed.Off && positioned) || placed.contains(s) || (positioned && off.contains(s))) {
      return errs::fail(editError(
          edit, gofmt::sprintf("%s is off, so book_position does not apply to it", name)));
    }
    if (ed.Position < 0 || ed.Position > book_size) {
      return errs::fail(editError(edit, gofmt::sprintf("book_position of %s is %d, outside 1..%d",
                                                       name, ed.Position, book_size)));
    }
    GameSpell& spell = spells[static_cast<std::size_t>(s)];
    if (ed.On && !positioned) on_only.emplace_back(edit, s);
    if (ed.Off) {
      dropFromBook(spell);
      off.insert(s);
    }
    if (positioned) {
      spell.Slot = static_cast<std::uint8_t>(ed.Position);
      placed[s] = edit;
    }
  }

  // A spell turned on keeps its own position, so it needs one inside the book.
  for (const auto& [edit, s] : on_only) {
    if (placed.contains(s)) continue;
    const GameSpell& orig = Spells[static_cast<std::size_t>(s)];
    if (orig.Slot == 0) {
      return errs::fail(editError(
          edit, gofmt::sprintf("%s has no place in this game's book, so it is on only with a "
                               "book_position",
                               orig.Name)));
    }
    if (orig.Slot > book_size) {
      return errs::fail(
          editError(edit, gofmt::sprintf("%s is on, but its book position %d is past book_size %d",
                                         orig.Name, orig.Slot, book_size)));
    }
  }

  std::map<int, int> holder;  // slot -> spell index
  for (std::size_t i = 0; i < spells.size(); ++i) {
    GameSpell& spell = spells[i];
    if (spell.Slot > book_size) {
      dropFromBook(spell);
      continue;
    }
    if (spell.Slot == 0) continue;
    const int s = static_cast<int>(i);
    const auto held = holder.find(spell.Slot);
    if (held == holder.end()) {
      holder[spell.Slot] = s;
      continue;
    }
    int edit = -1;
    if (auto it = placed.find(s); it != placed.end()) {
      edit = it->second;
    } else if (auto earlier = placed.find(held->second); earlier != placed.end()) {
      edit = earlier->second;
    }
    return errs::fail(editError(
        edit, gofmt::sprintf("book_position %d holds both %s and %s", spell.Slot,
                             spells[static_cast<std::size_t>(held->second)].Name, spell.Name)));
  }
  return SpellGameProfile{std::move(spells), book_size};
}

}  // namespace vellmark::data
