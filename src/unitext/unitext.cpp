#include "unitext/unitext.h"

#include <algorithm>

#include "unitext/tables.h"

namespace vellmark::unitext {

namespace {

bool inRanges(const tables::Range* rs, std::size_t n, char32_t r) {
  const tables::Range* end = rs + n;
  const tables::Range* it =
      std::upper_bound(rs, end, r, [](char32_t v, const tables::Range& x) { return v < x.lo; });
  if (it == rs) return false;
  --it;
  return r >= it->lo && r <= it->hi;
}

char32_t mapPairs(const tables::Pair* ps, std::size_t n, char32_t r) {
  const tables::Pair* end = ps + n;
  const tables::Pair* it =
      std::lower_bound(ps, end, r, [](const tables::Pair& x, char32_t v) { return x.from < v; });
  if (it != end && it->from == r) return it->to;
  return r;
}

bool isASCII(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

template <class F>
std::string mapRunes(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    Decoded d = decodeRune(s);
    appendRune(out, f(d.rune));
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return out;
}

}  // namespace

Decoded decodeRune(std::string_view s) {
  if (s.empty()) return {RuneError, 0};
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1};
  auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    if (!cont(1)) return {RuneError, 1};
    return {static_cast<char32_t>((c0 & 0x1F) << 6 | (b(1) & 0x3F)), 2};
  }
  if (c0 >= 0xE0 && c0 <= 0xEF) {
    if (s.size() < 2) return {RuneError, 1};
    unsigned char c1 = b(1);
    unsigned char lo = c0 == 0xE0 ? 0xA0 : 0x80;
    unsigned char hi = c0 == 0xED ? 0x9F : 0xBF;
    if (c1 < lo || c1 > hi || !cont(2)) return {RuneError, 1};
    return {static_cast<char32_t>((c0 & 0x0F) << 12 | (c1 & 0x3F) << 6 | (b(2) & 0x3F)), 3};
  }
  if (c0 >= 0xF0 && c0 <= 0xF4) {
    if (s.size() < 2) return {RuneError, 1};
    unsigned char c1 = b(1);
    unsigned char lo = c0 == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c0 == 0xF4 ? 0x8F : 0xBF;
    if (c1 < lo || c1 > hi || !cont(2) || !cont(3)) return {RuneError, 1};
    return {static_cast<char32_t>((c0 & 0x07) << 18 | (c1 & 0x3F) << 12 | (b(2) & 0x3F) << 6 |
                                  (b(3) & 0x3F)),
            4};
  }
  return {RuneError, 1};
}

Decoded decodeLastRune(std::string_view s) {
  if (s.empty()) return {RuneError, 0};
  std::size_t end = s.size();
  std::size_t start = end - 1;
  if (static_cast<unsigned char>(s[start]) < 0x80) return {static_cast<unsigned char>(s[start]), 1};
  // Back up over at most three continuation bytes to a possible start byte.
  std::size_t lim = end >= 4 ? end - 4 : 0;
  while (start > lim && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  Decoded d = decodeRune(s.substr(start));
  if (start + static_cast<std::size_t>(d.width) != end) return {RuneError, 1};
  return d;
}

bool validRune(char32_t r) {
  return r <= MaxRune && !(r >= 0xD800 && r <= 0xDFFF);
}

bool valid(std::string_view s) {
  while (!s.empty()) {
    Decoded d = decodeRune(s);
    if (d.rune == RuneError && d.width == 1) return false;
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return true;
}

void appendRune(std::string& out, char32_t r) {
  if (!validRune(r)) r = RuneError;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

std::string encodeRune(char32_t r) {
  std::string out;
  appendRune(out, r);
  return out;
}

std::size_t runeCount(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(static_cast<std::size_t>(decodeRune(s).width));
    ++n;
  }
  return n;
}

std::u32string runes(std::string_view s) {
  std::u32string out;
  while (!s.empty()) {
    Decoded d = decodeRune(s);
    out.push_back(d.rune);
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return out;
}

std::string sanitize(std::string_view s) {
  return mapRunes(s, [](char32_t r) { return r; });
}

char32_t toLower(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 32 : r;
  return mapPairs(tables::lower_pairs, tables::lower_pairs_size, r);
}

char32_t toUpper(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - 32 : r;
  return mapPairs(tables::upper_pairs, tables::upper_pairs_size, r);
}

char32_t fold(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 32 : r;
  return mapPairs(tables::fold_pairs, tables::fold_pairs_size, r);
}

std::string lower(std::string_view s) {
  if (isASCII(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }
  return mapRunes(s, toLower);
}

std::string upper(std::string_view s) {
  if (isASCII(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
  }
  return mapRunes(s, toUpper);
}

std::string folded(std::string_view s) {
  if (isASCII(s)) return lower(s);
  return mapRunes(s, fold);
}

bool equalFold(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    Decoded da = decodeRune(a);
    Decoded db = decodeRune(b);
    a.remove_prefix(static_cast<std::size_t>(da.width));
    b.remove_prefix(static_cast<std::size_t>(db.width));
    if (da.rune != db.rune && fold(da.rune) != fold(db.rune)) return false;
  }
  return a.empty() && b.empty();
}

bool isSpace(char32_t r) {
  if (r <= 0xFF) {
    switch (r) {
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
      case ' ':
      case 0x85:
      case 0xA0:
        return true;
      default:
        return false;
    }
  }
  return inRanges(tables::space_ranges, tables::space_ranges_size, r);
}

bool isPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return inRanges(tables::print_ranges, tables::print_ranges_size, r);
}

bool isLetter(char32_t r) {
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return inRanges(tables::letter_ranges, tables::letter_ranges_size, r);
}

bool isDigit(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return inRanges(tables::digit_ranges, tables::digit_ranges_size, r);
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    Decoded d = decodeRune(s);
    if (!isSpace(d.rune)) break;
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  while (!s.empty()) {
    Decoded d = decodeLastRune(s);
    if (!isSpace(d.rune)) break;
    s.remove_suffix(static_cast<std::size_t>(d.width));
  }
  return s;
}

}  // namespace vellmark::unitext
