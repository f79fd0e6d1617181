#include "screenart/keyfill.h"

#include <variant>

namespace vellmark::screenart {

namespace {

std::string decimal(const gofmt::Arg& a, std::int64_t width, bool& ok) {
  std::string digits;
  bool negative = false;
  if (const auto* v = std::get_if<std::int64_t>(&a.value())) {
    negative = *v < 0;
    // The magnitude in unsigned arithmetic: the most negative value has no signed negation.
    std::uint64_t m =
        negative ? 0 - static_cast<std::uint64_t>(*v) : static_cast<std::uint64_t>(*v);
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + m % 10));
      m /= 10;
    } while (m != 0);
  } else if (const auto* u = std::get_if<std::uint64_t>(&a.value())) {
    std::uint64_t m = *u;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + m % 10));
      m /= 10;
    } while (m != 0);
  } else {
    ok = false;
    return {};
  }
  ok = true;
  const std::int64_t len = static_cast<std::int64_t>(digits.size()) + (negative ? 1 : 0);
  if (width > len) digits.insert(0, static_cast<std::size_t>(width - len), '0');
  return negative ? "-" + digits : digits;
}

}  // namespace

Result<std::string> FillKey(std::string_view key, std::span<const gofmt::Arg> args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] != '%') {
      out.push_back(key[i]);
      continue;
    }
    std::size_t j = i + 1;
    if (j < key.size() && key[j] == '%') {
      out.push_back('%');
      i = j;
      continue;
    }
    std::int64_t width = 0;
    const bool zero = j < key.size() && key[j] == '0';
    if (zero) {
      ++j;
      while (j < key.size() && key[j] >= '0' && key[j] <= '9' && width < 64) {
        width = width * 10 + (key[j] - '0');
        ++j;
      }
      if (width == 0 || (j < key.size() && key[j] >= '0' && key[j] <= '9')) {
        return errs::fail(gofmt::sprintf("art key %q: unsupported width", key));
      }
    }
    if (j >= key.size() || (key[j] != 'd' && key[j] != 's') || (zero && key[j] != 'd')) {
      return errs::fail(gofmt::sprintf("art key %q: unsupported verb at byte %d", key, i));
    }
    if (next >= args.size()) {
      return errs::fail(gofmt::sprintf("art key %q wants more than %d values", key, args.size()));
    }
    const gofmt::Arg& a = args[next++];
    if (key[j] == 'd') {
      bool ok = false;
      const std::string d = decimal(a, width, ok);
      if (!ok) return errs::fail(gofmt::sprintf("art key %q: value %d is not a number", key, next));
      out += d;
    } else {
      const auto* s = std::get_if<std::string_view>(&a.value());
      if (s == nullptr) {
        return errs::fail(gofmt::sprintf("art key %q: value %d is not a text", key, next));
      }
      out += *s;
    }
    i = j;
  }
  if (next != args.size()) {
    return errs::fail(
        gofmt::sprintf("art key %q uses %d of its %d values", key, next, args.size()));
  }
  return out;
}

}  // namespace vellmark::screenart
