// Book casts over time: starting a cast, charging it, presenting admissions, stepping every
// cast once a tick through its phases, and the approach a caster walks before its cast starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"
#include "sim/castrefusal.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct BookCast;
struct SpellRule;

// A caster's full charge: its attack charge held to 8..255.
std::uint8_t fullCharge(const Entity& e);

// Admits and starts a book cast at a unit or a cell; true when it started.
Result<bool> beginBookSpellMode(World& w, std::size_t caster, EntityID target, std::uint16_t spell,
                                bool retained);
Result<bool> beginBookSpellAtMode(World& w, std::size_t caster, std::int32_t x, std::int32_t y,
                                  std::uint16_t spell, bool retained);
Status chargeBookCast(World& w, std::size_t caster, const SpellRule& rule);
bool castHeldNextTick(const World& w, std::size_t caster, const BookCast& cast);
void presentBookCast(const World& w, std::size_t caster, const BookCast& cast,
                     const SpellRule& rule);
// After a resume, the human player's retained casts end at their next release; the count.
std::size_t RestoreOneShotPlayerCasts(World& w);

// Clears the unit's attack and walk before it casts where it stands.
void standForCreatureCast(World& w, std::size_t row);
// Brings the caster's game-form order and post up to date.
Status syncSavedCommandAndPost(World& w, std::size_t row);
// Stands a caster that casts where it is.
Status standCaster(World& w, std::size_t row);
bool castApproachPursues(const World& w, const Entity& e);
// Turns the caster's retained cast into an approach, toward a unit or walking to its cell.
Result<bool> armCastApproach(World& w, std::size_t row, EntityID target, bool unit_approach);
Result<bool> rearmCastApproach(World& w, std::size_t row, const CastRefusal& refusal);
Status startApproachedCast(World& w, std::size_t row);
bool approachTargetGone(const World& w, const BookCast& cast);
void walkApproach(World& w, std::size_t row);
bool approachHeld(const World& w, std::size_t row, const BookCast& cast);
bool approachWalksOn(const World& w, std::size_t row, const CastRefusal& refusal);

}  // namespace vellmark::sim
