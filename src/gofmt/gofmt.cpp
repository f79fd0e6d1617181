#include "gofmt/gofmt.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "unitext/unitext.h"

namespace vellmark::gofmt {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

struct Spec {
  bool sharp = false, zero = false, minus = false, plus = false, space = false;
  bool has_width = false, has_prec = false;
  int width = 0, prec = 0;
};

void appendEscapedRune(std::string& out, char32_t r, char quote_char) {
  if (r == static_cast<char32_t>(quote_char) || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (unitext::isPrint(r)) {
    unitext::appendRune(out, r);
    return;
  }
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (r < ' ' || r == 0x7F) {
    out += "\\x";
    out.push_back(kLowerHex[(r >> 4) & 0xF]);
    out.push_back(kLowerHex[r & 0xF]);
  } else if (!unitext::validRune(r)) {
    out += "\\ufffd";
  } else if (r < 0x10000) {
    out += "\\u";
    for (int s = 12; s >= 0; s -= 4) out.push_back(kLowerHex[(r >> s) & 0xF]);
  } else {
    out += "\\U";
    for (int s = 28; s >= 0; s -= 4) out.push_back(kLowerHex[(r >> s) & 0xF]);
  }
}

std::string_view typeName(const Arg& a) {
  struct V {
    std::string_view operator()(std::int64_t) const { return "int"; }
    std::string_view operator()(std::uint64_t) const { return "uint"; }
    std::string_view operator()(double) const { return "float64"; }
    std::string_view operator()(bool) const { return "bool"; }
    std::string_view operator()(std::string_view) const { return "string"; }
    std::string_view operator()(Rune) const { return "int32"; }
    std::string_view operator()(const Error*) const { return "error"; }
    std::string_view operator()(const Texts*) const { return "[]string"; }
  };
  return std::visit(V{}, a.value());
}

// Pads `body` (already formatted) to the width, counting characters.
void pad(std::string& out, std::string_view body, const Spec& s, bool zero_ok) {
  if (!s.has_width) {
    out += body;
    return;
  }
  std::size_t n = unitext::runeCount(body);
  std::size_t w = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
  if (n >= w) {
    out += body;
    return;
  }
  std::size_t fill = w - n;
  if (s.minus) {
    out += body;
    out.append(fill, ' ');
  } else if (s.zero && zero_ok) {
    // Zeros go after a sign.
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) {
      out.push_back(body[0]);
      out.append(fill, '0');
      out += body.substr(1);
    } else {
      out.append(fill, '0');
      out += body;
    }
  } else {
    out.append(fill, ' ');
    out += body;
  }
}

void fmtInteger(std::string& out, std::uint64_t mag, bool negative, int base, char verb,
                const Spec& s) {
  const char* digits = verb == 'X' ? kUpperHex : kLowerHex;
  std::string num;
  if (!(s.has_prec && s.prec == 0 && mag == 0)) {
    do {
      num.push_back(digits[mag % static_cast<std::uint64_t>(base)]);
      mag /= static_cast<std::uint64_t>(base);
    } while (mag != 0);
  }
  int min_digits = 0;
  if (s.has_prec) {
    min_digits = s.prec;
  } else if (s.zero && s.has_width && !s.minus) {
    min_digits = s.width;
    if (negative || s.plus || s.space) --min_digits;
  }
  while (static_cast<int>(num.size()) < min_digits) num.push_back('0');
  if (s.sharp) {
    switch (base) {
      case 2:
        num += "b0";
        break;
      case 8:
        if (num.empty() || num.back() != '0') num.push_back('0');
        break;
      case 16:
        num += verb == 'X' ? "X0" : "x0";
        break;
      default:
        break;
    }
  }
  if (negative) {
    num.push_back('-');
  } else if (s.plus) {
    num.push_back('+');
  } else if (s.space) {
    num.push_back(' ');
  }
  std::string body(num.rbegin(), num.rend());
  Spec sp = s;
  sp.zero = false;  // zeros were placed as digits above
  pad(out, body, sp, false);
}

std::string shortestG(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  // sci is d[.ddd]e[+-]XX
  std::size_t e = sci.find('e');
  std::string mant = sci.substr(0, e);
  int exp = std::stoi(sci.substr(e + 1));
  bool neg = false;
  if (!mant.empty() && mant[0] == '-') {
    neg = true;
    mant.erase(0, 1);
  }
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits.push_back(c);
  }
  std::string out = neg ? "-" : "";
  if (exp < -4 || exp >= 6) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out + eb;
  }
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
    return out;
  }
  std::size_t ip = static_cast<std::size_t>(exp) + 1;
  if (digits.size() <= ip) {
    out += digits;
    out.append(ip - digits.size(), '0');
    return out;
  }
  return out + digits.substr(0, ip) + "." + digits.substr(ip);
}

// %v and %g of a double with the shortest digits: exponent form below 1e-4 and from 1e6.
std::string formatFloat(double v, char verb, const Spec& s) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  std::string body;
  if ((verb == 'v' || verb == 'g') && !s.has_prec) {
    body = shortestG(v);
  } else {
    char fmtbuf[16];
    std::snprintf(fmtbuf, sizeof fmtbuf, "%%%s.*%c", s.sharp ? "#" : "", verb == 'v' ? 'g' : verb);
    int prec = s.has_prec ? s.prec : 6;
    char buf[512];
    std::snprintf(buf, sizeof buf, fmtbuf, prec, v);
    body = buf;
  }
  if (s.plus && body[0] != '-')
    body.insert(body.begin(), '+');
  else if (s.space && body[0] != '-')
    body.insert(body.begin(), ' ');
  return body;
}

std::string truncRunes(std::string_view s, const Spec& sp) {
  if (!sp.has_prec) return std::string(s);
  std::string_view rest = s;
  int n = 0;
  while (!rest.empty() && n < sp.prec) {
    rest.remove_prefix(static_cast<std::size_t>(unitext::decodeRune(rest).width));
    ++n;
  }
  return std::string(s.substr(0, s.size() - rest.size()));
}

std::string hexBytes(std::string_view s, bool upper, const Spec& sp) {
  const char* d = upper ? kUpperHex : kLowerHex;
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (sp.space && i > 0) out.push_back(' ');
    if (sp.sharp && (sp.space || i == 0)) out += upper ? "0X" : "0x";
    auto c = static_cast<unsigned char>(s[i]);
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 0xF]);
  }
  return out;
}

void badVerb(std::string& out, char32_t verb, const Arg& a);

void formatString(std::string& out, std::string_view str, char32_t verb, const Spec& s,
                  const Arg& a) {
  switch (verb) {
    case 'v':
    case 's':
    case 'w':
      pad(out, truncRunes(str, s), s, true);
      return;
    case 'q':
      pad(out, quote(truncRunes(str, s)), s, true);
      return;
    case 'x':
    case 'X':
      pad(out, hexBytes(str, verb == 'X', s), s, true);
      return;
    default:
      badVerb(out, verb, a);
  }
}

void formatInt(std::string& out, std::uint64_t mag, bool neg, char32_t verb, const Spec& s,
               const Arg& a) {
  switch (verb) {
    case 'v':
    case 'd':
      fmtInteger(out, mag, neg, 10, 'd', s);
      return;
    case 'x':
    case 'X':
      fmtInteger(out, mag, neg, 16, static_cast<char>(verb), s);
      return;
    case 'o':
      fmtInteger(out, mag, neg, 8, 'o', s);
      return;
    case 'b':
      fmtInteger(out, mag, neg, 2, 'b', s);
      return;
    case 'c':
      pad(out,
          unitext::encodeRune(neg || mag > unitext::MaxRune ? unitext::RuneError
                                                            : static_cast<char32_t>(mag)),
          s, false);
      return;
    case 'q':
      pad(out,
          quoteRune(neg || mag > unitext::MaxRune ? unitext::RuneError
                                                  : static_cast<char32_t>(mag)),
          s, false);
      return;
    case 'U': {
      std::string body = "U+";
      std::string hex;
      std::uint64_t m = mag;
      do {
        hex.push_back(kUpperHex[m & 0xF]);
        m >>= 4;
      } while (m != 0);
      int min_digits = s.has_prec && s.prec > 4 ? s.prec : 4;
      while (static_cast<int>(hex.size()) < min_digits) hex.push_back('0');
      body.append(hex.rbegin(), hex.rend());
      if (s.sharp && mag <= unitext::MaxRune && unitext::isPrint(static_cast<char32_t>(mag))) {
        body += " '";
        unitext::appendRune(body, static_cast<char32_t>(mag));
        body += "'";
      }
      pad(out, body, s, false);
      return;
    }
    case 'e':
    case 'f':
    case 'g':
      badVerb(out, verb, a);
      return;
    default:
      badVerb(out, verb, a);
  }
}

void formatArg(std::string& out, const Arg& a, char32_t verb, const Spec& s) {
  const Arg::Value& v = a.value();
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    bool neg = *i < 0;
    std::uint64_t mag =
        neg ? (~static_cast<std::uint64_t>(*i) + 1) : static_cast<std::uint64_t>(*i);
    formatInt(out, mag, neg, verb, s, a);
  } else if (const auto* u = std::get_if<std::uint64_t>(&v)) {
    formatInt(out, *u, false, verb, s, a);
  } else if (const auto* r = std::get_if<Rune>(&v)) {
    formatInt(out, r->value, false, verb, s, a);
  } else if (const auto* d = std::get_if<double>(&v)) {
    switch (verb) {
      case 'v':
      case 'g':
      case 'e':
      case 'f':
      case 'E':
      case 'G':
      case 'F':
        pad(out, formatFloat(*d, static_cast<char>(verb == 'F' ? 'f' : verb), s), s, true);
        return;
      default:
        badVerb(out, verb, a);
    }
  } else if (const auto* b = std::get_if<bool>(&v)) {
    if (verb == 'v' || verb == 't') {
      pad(out, *b ? "true" : "false", s, false);
    } else {
      badVerb(out, verb, a);
    }
  } else if (const auto* str = std::get_if<std::string_view>(&v)) {
    formatString(out, *str, verb, s, a);
  } else if (const auto* e = std::get_if<const Error*>(&v)) {
    formatString(out, (*e)->message(), verb, s, a);
  } else if (const auto* t = std::get_if<const Texts*>(&v)) {
    std::string body = "[";
    for (std::size_t k = 0; k < (*t)->size(); ++k) {
      if (k > 0) body.push_back(' ');
      if (verb == 'q') {
        body += quote((**t)[k]);
      } else {
        body += (**t)[k];
      }
    }
    body += "]";
    pad(out, body, s, false);
  }
}

std::string valueText(const Arg& a) {
  std::string out;
  formatArg(out, a, 'v', Spec{});
  return out;
}

void badVerb(std::string& out, char32_t verb, const Arg& a) {
  out += "%!";
  unitext::appendRune(out, verb);
  out += "(";
  out += typeName(a);
  out += "=";
  out += valueText(a);
  out += ")";
}

// Parses "[n]" at format[i]; returns the index (0-based) or -1 when malformed.
bool parseIndex(std::string_view f, std::size_t& i, int& index, bool& ok) {
  if (i >= f.size() || f[i] != '[') return false;
  std::size_t j = i + 1;
  int n = 0;
  bool digits = false;
  while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
    n = n * 10 + (f[j] - '0');
    if (n > 1000000) n = 1000000;
    digits = true;
    ++j;
  }
  if (j >= f.size() || f[j] != ']' || !digits || n < 1) {
    ok = false;
    // Skip to the closing bracket if there is one.
    while (j < f.size() && f[j] != ']') ++j;
    i = j < f.size() ? j + 1 : j;
    return true;
  }
  index = n - 1;
  ok = true;
  i = j + 1;
  return true;
}

bool parseNumber(std::string_view f, std::size_t& i, int& n) {
  bool any = false;
  n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    n = n * 10 + (f[i] - '0');
    if (n > 1000000) n = 1000000;
    any = true;
    ++i;
  }
  return any;
}

struct Walk {
  std::string out;
  std::vector<int> wrapped;  // argument indexes named by %w
};

Walk walk(std::string_view f, std::span<const Arg> args) {
  Walk w;
  std::string& out = w.out;
  std::size_t argi = 0;
  bool reordered = false;
  std::size_t i = 0;
  while (i < f.size()) {
    std::size_t pct = f.find('%', i);
    if (pct == std::string_view::npos) {
      out += f.substr(i);
      break;
    }
    out += f.substr(i, pct - i);
    i = pct + 1;
    Spec s;
    // Flags.
    for (; i < f.size(); ++i) {
      char c = f[i];
      if (c == '#')
        s.sharp = true;
      else if (c == '0')
        s.zero = true;
      else if (c == '+')
        s.plus = true;
      else if (c == '-')
        s.minus = true;
      else if (c == ' ')
        s.space = true;
      else
        break;
    }
    bool good_index = true;
    int idx = 0;
    bool ok = true;
    if (parseIndex(f, i, idx, ok)) {
      reordered = true;
      if (!ok)
        good_index = false;
      else
        argi = static_cast<std::size_t>(idx);
    }
    // Width.
    if (i < f.size() && f[i] == '*') {
      ++i;
      if (argi < args.size()) {
        if (const auto* n = std::get_if<std::int64_t>(&args[argi].value())) {
          s.has_width = true;
          s.width = static_cast<int>(*n);
          if (s.width < 0) {
            s.minus = true;
            s.width = -s.width;
          }
        }
        ++argi;
      }
    } else {
      s.has_width = parseNumber(f, i, s.width);
    }
    // Precision.
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (parseIndex(f, i, idx, ok)) {
        reordered = true;
        if (!ok)
          good_index = false;
        else
          argi = static_cast<std::size_t>(idx);
      }
      if (i < f.size() && f[i] == '*') {
        ++i;
        if (argi < args.size()) {
          if (const auto* n = std::get_if<std::int64_t>(&args[argi].value())) {
            s.has_prec = *n >= 0;
            s.prec = static_cast<int>(*n);
          }
          ++argi;
        }
      } else {
        parseNumber(f, i, s.prec);
        s.has_prec = true;
      }
    }
    if (parseIndex(f, i, idx, ok)) {
      reordered = true;
      if (!ok)
        good_index = false;
      else
        argi = static_cast<std::size_t>(idx);
    }
    if (i >= f.size()) {
      out += "%!(NOVERB)";
      break;
    }
    unitext::Decoded d = unitext::decodeRune(f.substr(i));
    char32_t verb = d.rune;
    i += static_cast<std::size_t>(d.width);
    if (verb == '%') {
      out.push_back('%');
      continue;
    }
    if (!good_index) {
      out += "%!";
      unitext::appendRune(out, verb);
      out += "(BADINDEX)";
      continue;
    }
    if (argi >= args.size()) {
      out += "%!";
      unitext::appendRune(out, verb);
      out += "(MISSING)";
      continue;
    }
    if (verb == 'w') {
      if (std::holds_alternative<const Error*>(args[argi].value())) {
        w.wrapped.push_back(static_cast<int>(argi));
      } else {
        badVerb(out, verb, args[argi]);
        ++argi;
        continue;
      }
    }
    if (s.minus) s.zero = false;
    formatArg(out, args[argi], verb, s);
    ++argi;
  }
  if (!reordered && argi < args.size()) {
    out += "%!(EXTRA ";
    for (std::size_t k = argi; k < args.size(); ++k) {
      if (k > argi) out += ", ";
      out += typeName(args[k]);
      out += "=";
      out += valueText(args[k]);
    }
    out += ")";
  }
  return w;
}

}  // namespace

std::string vformat(std::string_view format, std::span<const Arg> args) {
  return walk(format, args).out;
}

std::vector<Error> wrapped(std::string_view format, std::span<const Arg> args) {
  std::vector<Error> out;
  for (int k : walk(format, args).wrapped) {
    out.push_back(*std::get<const Error*>(args[static_cast<std::size_t>(k)].value()));
  }
  return out;
}

Error verrorf(std::string_view format, std::span<const Arg> args) {
  Walk w = walk(format, args);
  Error e(std::move(w.out));
  for (int k : w.wrapped) {
    e = e.withCause(*std::get<const Error*>(args[static_cast<std::size_t>(k)].value()));
  }
  return e;
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    unitext::Decoded d = unitext::decodeRune(s);
    if (d.width == 1 && d.rune == unitext::RuneError) {
      auto c = static_cast<unsigned char>(s[0]);
      out += "\\x";
      out.push_back(kLowerHex[c >> 4]);
      out.push_back(kLowerHex[c & 0xF]);
    } else {
      appendEscapedRune(out, d.rune, '"');
    }
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  out += "\"";
  return out;
}

std::string quoteRune(char32_t r) {
  if (!unitext::validRune(r)) r = unitext::RuneError;
  std::string out = "'";
  appendEscapedRune(out, r, '\'');
  out += "'";
  return out;
}

int verbCount(std::string_view format) {
  int pct = 0;
  for (char c : format) {
    if (c == '%') ++pct;
  }
  int doubled = 0;
  for (std::size_t p = format.find("%%"); p != std::string_view::npos;
       p = format.find("%%", p + 2)) {
    ++doubled;
  }
  return pct - 2 * doubled;
}

}  // namespace vellmark::gofmt
