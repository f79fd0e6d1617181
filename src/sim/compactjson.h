// The engine's one compact JSON encoding of byte-form records: keys in a fixed order, no white
// space, <, > and & escaped, so that a reader can ask for the same bytes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark::sim::detail {

// A JSON object written field by field; closed when it goes out of scope.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonWriter() { out_ += '}'; }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  std::string& key(std::string_view k) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += k;
    out_ += "\":";
    return out_;
  }
  void boolean(std::string_view k, bool v) { key(k) += v ? "true" : "false"; }
  void text(std::string_view k, std::string_view v) { quote(key(k), v); }
  void number(std::string_view k, std::uint64_t v) { key(k) += std::to_string(v); }

  static void quote(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
        // The line and paragraph separators.
        out += (static_cast<unsigned char>(s[i + 2]) == 0xA8) ? "\\u2028" : "\\u2029";
        i += 2;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// A JSON array of numbers.
void writeNumbers(std::string& out, const auto& values) {
  out += '[';
  bool first = true;
  for (const auto v : values) {
    if (!first) out += ',';
    first = false;
    out += std::to_string(v);
  }
  out += ']';
}

}  // namespace vellmark::sim::detail
