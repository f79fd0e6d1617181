// Player relations: 50 x 50 bytes, row the owner slot, column the other; bit 0 hostile,
// bit 1 locked.
#pragma once

#include <cstdint>
#include <vector>

#include "bytesio/bytesio.h"
#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct Relations {
  // Empty when the world has no table; otherwise exactly kRelationBytes bytes.
  std::vector<std::uint8_t> cells;
  friend bool operator==(const Relations&, const Relations&) = default;
};

// An empty input gives no table, kRelationBytes bytes a copy; any other length is refused.
Result<Relations> NewRelations(bytesio::ByteSpan bytes);

}  // namespace vellmark::sim
