// The four hero kinds (fighter or mage, male or female), the class and sex words that name
// them, and sets of kinds that missions, offers and test runs are meant for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "errs/errs.h"

namespace vellmark::herokind {

struct Kind;
// An ordering of the four kinds.
using Order = std::array<Kind, 4>;

// Bit 0 set for female, bit 1 set for mage: 0 male fighter, 1 female fighter, 2 male mage,
// 3 female mage.
struct Kind {
  std::uint8_t value = 0;

  constexpr int Index() const { return value; }
  constexpr bool Female() const { return (value & 1) != 0; }
  constexpr bool Mage() const { return (value & 2) != 0; }
  // The kind's position in the order, or 0 when the order lacks it.
  int In(const Order& order) const;
  // "male fighter", "female mage"...
  std::string String() const;
  // "male-fighter", "female-mage"...: the words of the command line and test play.
  std::string Word() const;

  friend constexpr bool operator==(Kind, Kind) = default;
};

inline constexpr Kind MaleFighter{0};
inline constexpr Kind FemaleFighter{1};
inline constexpr Kind MaleMage{2};
inline constexpr Kind FemaleMage{3};

// Bit k set when kind k belongs to the set; only bits 0 to 3 count.
struct Set {
  std::uint8_t bits = 0;

  // True when the kind is below 4 and in the set.
  bool Holds(Kind k) const;
  bool Overlaps(Set other) const;
  // Whether the set holds a female, a male, a mage and a fighter kind, in that order.
  std::array<bool, 4> Axes() const;
  // "no hero", "every hero", "a fighter", "a female hero", "a male fighter or a female mage"...
  std::string String() const;

  friend constexpr bool operator==(Set, Set) = default;
};

// The four kinds' words in kind order.
const std::array<std::string, 4>& Words();

// The kind whose word equals `word` exactly, case included.
std::optional<Kind> ParseWord(std::string_view word);

constexpr Kind Of(bool mage, bool female) {
  return Kind{static_cast<std::uint8_t>((mage ? 2 : 0) | (female ? 1 : 0))};
}

// The set of the given kinds; a kind of 8 or more adds nothing.
Set SetOf(std::span<const Kind> kinds);
Set SetOf(std::initializer_list<Kind> kinds);

// The set that a class word ("", "fighter", "mage") and a sex word ("", "male", "female")
// name. Words match exactly, in lower case; the class is checked first.
Result<Set> Parse(std::string_view class_word, std::string_view sex_word);

// Parse, with the empty set for words it refuses.
Set Named(std::string_view class_word, std::string_view sex_word);

// The index of the first set that holds the kind, or -1.
int Choose(std::span<const Set> sets, Kind k);

}  // namespace vellmark::herokind
