#include "data/regnode.h"

#include <algorithm>

namespace vellmark::data {

namespace {

char foldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool regNameEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

const reg::Node* regChild(const reg::Node* node, std::string_view name) {
  if (node == nullptr) return nullptr;
  for (const reg::Node& child : node->Children) {
    if (regNameEqual(child.Name, name)) return &child;
  }
  return nullptr;
}

const reg::Node* regSection(const reg::Node* node, std::string_view name) {
  const reg::Node* child = regChild(node, name);
  return child != nullptr && child->Dir ? child : nullptr;
}

std::optional<std::int32_t> regInt(const reg::Node* section, std::string_view key) {
  const reg::Node* n = regChild(section, key);
  if (n == nullptr || n->Dir || n->Type != reg::TypeInt) return std::nullopt;
  return n->Int;
}

std::optional<std::string> regString(const reg::Node* section, std::string_view key) {
  const reg::Node* n = regChild(section, key);
  if (n == nullptr || n->Dir || n->Type != reg::TypeString) return std::nullopt;
  return n->Str;
}

std::string regPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace vellmark::data
