// Writing resource archives (packed mods). The layout depends on the input alone: children are
// sorted by name with ASCII case folded and placed breadth first, payloads follow in registry
// order, so the same entries in any order give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::res {

// One item to pack: a file with its contents, or a folder (Data ignored).
struct WriteEntry {
  std::string Path;  // segments separated by "/"
  bool Dir = false;
  std::vector<std::uint8_t> Data;
};

// Why a path cannot be packed: Path is the path up to and including the segment at fault.
// The failure's message is "<Path>: <Reason>".
struct NameError {
  std::string Path;
  std::string Reason;
};

// The deepest path the archive's readers accept, in segments (the depth guard plus one).
inline constexpr int MaxPathSegments = 65;

// The code page 866 bytes of one node name, or a worded refusal (empty, ".", "..", not UTF-8,
// a separator, a control character, a character code page 866 lacks, 16 bytes or longer).
Result<std::vector<std::uint8_t>> EncodeName(std::string_view name);

// The bytes of one archive holding the entries, or a NameError, or a refusal of an archive
// past the format's 32-bit offsets.
Result<std::vector<std::uint8_t>> Write(std::span<const WriteEntry> entries);

}  // namespace vellmark::res
