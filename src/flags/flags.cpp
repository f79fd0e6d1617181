#include "flags/flags.h"

#include <cstdio>
#include <cstdlib>

#include "gofmt/gofmt.h"

namespace vellmark::flags {

void Set::define(const std::string& name, Flag flag) {
  if (flags_.contains(name)) {
    // Two definitions of one name are a defect of the program, not of its input.
    std::fprintf(stderr, "%s: flag -%s defined twice\n", name_.c_str(), name.c_str());
    std::abort();
  }
  flags_.emplace(name, std::move(flag));
}

void Set::Bool(const std::string& name, bool* target, bool def, std::string usage) {
  *target = def;
  define(name, Flag{std::move(usage),
                    [target](std::string_view text) -> Status {
                      VM_TRY(*target, ParseBool(text));
                      return {};
                    },
                    true});
}

void Set::String(const std::string& name, std::string* target, std::string def, std::string usage) {
  *target = std::move(def);
  define(name, Flag{std::move(usage),
                    [target](std::string_view text) -> Status {
                      *target = std::string(text);
                      return {};
                    },
                    false});
}

void Set::Int(const std::string& name, std::int64_t* target, std::int64_t def, std::string usage) {
  *target = def;
  define(name, Flag{std::move(usage),
                    [target](std::string_view text) -> Status {
                      VM_TRY(*target, ParseInt(text));
                      return {};
                    },
                    false});
}

void Set::Func(const std::string& name, std::string usage, Setter fn) {
  define(name, Flag{std::move(usage), std::move(fn), false});
}

void Set::BoolFunc(const std::string& name, std::string usage, Setter fn) {
  define(name, Flag{std::move(usage), std::move(fn), true});
}

std::string Set::Usage(std::string_view name) const {
  auto it = flags_.find(name);
  return it == flags_.end() ? std::string() : it->second.usage;
}

Status Set::Parse(std::span<const std::string> args) {
  rest_.assign(args.begin(), args.end());
  for (;;) {
    auto more = parseOne();
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return {};
  }
}

Result<bool> Set::parseOne() {
  if (rest_.empty()) return false;
  const std::string s = rest_.front();
  if (s.size() < 2 || s[0] != '-') return false;
  std::size_t dashes = 1;
  if (s[1] == '-') {
    dashes = 2;
    if (s.size() == 2) {
      rest_.erase(rest_.begin());
      return false;
    }
  }
  std::string name = s.substr(dashes);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return errs::fail(gofmt::sprintf("bad flag syntax: %s", s));
  }
  rest_.erase(rest_.begin());

  bool has_value = false;
  std::string value;
  if (auto eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
    has_value = true;
  }

  auto it = flags_.find(name);
  if (it == flags_.end()) {
    if (name == "help" || name == "h") return errs::fail(Error(ErrHelp));
    return errs::fail(gofmt::sprintf("flag provided but not defined: -%s", name));
  }
  const Flag& flag = it->second;
  if (flag.is_bool) {
    if (!has_value) value = "true";
    if (auto st = flag.set(value); !st) {
      return errs::fail(
          gofmt::errorf("invalid boolean value %q for -%s: %w", value, name, st.error()));
    }
  } else {
    if (!has_value && !rest_.empty()) {
      value = rest_.front();
      rest_.erase(rest_.begin());
      has_value = true;
    }
    if (!has_value) return errs::fail(gofmt::sprintf("flag needs an argument: -%s", name));
    if (auto st = flag.set(value); !st) {
      return errs::fail(
          gofmt::errorf("invalid value %q for flag -%s: %w", value, name, st.error()));
    }
  }
  visited_.insert(name);
  return true;
}

}  // namespace vellmark::flags
