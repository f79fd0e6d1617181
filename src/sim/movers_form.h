// The byte-form sections of the engine mover records: the records that differ from their
// built form (masks and joined marks), and the radii other than 5.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

Result<std::vector<std::uint8_t>> appendMovers(const World& w, std::vector<std::uint8_t> form);
Status unmarshalMovers(World& w, std::span<const std::uint8_t> form, bool proven);
Result<std::vector<std::uint8_t>> appendMoverRadii(const World& w, std::vector<std::uint8_t> form);
Status unmarshalMoverRadii(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
