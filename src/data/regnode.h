// Lookups inside a parsed registry's tree, names compared without regard to ASCII case, for
// the tables that walk a registry's sections themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/reg/reg.h"

namespace vellmark::data {

// Same length, and equal once 'A'-'Z' are folded to 'a'-'z' (other bytes as they are).
bool regNameEqual(std::string_view a, std::string_view b);

// The first child of the node with that name, or null (also for a null node).
const reg::Node* regChild(const reg::Node* node, std::string_view name);

// regChild, kept only when it is a directory.
const reg::Node* regSection(const reg::Node* node, std::string_view name);

// The value of a section's first key of that name when it holds that type.
std::optional<std::int32_t> regInt(const reg::Node* section, std::string_view key);
std::optional<std::string> regString(const reg::Node* section, std::string_view key);

// A file path as the registries write it, with every "\\" turned to "/".
std::string regPath(std::string_view path);

}  // namespace vellmark::data
