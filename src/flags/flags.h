// A small command-line flag parser.
//
// Flags are written with one or two leading dashes. A value follows after "=" or as the next
// argument; a bool flag takes a value only after "=" (the flag alone means true). Reading stops
// at the first argument that is not a flag, or after a lone "--"; what is left are the
// positional arguments. Failures are returned, never printed: the caller owns all output.
// "-h" and "-help" are not flags unless defined, and asking for them fails with ErrHelp.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::flags {

inline constexpr errs::Kind ErrHelp{"flag: help requested"};
inline constexpr errs::Kind ErrSyntax{"invalid syntax"};
inline constexpr errs::Kind ErrRange{"value out of range"};

// The bool spellings: 1 t T TRUE true True, 0 f F FALSE false False.
Result<bool> ParseBool(std::string_view text);
// A whole number whose base follows its prefix: "0x" hexadecimal, "0o" or a leading "0" octal,
// "0b" binary, else decimal; an optional sign (signed form only); underscores only between
// digits or after a prefix.
Result<std::int64_t> ParseInt(std::string_view text);
Result<std::uint64_t> ParseUint(std::string_view text);

// Receives a flag's text; a failure becomes the flag's bad-value failure.
using Setter = std::function<Status(std::string_view)>;

class Set {
 public:
  explicit Set(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  void Bool(const std::string& name, bool* target, bool def, std::string usage);
  void String(const std::string& name, std::string* target, std::string def, std::string usage);
  // A whole number read with ParseInt.
  void Int(const std::string& name, std::int64_t* target, std::int64_t def, std::string usage);
  // A flag that takes a value and hands its text to fn.
  void Func(const std::string& name, std::string usage, Setter fn);
  // A flag read like a bool (a value only after "=", "true" when alone) that hands its text
  // to fn.
  void BoolFunc(const std::string& name, std::string usage, Setter fn);

  // Reads the arguments (the program name excluded). On failure Args() holds the arguments
  // after the one that failed, unread.
  Status Parse(std::span<const std::string> args);

  // The positional arguments, or after a failure the unread arguments.
  const std::vector<std::string>& Args() const { return rest_; }
  // The names of the flags set during Parse.
  const std::set<std::string>& Visited() const { return visited_; }
  bool WasSet(std::string_view name) const { return visited_.contains(std::string(name)); }
  bool Defined(std::string_view name) const { return flags_.contains(std::string(name)); }
  // A flag's usage text, or the empty text.
  std::string Usage(std::string_view name) const;

 private:
  struct Flag {
    std::string usage;
    Setter set;
    bool is_bool = false;
  };
  void define(const std::string& name, Flag flag);
  // One argument: false with no failure when reading stops.
  Result<bool> parseOne();

  std::string name_;
  std::map<std::string, Flag, std::less<>> flags_;
  std::set<std::string> visited_;
  std::vector<std::string> rest_;
};

}  // namespace vellmark::flags
