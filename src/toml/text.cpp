#include <string>
#include <string_view>

#include "gofmt/gofmt.h"
#include "toml/toml.h"
#include "unitext/unitext.h"

namespace vellmark::toml {

Result<StringRead> readString(std::string_view text) {
  if (text.empty()) return errs::fail("no value");
  StringRead out;
  if (text[0] == '"') {
    for (std::size_t i = 1; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        if (!unitext::valid(out.text)) return errs::fail("string is not valid UTF-8");
        out.rest = text.substr(i + 1);
        return out;
      }
      if (c == '\n' || c == '\r') break;
      if (c != '\\') {
        out.text.push_back(c);
        continue;
      }
      if (i + 1 >= text.size()) break;
      char e = text[++i];
      if (e == '\n' || e == '\r') break;
      switch (e) {
        case '"':
          out.text.push_back('"');
          break;
        case '\\':
          out.text.push_back('\\');
          break;
        case 'n':
          out.text.push_back('\n');
          break;
        case 'r':
          out.text.push_back('\r');
          break;
        case 't':
          out.text.push_back('\t');
          break;
        default:
          return errs::fail(
              gofmt::sprintf("unsupported escape \\%c", static_cast<unsigned char>(e)));
      }
    }
    return errs::fail("unterminated string");
  }
  if (text[0] == '\'') {
    std::size_t close = text.find_first_of("'\r\n", 1);
    if (close == std::string_view::npos || text[close] != '\'') {
      return errs::fail("unterminated string");
    }
    out.text = std::string(text.substr(1, close - 1));
    if (!unitext::valid(out.text)) return errs::fail("string is not valid UTF-8");
    out.rest = text.substr(close + 1);
    return out;
  }
  return errs::fail("expected a quoted string");
}

LineScan scanLine(std::string_view line, int depth) {
  LineScan out{line, depth, -1};
  bool inDouble = false;
  bool inSingle = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inDouble) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inDouble = false;
        if (out.depth == 0 && out.end < 0) out.end = static_cast<std::ptrdiff_t>(i + 1);
      }
      continue;
    }
    if (inSingle) {
      if (c == '\'') {
        inSingle = false;
        if (out.depth == 0 && out.end < 0) out.end = static_cast<std::ptrdiff_t>(i + 1);
      }
      continue;
    }
    switch (c) {
      case '"':
        inDouble = true;
        break;
      case '\'':
        inSingle = true;
        break;
      case '#':
        out.line = line.substr(0, i);
        return out;
      case '[':
        ++out.depth;
        break;
      case ']':
        if (out.depth == 1 && out.end < 0) out.end = static_cast<std::ptrdiff_t>(i + 1);
        --out.depth;
        break;
      default:
        break;
    }
  }
  out.open = inDouble || inSingle;
  return out;
}

namespace {

// Where the trimmed text of a scanned line ends, as a position in the line.
std::size_t textEnd(std::string_view scanned) {
  std::string_view t = unitext::trimSpace(scanned);
  if (t.empty()) return 0;
  return static_cast<std::size_t>(t.data() - scanned.data()) + t.size();
}

}  // namespace

ListRead continueList(std::string_view first, std::span<const std::string_view> lines,
                      std::size_t index) {
  ListRead out;
  out.last = index;
  LineScan s = scanLine(first, 0);
  out.value = std::string(unitext::trimSpace(s.line));
  // The line on which the value ended, and the end position found there.
  std::string_view endLine = first;
  std::ptrdiff_t end = s.end;
  // Without an end: the last line that held text, and where that text stops.
  std::string_view textLine = first;
  std::size_t textStop = textEnd(s.line);
  int depth = s.depth;
  bool open = s.open;
  while (depth > 0 && out.last + 1 < lines.size()) {
    ++out.last;
    std::string_view line = lines[out.last];
    LineScan n = scanLine(line, depth);
    depth = n.depth;
    std::string_view piece = unitext::trimSpace(n.line);
    if (!piece.empty()) {
      out.value += open ? '\n' : ' ';
      out.value += piece;
      open = n.open;
      textLine = line;
      textStop = textEnd(n.line);
    }
    if (end < 0 && n.end >= 0) {
      endLine = line;
      end = n.end;
    }
  }
  out.closed = depth <= 0;
  if (end >= 0) {
    out.rest = std::string(endLine.substr(static_cast<std::size_t>(end)));
  } else {
    out.rest = std::string(textLine.substr(textStop));
  }
  return out;
}

Status onlyComment(std::string_view rest) {
  std::string_view t = unitext::trimSpace(rest);
  if (t.empty() || t[0] == '#') return {};
  return errs::fail(gofmt::sprintf("unexpected text %q after the value", t));
}

}  // namespace vellmark::toml
