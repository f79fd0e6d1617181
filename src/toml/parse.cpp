#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gofmt/gofmt.h"
#include "toml/internal.h"
#include "toml/toml.h"
#include "unitext/unitext.h"

namespace vellmark::toml {

bool isWordByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool plainName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!isWordByte(c)) return false;
  }
  return true;
}

std::string_view skipBlanks(std::string_view s) {
  while (!s.empty()) {
    unitext::Decoded d = unitext::decodeRune(s);
    if (d.rune == unitext::RuneError || !unitext::isSpace(d.rune)) break;
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return s;
}

namespace {

// What a header line opens: a name and what comes after the closing bracket(s).
struct Header {
  std::string name;
  std::string_view after;
};

Result<Header> readHeader(std::string_view line, int no, bool array) {
  std::string_view open = array ? "[[" : "[";
  std::string_view close = array ? "]]" : "]";
  std::size_t end = line.find(close, open.size());
  if (end == std::string_view::npos) {
    return errs::fail(gofmt::sprintf("line %d: unterminated table header", no));
  }
  std::string name(unitext::trimSpace(line.substr(open.size(), end - open.size())));
  if (!plainName(name)) {
    return errs::fail(gofmt::sprintf("line %d: %q is not a plain table name", no, name));
  }
  std::string_view after = line.substr(end + close.size());
  if (auto ok = onlyComment(after); !ok) {
    return errs::fail(gofmt::errorf("line %d: %w", no, ok.error()));
  }
  return Header{std::move(name), after};
}

struct KeyText {
  std::string key;
  std::string_view value;  // the text after "="
};

Result<KeyText> readKey(std::string_view line, int no, bool quotedKeys) {
  if (quotedKeys && (line[0] == '"' || line[0] == '\'')) {
    auto r = readString(line);
    if (!r) return errs::fail(gofmt::errorf("line %d: %w", no, r.error()));
    std::string_view after = unitext::trimSpace(r->rest);
    if (after.empty() || after[0] != '=') {
      return errs::fail(gofmt::sprintf("line %d: expected key = value", no));
    }
    if (r->text.empty()) {
      Error empty("the key is empty");
      return errs::fail(gofmt::errorf("line %d: %w", no, empty));
    }
    return KeyText{std::move(r->text), after.substr(1)};
  }
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    return errs::fail(gofmt::sprintf("line %d: expected key = value", no));
  }
  std::string key(unitext::trimSpace(line.substr(0, eq)));
  if (!plainName(key)) return errs::fail(gofmt::sprintf("line %d: %q is not a plain key", no, key));
  return KeyText{std::move(key), line.substr(eq + 1)};
}

}  // namespace

Result<std::vector<TomlTable>> parseTOMLWith(std::string_view data, bool arraysOfTables,
                                             bool quotedKeys) {
  std::size_t cap = (arraysOfTables || quotedKeys) ? kLargeCap : kSmallCap;
  if (data.size() > cap) return errs::fail(gofmt::sprintf("file is larger than %d bytes", cap));
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);

  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t nl = data.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(data.substr(start));
      break;
    }
    lines.push_back(data.substr(start, nl - start));
    start = nl + 1;
  }

  std::vector<TomlTable> tables(1);
  // Every header name seen, and whether it opened an array of tables.
  std::unordered_map<std::string, bool> opened;
  std::unordered_set<std::string> keys;  // of the table opened last

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int no = static_cast<int>(i + 1);
    std::string_view line = unitext::trimSpace(lines[i]);
    if (line.empty() || line[0] == '#') continue;

    if (line.starts_with("[[")) {
      if (!arraysOfTables) {
        return errs::fail(gofmt::sprintf("line %d: arrays of tables are not supported", no));
      }
      VM_TRY(Header h, readHeader(line, no, true));
      auto it = opened.find(h.name);
      if (it != opened.end() && !it->second) {
        return errs::fail(
            gofmt::sprintf("line %d: %s is a table and an array of tables", no, h.name));
      }
      opened.emplace(h.name, true);
      tables.push_back(TomlTable{std::move(h.name), no, {}, true});
      keys.clear();
      continue;
    }
    if (line[0] == '[') {
      VM_TRY(Header h, readHeader(line, no, false));
      if (opened.contains(h.name)) {
        return errs::fail(gofmt::sprintf("line %d: table %s is given twice", no, h.name));
      }
      opened.emplace(h.name, false);
      tables.push_back(TomlTable{std::move(h.name), no, {}, false});
      keys.clear();
      continue;
    }

    VM_TRY(KeyText kt, readKey(line, no, quotedKeys));
    std::string joined;
    std::string_view valueText = kt.value;
    std::size_t last = i;
    if (unitext::trimSpace(valueText).starts_with('[')) {
      ListRead lr = continueList(valueText, lines, i);
      if (!lr.closed) {
        return errs::fail(gofmt::sprintf("line %d: %s: the array is not closed", no, kt.key));
      }
      if (lr.last > i) {
        joined = std::move(lr.value);
        valueText = joined;
        last = lr.last;
      }
    }
    auto v = parseTOMLValue(unitext::trimSpace(valueText));
    if (!v) return errs::fail(gofmt::errorf("line %d: %s: %w", no, kt.key, v.error()));
    if (auto ok = onlyComment(v->rest); !ok) {
      return errs::fail(gofmt::errorf("line %d: %s: %w", no, kt.key, ok.error()));
    }
    if (!keys.insert(kt.key).second) {
      return errs::fail(gofmt::sprintf("line %d: %s is given twice", no, kt.key));
    }
    tables.back().pairs.push_back(
        TomlPair{std::move(kt.key), std::move(v->value), no, static_cast<int>(last + 1)});
    i = last;
  }
  return tables;
}

}  // namespace vellmark::toml
