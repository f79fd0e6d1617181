// The casting blocks of the core byte form: pending script casts, book casts, area effects and
// attached effects in one block, scroll readings in another; the readers and their checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/world.h"

namespace vellmark::sim {

struct CastingBlock {
  std::vector<detail::ScriptCast> casts;
  std::vector<BookCast> books;
  std::vector<CellEffect> effects;
  std::vector<AttachedEffect> attached;
  std::size_t used = 0;
};

// Reads the casting block; `arm_rows` is the spell-row profile's, `spells` the decoded table.
Result<CastingBlock> decodeCasting(bool arm_rows, ByteSpan b, const std::vector<SpellRule>& spells);
// What is inconsistent in a book cast's record; empty when nothing is.
std::string bookCastFault(const BookCast& b);
// Reads the scroll block against the decoded units, map and spell table.
Result<Decoded<std::vector<ScrollCast>>> decodeScrolls(ByteSpan b, std::span<const Entity> entities,
                                                       std::int32_t width, std::int32_t height,
                                                       std::span<const SpellRule> spells);

}  // namespace vellmark::sim
