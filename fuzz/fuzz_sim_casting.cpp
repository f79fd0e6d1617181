// The casting and scroll blocks of the world's byte form on arbitrary bytes. The first byte
// chooses the block (bit 0: scrolls) and whether spells are known by arm (bit 1); the rest is the
// block. Each reader refuses in words or consumes no more than it was given, and what it accepts
// keeps the invariants the casting code relies on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/byteform_casting.h"
#include "sim/scrolls.h"
#include "sim/world.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_casting: %s\n", what);
  std::abort();
}

constexpr std::int32_t kMapSide = 16;

void checkCasting(const sim::CastingBlock& c, std::size_t size) {
  if (c.used > size) fail("the casting block used more bytes than it was given");
  for (std::size_t i = 0; i < c.books.size(); ++i) {
    if (!sim::bookCastFault(c.books[i]).empty()) fail("an accepted book cast has a fault");
    if (c.books[i].Spell == 0) fail("an accepted book cast names spell 0");
    if (i > 0 && c.books[i].Caster <= c.books[i - 1].Caster) fail("book casters out of order");
  }
  for (const sim::CellEffect& fx : c.effects) {
    if (fx.Spell == 0) fail("an accepted area effect names spell 0");
    for (std::size_t k = 1; k < fx.Cells.size(); ++k) {
      if (fx.Cells[k] <= fx.Cells[k - 1]) fail("an area effect's cells do not ascend");
    }
  }
}

void checkScrolls(const std::vector<sim::ScrollCast>& list, std::size_t units) {
  if (list.size() > 2 * units) fail("more readings than two a unit");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const sim::ScrollCast& s = list[i];
    if (s.X < 0 || s.Y < 0 || s.X >= kMapSide || s.Y >= kMapSide) fail("a reading off the map");
    if (!sim::usableScroll(s.Item)) fail("a reading of no usable scroll");
    if (i > 0 && sim::scrollOrder(list[i - 1], s) >= 0) fail("readings out of order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  // Spell 1 aims at units, 3 is a blast of the stacking arm, 8 a plain blast, 20 rides the blank
  // curse's arm when spells are known by arm.
  const std::vector<sim::SpellRule> spells{{.ID = 1, .TargetsUnit = true, .Damaging = true},
                                           {.ID = 3, .Area = true},
                                           {.ID = 8, .Area = true},
                                           {.ID = 20}};
  if ((choice & 1) == 0) {
    if (auto c = sim::decodeCasting((choice & 2) != 0, bytes, spells))
      checkCasting(*c, bytes.size());
    return 0;
  }
  std::vector<sim::Entity> units(3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i].ID = static_cast<sim::EntityID>(i + 1);
    units[i].HP = 1;
  }
  units[2].OffMap = true;
  if (auto s = sim::decodeScrolls(bytes, units, kMapSide, kMapSide, spells)) {
    if (s->used > bytes.size()) fail("the scroll block used more bytes than it was given");
    checkScrolls(s->value, units.size());
  }
  return 0;
}
