#include "herokind/herokind.h"

#include "gofmt/gofmt.h"

namespace vellmark::herokind {

namespace {

constexpr Set kEvery{0b1111};
constexpr Set kFighters{0b0011};
constexpr Set kMages{0b1100};
constexpr Set kMales{0b0101};
constexpr Set kFemales{0b1010};

}  // namespace

int Kind::In(const Order& order) const {
  for (int i = 0; i < 4; ++i) {
    if (order[i] == *this) return i;
  }
  return 0;
}

std::string Kind::String() const {
  return std::string(Female() ? "female" : "male") + " " + (Mage() ? "mage" : "fighter");
}

std::string Kind::Word() const {
  return std::string(Female() ? "female" : "male") + "-" + (Mage() ? "mage" : "fighter");
}

bool Set::Holds(Kind k) const {
  return k.value < 4 && (bits >> k.value & 1) != 0;
}

bool Set::Overlaps(Set other) const {
  return (bits & other.bits & 0x0F) != 0;
}

std::array<bool, 4> Set::Axes() const {
  return {(bits & kFemales.bits) != 0, (bits & kMales.bits) != 0, (bits & kMages.bits) != 0,
          (bits & kFighters.bits) != 0};
}

std::string Set::String() const {
  const Set s{static_cast<std::uint8_t>(bits & 0x0F)};
  if (s.bits == 0) return "no hero";
  if (s == kEvery) return "every hero";
  if (s == kFighters) return "a fighter";
  if (s == kMages) return "a mage";
  if (s == kMales) return "a male hero";
  if (s == kFemales) return "a female hero";
  std::string out;
  for (std::uint8_t k = 0; k < 4; ++k) {
    if (!s.Holds(Kind{k})) continue;
    if (!out.empty()) out += " or ";
    out += "a " + Kind{k}.String();
  }
  return out;
}

const std::array<std::string, 4>& Words() {
  static const std::array<std::string, 4> words = {MaleFighter.Word(), FemaleFighter.Word(),
                                                   MaleMage.Word(), FemaleMage.Word()};
  return words;
}

std::optional<Kind> ParseWord(std::string_view word) {
  const auto& words = Words();
  for (std::uint8_t k = 0; k < 4; ++k) {
    if (words[k] == word) return Kind{k};
  }
  return std::nullopt;
}

Set SetOf(std::span<const Kind> kinds) {
  Set s;
  for (Kind k : kinds) {
    if (k.value < 8) s.bits = static_cast<std::uint8_t>(s.bits | (1u << k.value));
  }
  return s;
}

Set SetOf(std::initializer_list<Kind> kinds) {
  return SetOf(std::span<const Kind>(kinds.begin(), kinds.size()));
}

Result<Set> Parse(std::string_view class_word, std::string_view sex_word) {
  Set s;
  if (class_word.empty()) {
    s = kEvery;
  } else if (class_word == "fighter") {
    s = kFighters;
  } else if (class_word == "mage") {
    s = kMages;
  } else {
    return errs::fail(
        gofmt::sprintf("class %q is neither %q nor %q", class_word, "fighter", "mage"));
  }
  if (sex_word.empty()) return s;
  if (sex_word == "male") {
    s.bits &= kMales.bits;
  } else if (sex_word == "female") {
    s.bits &= kFemales.bits;
  } else {
    return errs::fail(gofmt::sprintf("sex %q is neither %q nor %q", sex_word, "male", "female"));
  }
  return s;
}

Set Named(std::string_view class_word, std::string_view sex_word) {
  auto r = Parse(class_word, sex_word);
  return r ? *r : Set{};
}

int Choose(std::span<const Set> sets, Kind k) {
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (sets[i].Holds(k)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace vellmark::herokind
