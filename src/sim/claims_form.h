// The byte-form section of walk claims: the claims kept in the engine's mover records.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

Result<std::vector<std::uint8_t>> appendWalkClaims(const World& w, std::vector<std::uint8_t> form);
Status unmarshalWalkClaims(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
