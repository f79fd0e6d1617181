// The one table of launch settings that the game's command line, the editor's test play and
// the editor's own flags share: what each setting is called, how its value is written and
// checked, its default, what it needs and excludes, and how it is explained.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::launch {

enum Kind : std::uint8_t {
  KindBool = 0,    // the flag alone, or the flag with =false
  KindSwitch = 1,  // one bool flag; options whose On gives =true or =false
  KindChoice = 2,  // one bool flag per non-default option
  KindWhole = 3,   // the flag and a whole number
  KindText = 4,    // the flag and a trimmed text
  KindExtra = 5,   // free arguments split like a command line; no flag
  KindRaw = 6,     // the flag and the text unchanged
};

// How the game's command line checks a whole number.
enum Read : std::uint8_t {
  ReadBounded = 0,  // bounds checked after the whole command line is read
  ReadWhole = 1,    // the flag's text is read with Whole as it is read
  ReadPlain = 2,    // no bounds check
};

struct Option {
  std::string Value;
  std::string Flag;  // for a choice: the flag that selects it
  bool On = false;   // for a switch: the value the flag takes
  std::string Usage;
};

struct Setting {
  std::string Key;
  enum Kind Kind = KindBool;
  std::string Usage;
  bool Repeat = false;
  std::string Needs;
  std::string Default;
  std::vector<Option> Options;
  std::int64_t Min = 0;
  std::int64_t Max = 0;  // 0: no upper bound
  enum Read Read = ReadBounded;
  std::string GameDefault;
  std::string Flag;
  std::string Excludes;

  bool InBounds(std::int64_t n) const;
  // A decimal whole number within the bounds.
  Result<std::int64_t> Whole(std::string_view text) const;
  Status Bounds(std::int64_t n) const;
  // The usage with the names, joined by ", ", in place of its "%s".
  std::string Help(const std::vector<std::string>& names = {}) const;
  std::string gameDefault() const;
  bool GameBool() const;
  std::int64_t GameInt() const;
  // A stored value read back by kind.
  std::string Load(std::string_view text) const;
  // The option after the value's, the first after the last; Default when there is none.
  std::string Next(std::string_view value) const;
  // The position of the option whose value is exactly `value`, or -1.
  int Index(std::string_view value) const;
  // The command-line arguments that carry the value; none for the default.
  Result<std::vector<std::string>> Args(std::string_view value) const;
};

// A refused value: the payload of the failures of Args and Build.
struct Refusal {
  launch::Setting Setting;
  std::string Value;
  bool Clash = false;

  std::string Message() const;
  Error Err() const;
};

using Rows = std::vector<Setting>;

// The first row of the list with the key, or null.
const Setting* byKey(const Rows& rows, std::string_view key);
// The same over LaunchRows.
const Setting* ByKey(std::string_view key);

// Answers a row's current values (empty when unset); asked once or more per row, it must
// answer the same each time.
using Values = std::function<std::vector<std::string>(const Setting&)>;
// The arguments of all rows in row order, or the first failure.
Result<std::vector<std::string>> Build(const Rows& rows, const Values& values);

// The 25 shared rows, built once.
const Rows& LaunchRows();
// Rows 8 to 23 of LaunchRows, the settings of a game run.
const Rows& GameRows();

// The rows of the editor's flags, kept apart from LaunchRows.
const Setting& EditorRow();
const Setting& EditorAssetsRow();
const Setting& EditorModsDirRow();
const Setting& EditorListRow();

std::string FormatBool(bool b);
// Trimmed and lower-cased: 1 on yes true, 0 no off false; anything else the fallback.
bool ParseBool(std::string_view text, bool fallback);
// A small command-line splitter: blanks separate words, double quotes group them. False for
// an unbalanced quote.
bool Split(std::string_view text, std::vector<std::string>* words);

// The path of the program `name` in the executable's folder; ".exe" is added on windows.
std::string Beside(std::string_view exe, std::string_view name, std::string_view system);

// A program to start beside this one.
struct Program {
  std::string Path;
  std::vector<std::string> Args;
  std::string Dir;

  // Starts it and returns at once; a background task waits for it so it is always reaped.
  // Only a failure to start is reported.
  Status Start() const;
};

}  // namespace vellmark::launch
