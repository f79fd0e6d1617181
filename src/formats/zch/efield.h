// Internal: the per-field coding of section E.
#pragma once

#include <array>
#include <cstdint>

#include "formats/zch/zch.h"

namespace vellmark::zch {

// Bytes of field k (1 or 4) and the key bit that pads it with a zero byte.
int eSize(int k);
int ePadBit(int k);
// Plain value of field k from its stored value, given the plain values of earlier fields.
std::uint32_t eValue(int k, std::uint32_t s, const std::array<std::uint32_t, 16>& p);
// Stored value of field k from its plain value, given the plain values of earlier fields.
std::uint32_t eStored(int k, std::uint32_t x, const std::array<std::uint32_t, 16>& p);

}  // namespace vellmark::zch
