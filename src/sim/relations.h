// Player relations: how each of the 50 player slots regards each other slot, one byte a pair;
// and the movement domain's blocking test.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

// Bits of a relation byte; the other bits are kept as given.
inline constexpr std::uint8_t kRelationHostile = 1;
inline constexpr std::uint8_t kRelationLocked = 2;

// Row = the owner slot, column = the other slot. Absent (empty) or exactly 2500 bytes; slot 0
// and slots of 50 or more have no relations.
struct Relations {
  std::vector<std::uint8_t> cells;

  void Set(std::uint32_t owner, std::uint32_t other, std::uint8_t value);
  std::uint8_t Byte(std::uint32_t owner, std::uint32_t other) const;
  bool Hostile(std::uint32_t owner, std::uint32_t other) const {
    return (Byte(owner, other) & kRelationHostile) != 0;
  }
  bool Locked(std::uint32_t owner, std::uint32_t other) const {
    return (Byte(owner, other) & kRelationLocked) != 0;
  }
  bool operator==(const Relations&) const = default;
};

// An empty list gives an absent table; any length but 0 and 2500 is refused.
Result<Relations> NewRelations(std::span<const std::uint8_t> cells);

// Whether slot `owner` takes part in relations at all.
constexpr bool relationSlot(std::uint32_t slot) {
  return slot != 0 && slot < std::uint32_t{kPlayerSlots};
}

// Whether a cell's blocking bits stop a unit of the domain.
constexpr bool BlockedBy(Domain domain, std::uint8_t bits) {
  const std::uint8_t mask = domain == 0 ? 5 : (domain == 1 ? 6 : 2);
  return (bits & mask) != 0;
}

}  // namespace vellmark::sim
