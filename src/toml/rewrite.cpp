#include <string>
#include <string_view>
#include <vector>

#include "gofmt/gofmt.h"
#include "toml/toml.h"
#include "unitext/unitext.h"

namespace vellmark::toml {

Result<std::size_t> rewritePair(std::vector<std::string>& lines, std::size_t index,
                                std::size_t column, std::string_view newValue) {
  if (index >= lines.size()) return errs::fail("missing assignment");
  const std::string& line = lines[index];
  std::size_t eq = column <= line.size() ? line.find('=', column) : std::string::npos;
  if (eq == std::string::npos) return errs::fail("missing assignment");
  std::size_t start = eq + 1;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  std::string_view keyText = unitext::trimSpace(std::string_view(line).substr(0, eq));
  if (keyText.starts_with("\xEF\xBB\xBF")) keyText.remove_prefix(3);
  std::string key(keyText);

  std::vector<std::string_view> views(lines.begin(), lines.end());
  std::string_view first = std::string_view(line).substr(start);
  ListRead lr = continueList(first, views, index);
  if (!lr.closed) return errs::fail(gofmt::sprintf("%s: the array is not closed", key));

  // A value on one line is read from the line itself; its rest keeps the comment and the
  // line feed that the rewrite puts back.
  std::string_view oldText = lr.last == index ? first : std::string_view(lr.value);
  auto old = parseTOMLValue(oldText);
  if (!old) return errs::fail(gofmt::errorf("%s: %w", key, old.error()));
  if (auto ok = onlyComment(old->rest); !ok) {
    return errs::fail(gofmt::errorf("%s: %w", key, ok.error()));
  }
  std::string tail = lr.last == index ? std::string(old->rest) : lr.rest;

  auto fresh = parseTOMLValue(newValue);
  if (!fresh) return errs::fail(gofmt::errorf("%s: new value: %w", key, fresh.error()));

  if (sameTOMLValue(old->value, fresh->value)) {
    for (std::size_t k = index + 1; k <= lr.last; ++k) {
      lines[index] += lines[k];
      lines[k].clear();
    }
    return lr.last;
  }
  std::string out = line.substr(0, start);
  out += newValue;
  out += tail;
  lines[index] = std::move(out);
  for (std::size_t k = index + 1; k <= lr.last; ++k) lines[k].clear();
  return lr.last;
}

std::string ItemFileError::Error() const {
  if (Line > 0) return gofmt::sprintf("%s:%d: %s", File, Line, Msg);
  return gofmt::sprintf("%s: %s", File, Msg);
}

errs::Error itemFileError(std::string file, std::int64_t line, std::string msg) {
  ItemFileError e{std::move(file), line, std::move(msg)};
  std::string text = e.Error();
  return errs::Error(std::move(text)).withPayload(std::move(e));
}

errs::Error fileError(std::string_view file, const errs::Error& err) {
  const std::string& text = err.message();
  std::string_view s = text;
  std::int64_t line = 0;
  std::string msg = text;
  if (s.starts_with("line ")) {
    std::size_t p = 5;
    std::int64_t n = 0;
    bool digits = false;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && n < (std::int64_t{1} << 40)) {
      n = n * 10 + (s[p] - '0');
      digits = true;
      ++p;
    }
    std::size_t colon = s.find(':');
    if (digits && colon != std::string_view::npos) {
      line = n;
      msg = std::string(unitext::trimSpace(s.substr(colon + 1)));
    }
  }
  return itemFileError(std::string(file), line, std::move(msg)).withCause(err);
}

}  // namespace vellmark::toml
