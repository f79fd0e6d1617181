// The table a mission plays with for the party's starting hero: the composed characters 21 to
// 24 take the Humans rows the campaign gives that hero's kind.
#pragma once

#include <cstdint>
#include <memory>

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// A hero kind: bit 0 female, bit 1 mage.
using HeroKind = std::uint8_t;

// The table with the composed rows of the hero kind at the mission; the very table when no
// composed character finds a row, else a copy (the given table never changes).
std::shared_ptr<const data::Table> tableForHero(std::shared_ptr<const data::Table> table,
                                                HeroKind kind, std::int64_t mission);

}  // namespace vellmark::mapload
