#include <charconv>
#include <string>
#include <string_view>
#include <unordered_set>

#include "gofmt/gofmt.h"
#include "toml/internal.h"
#include "toml/toml.h"
#include "unitext/unitext.h"

namespace vellmark::toml {

std::string_view String(TomlKind kind) {
  switch (kind) {
    case TomlKind::String:
      return "a string";
    case TomlKind::Integer:
      return "an integer";
    case TomlKind::Boolean:
      return "a boolean";
    case TomlKind::Array:
      return "an array";
    case TomlKind::InlineTable:
      return "an inline table";
  }
  return "an unknown kind";
}

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

Result<ValueRead> readValue(std::string_view text, int depth);

// `depth` counts the arrays and inline tables around the one that opens here.
Status checkDepth(int depth) {
  if (depth >= kMaxDepth) {
    return errs::fail(
        gofmt::sprintf("arrays and inline tables nest deeper than %d levels", kMaxDepth));
  }
  return {};
}

Result<ValueRead> readArray(std::string_view text, int depth) {
  VM_CHECK(checkDepth(depth));
  ValueRead out;
  out.value.kind = TomlKind::Array;
  std::string_view s = skipBlanks(text.substr(1));
  if (!s.empty() && s[0] == ']') {
    out.rest = s.substr(1);
    return out;
  }
  for (;;) {
    VM_TRY(ValueRead elem, readValue(s, depth + 1));
    out.value.list.push_back(std::move(elem.value));
    s = skipBlanks(elem.rest);
    if (!s.empty() && s[0] == ',') {
      s = skipBlanks(s.substr(1));
      if (!s.empty() && s[0] == ']') break;
      continue;
    }
    if (!s.empty() && s[0] == ']') break;
    return errs::fail("expected ',' or ']' in the array");
  }
  out.rest = s.substr(1);
  return out;
}

Result<ValueRead> readInlineTable(std::string_view text, int depth) {
  VM_CHECK(checkDepth(depth));
  ValueRead out;
  out.value.kind = TomlKind::InlineTable;
  std::string_view s = skipBlanks(text.substr(1));
  if (!s.empty() && s[0] == '}') {
    out.rest = s.substr(1);
    return out;
  }
  std::unordered_set<std::string> seen;
  for (;;) {
    std::size_t eq = s.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      return errs::fail("expected key = value in the inline table");
    }
    std::string key(unitext::trimSpace(s.substr(0, eq)));
    if (!plainName(key)) return errs::fail(gofmt::sprintf("%q is not a plain key", key));
    if (!seen.insert(key).second) {
      return errs::fail(gofmt::sprintf("%s is given twice in the inline table", key));
    }
    VM_TRY(ValueRead v, readValue(s.substr(eq + 1), depth + 1));
    out.value.tbl.push_back(TomlPair{std::move(key), std::move(v.value), 0, 0});
    s = skipBlanks(v.rest);
    if (!s.empty() && s[0] == ',') {
      s = skipBlanks(s.substr(1));
      if (!s.empty() && s[0] == '}') break;
      continue;
    }
    if (!s.empty() && s[0] == '}') break;
    return errs::fail("expected ',' or '}' in the inline table");
  }
  out.rest = s.substr(1);
  return out;
}

Result<ValueRead> readInteger(std::string_view s) {
  std::size_t n = 1;
  while (n < s.size() && isDigit(s[n])) ++n;
  if (n < s.size()) {
    char c = s[n];
    if (c == '.' || c == 'e' || c == 'E' || c == '_' || c == ':' || c == '-') {
      return errs::fail("only decimal integers are supported");
    }
  }
  std::string_view digits = s.substr(0, n);
  // from_chars takes no "+"; a sign alone has no digits after it.
  std::string_view body = digits[0] == '+' ? digits.substr(1) : digits;
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (body.empty() || body == "-" || ec != std::errc() || ptr != body.data() + body.size()) {
    return errs::fail(gofmt::sprintf("%q is not an integer", digits));
  }
  ValueRead out;
  out.value.kind = TomlKind::Integer;
  out.value.num = v;
  out.rest = s.substr(n);
  return out;
}

bool wordAt(std::string_view s, std::string_view word) {
  return s.starts_with(word) && (s.size() == word.size() || !isWordByte(s[word.size()]));
}

Result<ValueRead> readValue(std::string_view text, int depth) {
  std::string_view s = skipBlanks(text);
  if (s.empty()) return errs::fail("no value");
  char c = s[0];
  if (c == '"' || c == '\'') {
    VM_TRY(StringRead r, readString(s));
    ValueRead out;
    out.value.kind = TomlKind::String;
    out.value.str = std::move(r.text);
    out.rest = r.rest;
    return out;
  }
  if (c == '[') return readArray(s, depth);
  if (c == '{') return readInlineTable(s, depth);
  if (wordAt(s, "true") || wordAt(s, "false")) {
    bool t = s[0] == 't';
    ValueRead out;
    out.value.kind = TomlKind::Boolean;
    out.value.flag = t;
    out.rest = s.substr(t ? 4 : 5);
    return out;
  }
  if (c == '+' || c == '-' || isDigit(c)) return readInteger(s);
  return errs::fail(gofmt::sprintf("cannot read the value %q", unitext::trimSpace(s)));
}

// Exact agreement, element by element and pair by pair.
bool sameFields(const TomlValue& a, const TomlValue& b) {
  if (a.kind != b.kind || a.str != b.str || a.num != b.num || a.flag != b.flag) return false;
  if (a.list.size() != b.list.size() || a.tbl.size() != b.tbl.size()) return false;
  for (std::size_t i = 0; i < a.list.size(); ++i) {
    if (!sameFields(a.list[i], b.list[i])) return false;
  }
  for (std::size_t i = 0; i < a.tbl.size(); ++i) {
    const TomlPair& p = a.tbl[i];
    const TomlPair& q = b.tbl[i];
    if (p.key != q.key || p.line != q.line || p.last != q.last || !sameFields(p.val, q.val)) {
      return false;
    }
  }
  return true;
}

TomlValue asList(const TomlValue& v) {
  TomlValue out;
  out.kind = TomlKind::Array;
  out.list.push_back(v);
  return out;
}

}  // namespace

Result<ValueRead> parseTOMLValue(std::string_view text) {
  return readValue(text, 0);
}

bool sameTOMLValue(const TomlValue& a, const TomlValue& b) {
  bool as = a.kind == TomlKind::String;
  bool bs = b.kind == TomlKind::String;
  if (as && bs) return a.str == b.str;
  if (as) return sameFields(asList(a), b);
  if (bs) return sameFields(a, asList(b));
  return sameFields(a, b);
}

}  // namespace vellmark::toml
