// The program's own strict TOML subset: tables and arrays of tables, plain (and optionally
// quoted) keys, strings, decimal integers, booleans, arrays and inline tables. Every pair
// records the lines it occupies so that readers can word refusals with line numbers and
// writers can change one value inside the existing text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::toml {

enum class TomlKind : int { String = 0, Integer = 1, Boolean = 2, Array = 3, InlineTable = 4 };

// "a string", "an integer", "a boolean", "an array", "an inline table" (readers put these
// names inside their own messages).
std::string_view String(TomlKind kind);

struct TomlPair;

// One value; only the field of its kind is set.
struct TomlValue {
  TomlKind kind = TomlKind::String;
  std::string str;
  std::int64_t num = 0;
  bool flag = false;
  std::vector<TomlValue> list;
  std::vector<TomlPair> tbl;  // inline-table pairs, their lines 0
};

struct TomlPair {
  std::string key;
  TomlValue val;
  int line = 0;  // line of the key, from 1
  int last = 0;  // last line of the value (a multi-line array closes there)
};

struct TomlTable {
  std::string name;  // empty for the root table
  int line = 0;      // line of the header; 0 for the root table
  std::vector<TomlPair> pairs;
  bool array = false;  // opened by [[name]]
};

// A file is at most this long when neither option is on, else kLargeCap.
inline constexpr std::size_t kSmallCap = 65536;
inline constexpr std::size_t kLargeCap = 1048576;
// Arrays and inline tables nest at most this deep; deeper values are refused.
inline constexpr int kMaxDepth = 100;

// Reads a file. The first table is always the root table. With an error nothing is returned.
Result<std::vector<TomlTable>> parseTOMLWith(std::string_view data, bool arraysOfTables,
                                             bool quotedKeys);

struct ValueRead {
  TomlValue value;
  std::string_view rest;  // the text after the value's last character
};

// Reads one value at the start of the text, blanks before it ignored.
Result<ValueRead> parseTOMLValue(std::string_view text);

// Same meaning: a string counts as an array holding it; everything else field by field.
bool sameTOMLValue(const TomlValue& a, const TomlValue& b);

// Replaces the value of the pair whose key stands on lines[index], seeking the "=" from byte
// `column` on. Each line keeps its own line feed. Returns the index of the old value's last
// line; a changed multi-line array is written on one line and its other lines emptied. On an
// error the lines are untouched.
Result<std::size_t> rewritePair(std::vector<std::string>& lines, std::size_t index,
                                std::size_t column, std::string_view newValue);

// The error of a mod file: "file:line: msg", or "file: msg" without a line.
struct ItemFileError {
  std::string File;
  std::int64_t Line = 0;  // 0 or less: no line known
  std::string Msg;

  std::string Error() const;
};

// A failure carrying the ItemFileError payload, worded as its Error().
errs::Error itemFileError(std::string file, std::int64_t line, std::string msg);
// A file's failure from a reader's error: "line N: msg" gives the line and the message.
errs::Error fileError(std::string_view file, const errs::Error& err);

// Text routines shared with the mod file writers.

struct StringRead {
  std::string text;
  std::string_view rest;  // after the closing quote
};
// A basic ("...") or literal ('...') string at the very start of the text. A string ends on
// its own line: a raw line break inside it leaves it unterminated.
Result<StringRead> readString(std::string_view text);

struct LineScan {
  std::string_view line;    // the line without its comment
  int depth = 0;            // bracket depth after the line
  std::ptrdiff_t end = -1;  // just past the value's end, or -1
  bool open = false;        // the line ended inside a string
};
// Scans one line from a bracket depth, outside strings counting brackets and stopping at "#".
LineScan scanLine(std::string_view line, int depth);

struct ListRead {
  std::string value;     // the value on one line
  std::size_t last = 0;  // index of the last line used
  std::string rest;      // the text after the value on that line
  bool closed = false;
};
// Joins an array that continues over further lines: `first` is the value text on
// lines[index]. Pieces are joined with a blank, except after a piece that ends inside a
// string, where the line break is kept so that the string is refused rather than carried on.
ListRead continueList(std::string_view first, std::span<const std::string_view> lines,
                      std::size_t index);

// Accepts blank text or a comment after a value.
Status onlyComment(std::string_view rest);

}  // namespace vellmark::toml
