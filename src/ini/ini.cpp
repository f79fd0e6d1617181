#include "ini/ini.h"

#include <set>

#include "unitext/unitext.h"

namespace vellmark::ini {
namespace {

// Classifies one raw line; false when it is unreadable.
bool classify(Line& l) {
  std::string_view t = unitext::trimSpace(l.raw);
  if (t.empty() || t[0] == '#' || t[0] == ';') return true;
  if (t[0] == '[') {
    std::size_t close = t.find(']');
    if (close == std::string_view::npos || close < 2) return false;
    if (!unitext::trimSpace(t.substr(close + 1)).empty()) return false;
    l.kind = lineSection;
    l.section = std::string(unitext::trimSpace(t.substr(1, close - 1)));
    return true;
  }
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  l.kind = lineKey;
  l.key = std::string(unitext::trimSpace(t.substr(0, eq)));
  l.value = std::string(unitext::trimSpace(t.substr(eq + 1)));
  return true;
}

}  // namespace

Parsed Parse(std::string_view text) {
  Parsed out;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (std::size_t lf = text.find('\n');
      lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r') {
    out.file.eol = "\r\n";
  }
  if (text.empty()) return out;
  if (text.back() == '\n') text.remove_suffix(1);
  int number = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t lf = text.find('\n', pos);
    std::string_view piece =
        text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    ++number;
    Line l;
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    l.raw = std::string(piece);
    if (!classify(l)) {
      l.kind = lineOther;
      out.problems.push_back(Problem{number, l.raw});
    }
    out.file.lines.push_back(std::move(l));
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return out;
}

Parsed Parse(std::span<const std::uint8_t> text) {
  return Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

Span File::span(std::string_view section) const {
  Span s;
  std::size_t i = 0;
  if (section.empty()) {
    s.found = true;
  } else {
    for (; i < lines.size(); ++i) {
      if (lines[i].kind == lineSection && unitext::equalFold(lines[i].section, section)) break;
    }
    if (i == lines.size()) return s;
    s.found = true;
    ++i;
  }
  s.first = i;
  while (i < lines.size() && lines[i].kind != lineSection) ++i;
  s.end = i;
  return s;
}

std::ptrdiff_t File::find(std::string_view section, std::string_view key) const {
  Span s = span(section);
  if (!s.found) return -1;
  for (std::size_t i = s.first; i < s.end; ++i) {
    if (lines[i].kind == lineKey && unitext::equalFold(lines[i].key, key)) {
      return static_cast<std::ptrdiff_t>(i);
    }
  }
  return -1;
}

bool File::Get(std::string_view section, std::string_view key, std::string* value) const {
  std::ptrdiff_t i = find(section, key);
  if (i < 0) return false;
  if (value != nullptr) *value = lines[static_cast<std::size_t>(i)].value;
  return true;
}

std::vector<std::string> File::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  Span s = span(section);
  if (!s.found) return keys;
  std::set<std::string> seen;
  for (std::size_t i = s.first; i < s.end; ++i) {
    if (lines[i].kind != lineKey) continue;
    if (seen.insert(unitext::lower(lines[i].key)).second) keys.push_back(lines[i].key);
  }
  return keys;
}

}  // namespace vellmark::ini
