// Where game files are read from: the game file system, or a test's files in memory. Loaders
// take this rather than the file system so that they can be fed a handful of entries.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::vfs {

using Bytes = std::vector<std::uint8_t>;

class EntrySource {
 public:
  virtual ~EntrySource() = default;
  // The bytes of a game file name; a missing name fails with the ErrNotExist kind.
  virtual Result<Bytes> ReadFile(std::string_view name) const = 0;
};

}  // namespace vellmark::vfs
