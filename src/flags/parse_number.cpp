#include <cstdint>
#include <string>
#include <string_view>

#include "errs/errs.h"
#include "flags/flags.h"
#include "gofmt/gofmt.h"

namespace vellmark::flags {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

Error numError(std::string_view text, const errs::Kind& kind) {
  return Error(gofmt::sprintf("parsing %q: %s", text, kind.text), kind);
}

// Underscores may only separate digits, or follow a base prefix; never lead or trail.
bool underscoresOK(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

}  // namespace

Result<bool> ParseBool(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" ||
      text == "True") {
    return true;
  }
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" ||
      text == "False") {
    return false;
  }
  return errs::fail(numError(text, ErrSyntax));
}

Result<std::uint64_t> ParseUint(std::string_view text) {
  if (text.empty()) return errs::fail(numError(text, ErrSyntax));
  std::string_view s = text;
  unsigned base = 10;
  if (s[0] == '0') {
    if (s.size() >= 3 && lower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      base = 8;
      s.remove_prefix(1);
    }
  }
  bool underscores = false;
  bool overflow = false;
  std::uint64_t n = 0;
  for (char c : s) {
    unsigned d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = static_cast<unsigned>(lower(c) - 'a') + 10;
    } else {
      return errs::fail(numError(text, ErrSyntax));
    }
    if (d >= base) return errs::fail(numError(text, ErrSyntax));
    if (n > (UINT64_MAX - d) / base) {
      overflow = true;  // keep scanning: a syntax failure later still wins
      continue;
    }
    n = n * base + d;
  }
  if (underscores && !underscoresOK(text)) return errs::fail(numError(text, ErrSyntax));
  if (overflow) return errs::fail(numError(text, ErrRange));
  return n;
}

Result<std::int64_t> ParseInt(std::string_view text) {
  if (text.empty()) return errs::fail(numError(text, ErrSyntax));
  std::string_view s = text;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  auto u = ParseUint(s);
  if (!u) {
    const errs::Kind& kind = errs::is(u.error(), ErrRange) ? ErrRange : ErrSyntax;
    return errs::fail(numError(text, kind));
  }
  constexpr std::uint64_t cutoff = std::uint64_t{1} << 63;
  if (!negative && *u >= cutoff) return errs::fail(numError(text, ErrRange));
  if (negative && *u > cutoff) return errs::fail(numError(text, ErrRange));
  if (negative) {
    // Two's complement negation in unsigned arithmetic, then an exact narrowing.
    return static_cast<std::int64_t>(~*u + 1);
  }
  return static_cast<std::int64_t>(*u);
}

}  // namespace vellmark::flags
