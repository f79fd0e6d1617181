// Registry parsing, framing and both writers on arbitrary bytes. Every typed lookup is asked of
// every section and key, in stored and in upper case, and must answer what the first node of
// that name (ignoring ASCII case) holds when it holds that type. A rewritten int32 changes only
// its data word, so the result parses and answers the new value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/reg/reg.h"

namespace {

using namespace vellmark;

void check(bool ok) {
  if (!ok) std::abort();
}

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool sameFold(const std::string& a, const std::string& b) {
  return upper(a) == upper(b);
}

const reg::Node* firstNamed(const std::vector<reg::Node>& nodes, const std::string& name) {
  for (const reg::Node& n : nodes) {
    if (sameFold(n.Name, name)) return &n;
  }
  return nullptr;
}

template <class T>
void expect(const std::optional<T>& got, const reg::Node* n, reg::ValueType type, const T& want) {
  const bool holds = n != nullptr && !n->Dir && n->Type == type;
  check(got.has_value() == holds);
  if (holds && !(*got == want || (type == reg::TypeFloat && want != want))) std::abort();
}

// Every getter for one section and key, against the first nodes of those names.
void askOne(const reg::Reg& r, const std::string& s, const std::string& k) {
  const reg::Node* sec = firstNamed(r.Root.Children, s);
  const reg::Node* n = sec != nullptr && sec->Dir ? firstNamed(sec->Children, k) : nullptr;
  expect(r.GetString(s, k), n, reg::TypeString, n ? n->Str : std::string());
  expect(r.GetInt(s, k), n, reg::TypeInt, n ? n->Int : 0);
  expect(r.GetFloat(s, k), n, reg::TypeFloat, n ? n->Float : 0.0);
  expect(r.GetIntArray(s, k), n, reg::TypeIntArray, n ? n->Ints : std::vector<std::int32_t>{});
}

void askEverything(const reg::Reg& r) {
  askOne(r, "", "");
  for (const reg::Node& sec : r.Root.Children) {
    askOne(r, sec.Name, sec.Name);
    for (const reg::Node& key : sec.Children) {
      askOne(r, sec.Name, key.Name);
      askOne(r, upper(sec.Name), upper(key.Name));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  auto framed = reg::Size(in);
  auto r = reg::Parse(in);
  if (!r) return 0;
  check(framed.has_value() && *framed <= size);
  askEverything(*r);
  // Rewrite the first value of the first section, whatever its type, and parse the result.
  for (const auto& sec : r->Root.Children) {
    if (!sec.Dir || sec.Children.empty()) continue;
    const auto& key = sec.Children.front().Name;
    if (auto out = reg::SetInt(in, &*r, sec.Name, key, -5)) {
      auto again = reg::Parse(*out);
      check(again.has_value() && again->GetInt(sec.Name, key) == -5);
    }
    const std::int32_t values[] = {1, 2};
    if (auto out = reg::SetIntArray(in, &*r, sec.Name, key, values)) {
      // A new length shifts the heap references after the old span; a file whose spans overlap
      // may not parse afterwards, so only what parses is asked.
      if (auto again = reg::Parse(*out)) askEverything(*again);
    }
    break;
  }
  return 0;
}
