#include "jsonbind/jsonbind.h"

#include <nlohmann/json.hpp>

#include "gofmt/gofmt.h"
#include "unitext/unitext.h"

namespace vellmark::jsonbind {

// nlohmann's message without its "[json.exception...] " prefix.
std::string reason(const Json::exception& e) {
  std::string_view w = e.what();
  if (std::size_t close = w.find("] "); close != std::string_view::npos) w.remove_prefix(close + 2);
  return std::string(w);
}

// The length of the object or array that text starts with (after white space), found by
// matching brackets outside strings; 0 when text starts with neither or it is not closed.
std::size_t firstComposite(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos || (text[i] != '{' && text[i] != '[')) return 0;
  int depth = 0;
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return 0;
}

Result<Json> parse(std::string_view text, Trailing trailing) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& first) {
    // A value followed by more text: a stream decoder reads the value alone.
    if (trailing == Trailing::Allow) {
      std::size_t end = firstComposite(text);
      if (end == 0 && first.byte > 1 && first.byte <= text.size()) {
        end = static_cast<std::size_t>(first.byte) - 1;
      }
      if (end > 0 && end < text.size()) {
        try {
          return Json::parse(text.substr(0, end));
        } catch (const Json::exception&) {
        }
      }
    }
    return errs::fail("json: " + reason(first));
  } catch (const Json::exception& e) {
    // A number too large for any of nlohmann's number types is refused as such, not parsed.
    return errs::fail("json: " + reason(e));
  }
}

std::string_view kindOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      return "object";
    case Json::value_t::array:
      return "array";
    case Json::value_t::string:
      return "string";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::null:
      return "null";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number";
    default:
      return "value";
  }
}

Error typeError(const Json& v, std::string_view where, std::string_view want) {
  std::string what(kindOf(v));
  if (v.is_number()) what += " " + v.dump();
  if (where.empty())
    return Error(gofmt::sprintf("json: cannot unmarshal %s into value of type %s", what, want));
  return Error(
      gofmt::sprintf("json: cannot unmarshal %s into field %s of type %s", what, where, want));
}

Object::Object(const Json& value, std::string where) : value_(value), where_(std::move(where)) {
  if (!value_.is_object()) err_ = typeError(value_, where_, "object");
}

Object::~Object() = default;

std::string Object::path(std::string_view key) const {
  if (where_.empty()) return std::string(key);
  return where_ + "." + std::string(key);
}

const Json* Object::find(std::string_view key) {
  known_.emplace_back(key);
  if (!value_.is_object()) return nullptr;
  auto it = value_.find(std::string(key));
  if (it != value_.end()) return it->is_null() ? nullptr : &*it;
  // Keys match without regard to case when no key matches exactly.
  for (auto i = value_.begin(); i != value_.end(); ++i) {
    if (unitext::equalFold(i.key(), key)) return i->is_null() ? nullptr : &*i;
  }
  return nullptr;
}

bool Object::has(std::string_view key) const {
  if (!value_.is_object()) return false;
  if (value_.contains(std::string(key))) return true;
  for (auto i = value_.begin(); i != value_.end(); ++i) {
    if (unitext::equalFold(i.key(), key)) return true;
  }
  return false;
}

void Object::fail(Error err) {
  if (!err_) err_ = std::move(err);
}

void Object::text(std::string_view key, std::string& out) {
  const Json* v = find(key);
  if (!v) return;
  if (!v->is_string()) return fail(typeError(*v, path(key), "string"));
  out = v->get<std::string>();
}

void Object::boolean(std::string_view key, bool& out) {
  const Json* v = find(key);
  if (!v) return;
  if (!v->is_boolean()) return fail(typeError(*v, path(key), "bool"));
  out = v->get<bool>();
}

void Object::number(std::string_view key, double& out) {
  const Json* v = find(key);
  if (!v) return;
  if (!v->is_number()) return fail(typeError(*v, path(key), "number"));
  out = v->get<double>();
}

void Object::integerIn(std::string_view key, std::int64_t& out, std::int64_t lo, std::int64_t hi) {
  const Json* v = find(key);
  if (!v) return;
  if (v->is_number_unsigned()) {
    std::uint64_t u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi))
      return fail(typeError(*v, path(key), "integer in range"));
    out = static_cast<std::int64_t>(u);
    return;
  }
  if (v->is_number_integer()) {
    std::int64_t i = v->get<std::int64_t>();
    if (i < lo || i > hi) return fail(typeError(*v, path(key), "integer in range"));
    out = i;
    return;
  }
  fail(typeError(*v, path(key), "integer"));
}

void Object::texts(std::string_view key, std::vector<std::string>& out) {
  list(key, out, [](const Json& v, const std::string& where, std::string& s) -> Status {
    if (!v.is_string()) return std::unexpected(typeError(v, where, "string"));
    s = v.get<std::string>();
    return {};
  });
}

void Object::value(std::string_view key,
                   const std::function<Status(const Json&, const std::string&)>& read) {
  const Json* v = find(key);
  if (!v || err_) return;
  if (auto st = read(*v, path(key)); !st) fail(st.error());
}

void Object::each(std::string_view key,
                  const std::function<Status(const Json&, const std::string&)>& read) {
  const Json* v = find(key);
  if (!v || err_) return;
  if (!v->is_array()) return fail(typeError(*v, path(key), "array"));
  std::size_t i = 0;
  for (const Json& e : *v) {
    if (auto st = read(e, path(key) + "[" + std::to_string(i) + "]"); !st) return fail(st.error());
    ++i;
  }
}

Status Object::finish() {
  if (err_) return std::unexpected(*err_);
  for (auto i = value_.begin(); i != value_.end(); ++i) {
    bool known = false;
    for (const std::string& k : known_) {
      if (k == i.key() || unitext::equalFold(k, i.key())) {
        known = true;
        break;
      }
    }
    if (!known) return errs::fail(gofmt::sprintf("json: unknown field %q", i.key()));
  }
  return {};
}

}  // namespace vellmark::jsonbind
