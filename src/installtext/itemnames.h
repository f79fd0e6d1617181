// Item names of the install: a file of 16-bit item keys and the name text, line n naming key n.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "installtext/installtext.h"
#include "vfs/source.h"

namespace vellmark::installtext {

// Item key -> name in font bytes.
using ItemNames = std::map<std::uint16_t, std::string>;

// The names, or nothing when the key file or the name text cannot be read.
std::optional<ItemNames> readItemNamesAt(const vfs::EntrySource* src, std::string_view key_path,
                                         const TextCode& code);

}  // namespace vellmark::installtext
