// printf-style formatting with the verbs and conventions of the system's texts:
//   %d %x %X %o %b %c %U %#U %q %s %v %t %e %f %g %w %% with flags # 0 - + and space,
//   width, precision and explicit argument indexes (%[2]s).
// %q of a text is a double-quoted string with escapes (\xNN for a byte that is not UTF-8,
// \uXXXX for a non-printable character); %q of a Rune is single-quoted. %#08x is "0x" and
// eight digits (the prefix does not count in the width); %#x of 0 is "0x0". %v of an Error is
// its message; errorf's %w wraps the Error so callers can still test for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "errs/errs.h"

namespace vellmark::gofmt {

// A character, as opposed to a number: %q quotes it, %v prints its number.
struct Rune {
  char32_t value;
};

// A list of texts, printed by %v as [a b c].
using Texts = std::vector<std::string>;

class Arg {
 public:
  using Value = std::variant<std::int64_t, std::uint64_t, double, bool, std::string_view, Rune,
                             const Error*, const Texts*>;

  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Arg(T v) {  // NOLINT
    if constexpr (std::is_signed_v<T>) {
      value_ = static_cast<std::int64_t>(v);
    } else {
      value_ = static_cast<std::uint64_t>(v);
    }
  }
  template <class T>
  requires std::is_enum_v<T> Arg(T v) : Arg(static_cast<std::underlying_type_t<T>>(v)) {}  // NOLINT
  Arg(bool v) : value_(v) {}                                                               // NOLINT
  Arg(double v) : value_(v) {}                                                             // NOLINT
  Arg(float v) : value_(static_cast<double>(v)) {}                                         // NOLINT
  Arg(std::string_view v) : value_(v) {}                                                   // NOLINT
  Arg(const std::string& v) : value_(std::string_view(v)) {}                               // NOLINT
  Arg(const char* v) : value_(std::string_view(v)) {}                                      // NOLINT
  Arg(Rune v) : value_(v) {}                                                               // NOLINT
  Arg(const Error& v) : value_(&v) {}                                                      // NOLINT
  Arg(const Texts& v) : value_(&v) {}                                                      // NOLINT

  const Value& value() const { return value_; }

 private:
  Value value_;
};

std::string vformat(std::string_view format, std::span<const Arg> args);

// The failures among the arguments that a %w of the format names, in order.
std::vector<Error> wrapped(std::string_view format, std::span<const Arg> args);

template <class... A>
std::string sprintf(std::string_view format, const A&... args) {
  const Arg list[] = {Arg(args)..., Arg(0)};
  return vformat(format, std::span<const Arg>(list, sizeof...(A)));
}

// A failure with the formatted message, wrapping the failures that %w names.
Error verrorf(std::string_view format, std::span<const Arg> args);

template <class... A>
Error errorf(std::string_view format, const A&... args) {
  const Arg list[] = {Arg(args)..., Arg(0)};
  return verrorf(format, std::span<const Arg>(list, sizeof...(A)));
}

// %q of a text and of a character.
std::string quote(std::string_view s);
std::string quoteRune(char32_t r);

// The number of verbs in a format, counting each "%" that is not part of a "%%".
int verbCount(std::string_view format);

}  // namespace vellmark::gofmt
