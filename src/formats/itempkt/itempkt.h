// Item packet files: one record per item code with a flag byte and tagged attributes.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "errs/errs.h"

namespace vellmark::itempkt {

struct Record {
  std::uint8_t Flags = 0;
  std::uint32_t Price = 0;
  bool HasPrice = false;  // a price attribute was present
  bool operator==(const Record&) const = default;
};

// A later record of the same code replaces the earlier one.
Result<std::map<std::uint16_t, Record>> Parse(std::span<const std::uint8_t> data);

}  // namespace vellmark::itempkt
