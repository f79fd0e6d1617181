// Releasing a book spell: at a unit or at a cell, paid by the game's pay order, landed, marked
// for the renderer, reported, and followed by the caster's recovery and school experience.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SpellRule;
struct CastObservation;

// True when the spell went off.
Result<bool> castSpell(World& w, std::size_t caster, EntityID target, std::uint16_t spell,
                       CastObservation* observer);
Result<bool> castBookAt(World& w, std::size_t caster, std::int32_t x, std::int32_t y,
                        std::uint16_t spell, CastObservation* observer);

// Marks the unit with the spell's visual for the renderer.
void spellMark(Entity& e, std::uint16_t spell);
// Ends the caster's invisibility, unless it casts at itself and `force` is clear.
void castStartHiding(World& w, EntityID caster, EntityID target, bool force);
// Pays a delivered spell's charge as it begins: debits the book, marks the cast paid and ends
// the caster's invisibility.
Status admitBookPayment(World& w, std::size_t caster, const SpellRule& rule);

}  // namespace vellmark::sim
