// Strict reading of JSON descriptions into plain structs: every field a reader asks for is
// known, finish() refuses the others, wrong types give worded failures with the field's path.
//
//   VM_TRY(auto doc, jsonbind::parse(text));
//   jsonbind::Object o(doc);
//   o.text("screen", m.screen);
//   o.list("art", m.art, readEntry);   // Status readEntry(const Json&, const std::string& where,
//   Entry&) VM_CHECK(o.finish());
//
// Only this header is light: files that inspect values themselves include <nlohmann/json.hpp>.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::jsonbind {

using Json = nlohmann::json;

enum class Trailing {
  Refuse,  // anything but white space after the value is an error
  Allow,   // only the first value is read, as a stream decoder reads it
};

Result<Json> parse(std::string_view text, Trailing trailing = Trailing::Refuse);

// The JSON kind of a value as messages name it: "object", "array", "string", "number", "bool",
// "null".
std::string_view kindOf(const Json& v);

class Object {
 public:
  // `where` names the object in messages ("" for a document's top level).
  explicit Object(const Json& value, std::string where = "");
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Each reader leaves `out` as it was when the key is absent or null.
  void text(std::string_view key, std::string& out);
  void boolean(std::string_view key, bool& out);
  void number(std::string_view key, double& out);
  void integer(std::string_view key, std::int64_t& out) {
    integerIn(key, out, std::numeric_limits<std::int64_t>::min(),
              std::numeric_limits<std::int64_t>::max());
  }
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
           !std::is_same_v<T, std::int64_t>) void integer(std::string_view key, T& out) {
    std::int64_t v = static_cast<std::int64_t>(out);
    constexpr auto hi = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    integerIn(key, v, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
              hi > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                  ? std::numeric_limits<std::int64_t>::max()
                  : static_cast<std::int64_t>(hi));
    out = static_cast<T>(v);
  }
  void texts(std::string_view key, std::vector<std::string>& out);
  template <class T>
  void optional(std::string_view key, std::optional<T>& out,
                const std::function<Status(const Json&, const std::string&, T&)>& read) {
    value(key, [&](const Json& v, const std::string& where) -> Status {
      T t{};
      VM_CHECK(read(v, where, t));
      out = std::move(t);
      return {};
    });
  }
  // A nested value read by `read` (called only when the key is present and not null).
  void value(std::string_view key,
             const std::function<Status(const Json&, const std::string&)>& read);
  // An array, each element read by `read`.
  template <class T, class F>
  void list(std::string_view key, std::vector<T>& out, F read) {
    std::vector<T> items;
    bool present = false;
    each(key, [&](const Json& v, const std::string& where) -> Status {
      present = true;
      T t{};
      VM_CHECK(read(v, where, t));
      items.push_back(std::move(t));
      return {};
    });
    if (present) out = std::move(items);
  }
  void each(std::string_view key,
            const std::function<Status(const Json&, const std::string&)>& read);

  bool has(std::string_view key) const;
  // Records a failure of the caller's own checks (the first failure wins).
  void fail(Error err);
  // The first failure, else the refusal of a key that no reader asked for.
  Status finish();

  const std::string& where() const { return where_; }

 private:
  const Json* find(std::string_view key);
  std::string path(std::string_view key) const;
  void integerIn(std::string_view key, std::int64_t& out, std::int64_t lo, std::int64_t hi);

  const Json& value_;
  std::string where_;
  std::vector<std::string> known_;
  std::optional<Error> err_;
};

// A failure for a value of the wrong kind: "json: cannot unmarshal <kind> into <where> of type
// <want>".
Error typeError(const Json& v, std::string_view where, std::string_view want);

}  // namespace vellmark::jsonbind
