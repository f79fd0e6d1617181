// An INI text read into a model that keeps every line: section headers, key lines, and the
// rest (blank lines, comments and unreadable lines). Sections and keys compare without regard
// to case; only the first section of a name and the first occurrence of a key count.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::ini {

enum LineKind : std::uint8_t {
  lineOther = 0,  // blank, comment or unreadable
  lineSection = 1,
  lineKey = 2,
};

struct Line {
  LineKind kind = lineOther;
  std::string raw;  // as read, without its line end
  std::string section;
  std::string key;
  std::string value;
};

// An unreadable line: its number (from 1) and its raw text.
struct Problem {
  int Line = 0;
  std::string Text;
  friend bool operator==(const Problem&, const Problem&) = default;
};

struct Span {
  std::size_t first = 0;
  std::size_t end = 0;
  bool found = false;
};

struct File {
  std::vector<Line> lines;
  std::string eol = "\n";  // "\r\n" when the first line feed follows a carriage return

  // The lines of a section: the empty name is the part before the first header.
  Span span(std::string_view section) const;
  // The index of the first key line of the section with that key, or -1.
  std::ptrdiff_t find(std::string_view section, std::string_view key) const;
  // The value of that line, and whether there is one.
  bool Get(std::string_view section, std::string_view key, std::string* value) const;
  // The section's keys in line order, each as first written, without case twins.
  std::vector<std::string> Keys(std::string_view section) const;
};

struct Parsed {
  File file;
  std::vector<Problem> problems;
};

// Never fails: unreadable lines become problems and stay in the file as lineOther.
Parsed Parse(std::span<const std::uint8_t> text);
Parsed Parse(std::string_view text);

}  // namespace vellmark::ini
