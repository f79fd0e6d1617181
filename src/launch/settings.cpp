#include <charconv>
#include <limits>

#include "gofmt/gofmt.h"
#include "launch/launch.h"
#include "unitext/unitext.h"

namespace vellmark::launch {
namespace {

// An optional sign and decimal digits, nothing else.
bool parseDecimal(std::string_view text, std::int64_t* out) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // from_chars takes a leading minus but not a plus.
  std::string_view t = text[0] == '+' ? text.substr(1) : text;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *out);
  return ec == std::errc() && end == t.data() + t.size();
}

}  // namespace

bool Setting::InBounds(std::int64_t n) const {
  return n >= Min && (Max == 0 || n <= Max);
}

Result<std::int64_t> Setting::Whole(std::string_view text) const {
  std::int64_t n = 0;
  if (parseDecimal(text, &n) && InBounds(n)) return n;
  if (Max != 0) {
    return errs::fail(gofmt::sprintf("-%s must be a whole number from %d to %d", Flag, Min, Max));
  }
  return errs::fail(gofmt::sprintf("-%s must be a whole number from %d", Flag, Min));
}

Status Setting::Bounds(std::int64_t n) const {
  if (InBounds(n)) return {};
  return errs::fail(gofmt::sprintf("-%s must be between %d and %d", Flag, Min, Max));
}

std::string Setting::Help(const std::vector<std::string>& names) const {
  if (names.empty()) return Usage;
  std::string joined;
  for (const std::string& n : names) {
    if (!joined.empty()) joined += ", ";
    joined += n;
  }
  std::string out = Usage;
  if (std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, joined);
  return out;
}

std::string Setting::gameDefault() const {
  return GameDefault.empty() ? Default : GameDefault;
}

bool Setting::GameBool() const {
  return gameDefault() == "true";
}

std::int64_t Setting::GameInt() const {
  std::int64_t n = 0;
  return parseDecimal(gameDefault(), &n) ? n : 0;
}

std::string Setting::Load(std::string_view text) const {
  switch (Kind) {
    case KindBool:
      return FormatBool(ParseBool(text, Default == "true"));
    case KindSwitch:
    case KindChoice: {
      std::string lower = unitext::lower(text);
      return Index(lower) >= 0 ? lower : Default;
    }
    case KindWhole:
      return text.empty() ? Default : std::string(text);
    default:
      return std::string(text);
  }
}

int Setting::Index(std::string_view value) const {
  for (std::size_t i = 0; i < Options.size(); ++i) {
    if (Options[i].Value == value) return static_cast<int>(i);
  }
  return -1;
}

std::string Setting::Next(std::string_view value) const {
  int i = Index(value);
  if (i < 0) return Default;
  return Options[(static_cast<std::size_t>(i) + 1) % Options.size()].Value;
}

Result<std::vector<std::string>> Setting::Args(std::string_view value) const {
  std::vector<std::string> out;
  switch (Kind) {
    case KindBool: {
      bool b = ParseBool(value, false);
      if (b == (Default == "true")) return out;
      out.push_back(b ? "-" + Flag : "-" + Flag + "=false");
      return out;
    }
    case KindSwitch: {
      int i = Index(value);
      if (i <= 0) return out;
      out.push_back("-" + Flag + "=" + FormatBool(Options[static_cast<std::size_t>(i)].On));
      return out;
    }
    case KindChoice: {
      int i = Index(value);
      if (i <= 0) return out;
      out.push_back("-" + Options[static_cast<std::size_t>(i)].Flag);
      return out;
    }
    case KindWhole: {
      std::string_view t = unitext::trimSpace(value);
      if (t.empty()) t = Default;
      if (t.empty()) return out;
      auto n = Whole(t);
      if (!n) return errs::fail(Refusal{*this, std::string(t), false}.Err());
      std::string text = gofmt::sprintf("%d", *n);
      if (!Default.empty() && text == Default) return out;
      out.push_back("-" + Flag);
      out.push_back(text);
      return out;
    }
    case KindText: {
      std::string_view t = unitext::trimSpace(value);
      if (t.empty()) return out;
      out.push_back("-" + Flag);
      out.emplace_back(t);
      return out;
    }
    case KindExtra: {
      if (!Split(value, &out)) return errs::fail(Refusal{*this, std::string(value), false}.Err());
      return out;
    }
    case KindRaw:
      if (value.empty()) return out;
      out.push_back("-" + Flag);
      out.emplace_back(value);
      return out;
  }
  return out;
}

std::string Refusal::Message() const {
  if (Clash) return gofmt::sprintf("%s and %s cannot both be set", Setting.Excludes, Setting.Key);
  return gofmt::sprintf("%s %q is refused", Setting.Key, Value);
}

Error Refusal::Err() const {
  return Error(Message()).withPayload(*this);
}

const Setting* byKey(const Rows& rows, std::string_view key) {
  for (const Setting& s : rows) {
    if (s.Key == key) return &s;
  }
  return nullptr;
}

const Setting* ByKey(std::string_view key) {
  return byKey(LaunchRows(), key);
}

Result<std::vector<std::string>> Build(const Rows& rows, const Values& values) {
  auto first = [&](const Setting& s) {
    std::vector<std::string> v = values(s);
    return v.empty() ? std::string() : v.front();
  };
  std::vector<std::string> out;
  for (const Setting& row : rows) {
    if (!row.Needs.empty()) {
      if (const Setting* need = byKey(rows, row.Needs);
          need != nullptr && unitext::trimSpace(first(*need)).empty()) {
        continue;
      }
    }
    std::vector<std::string> vals;
    if (row.Repeat) {
      vals = values(row);
    } else {
      vals.push_back(first(row));
    }
    for (const std::string& v : vals) {
      if (!row.Excludes.empty() && !unitext::trimSpace(v).empty()) {
        if (const Setting* ex = byKey(rows, row.Excludes);
            ex != nullptr && ParseBool(first(*ex), false)) {
          return errs::fail(Refusal{row, v, true}.Err());
        }
      }
      VM_TRY(std::vector<std::string> args, row.Args(v));
      out.insert(out.end(), args.begin(), args.end());
    }
  }
  return out;
}

std::string FormatBool(bool b) {
  return b ? "true" : "false";
}

bool ParseBool(std::string_view text, bool fallback) {
  std::string t = unitext::lower(unitext::trimSpace(text));
  if (t == "1" || t == "on" || t == "yes" || t == "true") return true;
  if (t == "0" || t == "no" || t == "off" || t == "false") return false;
  return fallback;
}

bool Split(std::string_view text, std::vector<std::string>* words) {
  words->clear();
  std::string word;
  bool begun = false;
  bool quoted = false;
  // Only ASCII bytes are special, so multi-byte characters pass through whole.
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      begun = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (begun) words->push_back(std::move(word));
      word.clear();
      begun = false;
    } else {
      word += c;
      begun = true;
    }
  }
  if (quoted) {
    words->clear();
    return false;
  }
  if (begun) words->push_back(std::move(word));
  return true;
}

}  // namespace vellmark::launch
