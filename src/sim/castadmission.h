// Book casts and their admission: the world's sorted list of book casts, the checks that admit
// or refuse a book spell at a unit or a cell (every refusal a text the player sees), the reach,
// sight and payment rules of the two games, and the cast requests every book cast starts from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "errs/errs.h"
#include "sim/castrefusal.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct BookCast;
struct SpellRule;

// Phases of a book cast.
inline constexpr std::uint8_t bookPending = 0;
inline constexpr std::uint8_t bookCharging = 1;
inline constexpr std::uint8_t bookRelaxing = 2;
inline constexpr std::uint8_t bookBoundary = 3;
inline constexpr std::uint8_t bookBoundaryLast = 4;
inline constexpr std::uint8_t bookApproach = 5;

// The position of the caster's book cast in the list, or where it would go, and whether it is
// there.
std::pair<std::size_t, bool> bookCastIndex(const World& w, EntityID caster);
BookCast* bookCastFor(World& w, EntityID caster);
// Inserts the cast in caster order; false, with nothing changed, when the caster has one.
bool queueBookCast(World& w, const BookCast& cast);
// Removes the caster's book cast; false when it had none.
bool removeBookCast(World& w, EntityID caster);

// The spell book's part of casting: the row the unit casts, whether it can pay it now, and the
// payment.
std::pair<SpellRule, bool> bookSpell(const World& w, std::uint16_t spell, const Entity& unit);
// Whether any of the unit's three creature spell slots is present.
bool hasCreatureSpells(const Entity& unit);
// A unit without a mana pool casts its creature spells for nothing.
bool castsWithoutMana(const Entity& unit);
// The unit's mana covers the row's cost (the low word of it for a book's own row).
bool manaCovers(const Entity& unit, const SpellRule& row);
bool bookAffords(const Entity& unit, const SpellRule& row);
void debitBook(Entity& unit, const SpellRule& row);
// The caster's book cast is for the spell and is paid.
bool bookAlreadyPaid(const World& w, EntityID caster, std::uint16_t spell);

// The spell applies to something, and it can be aimed at a unit or at a cell.
bool ruleApplies(const SpellRule& rule);
bool ruleAimsAtUnit(const SpellRule& rule);
bool ruleAimsAtCell(const SpellRule& rule);
// A spell that the book display may offer against its own caster.
bool SpellMayTargetCaster(const SpellRule& rule);
// The cast power of the caster's skill in the rule's school, with its mind.
std::int32_t castPower(const World& w, const Entity& caster, const SpellRule& rule);

// Reach: the footprint edge distance, the cell distance, or the game's rule when `by_rule`.
bool withinFootprintCastReach(const Entity& caster, const Entity& target, std::int64_t range);
bool withinCellCastReach(const Entity& caster, const Entity& target, std::int64_t range);
bool withinCastReach(const World& w, const Entity& caster, const Entity& target, std::int64_t range,
                     bool by_rule);
// Whether a computer caster's group sees the target.
bool groupSeesTarget(const World& w, std::size_t caster, std::size_t target);

// The point-effect refusal, then the area landing refusal at the cell.
Result<CastRefusal> castUnitApplyRefusal(const World& w, std::size_t caster, std::size_t target,
                                         std::int32_t power, std::int32_t x, std::int32_t y,
                                         const SpellRule& rule);

// A check run by a pay order: the empty refusal lets the cast go on.
struct PayCheck {
  Result<CastRefusal> (*check)(const World& w, const void* context);
  const void* context = nullptr;
};
// The game's pay order at a release: pays when it should and answers whether the spell goes off.
Result<bool> castPay(World& w, std::size_t caster, bool already_paid, PayCheck first,
                     PayCheck apply, const SpellRule& rule);

// Busy kinds of the admission: none, any action, or the work that stops a retained cast.
inline constexpr std::uint8_t busyNone = 0;
inline constexpr std::uint8_t busyAction = 1;
inline constexpr std::uint8_t busyRetained = 2;

// The admission of a book spell at a unit and at a cell; the empty refusal admits.
Result<CastRefusal> bookSpellAdmissionRange(const World& w, std::size_t caster, EntityID target,
                                            std::uint16_t spell, bool skip_mana, std::uint8_t busy,
                                            bool release);
Result<CastRefusal> bookSpellCellAdmissionRange(const World& w, std::size_t caster, std::int32_t x,
                                                std::int32_t y, std::uint16_t spell, bool skip_mana,
                                                std::uint8_t busy, bool release);
// What a player's cast order of the spell would be told now.
Result<CastRefusal> BookSpellRefusal(const World& w, EntityID caster, EntityID target,
                                     std::uint16_t spell);
Result<CastRefusal> BookSpellCellRefusal(const World& w, EntityID caster, std::int32_t x,
                                         std::int32_t y, std::uint16_t spell);

// Who asks for a cast.
inline constexpr std::uint8_t castByOrder = 0;
inline constexpr std::uint8_t castFromScroll = 1;
inline constexpr std::uint8_t castByScript = 2;
inline constexpr std::uint8_t castByCreature = 3;
inline constexpr std::uint8_t castByMage = 4;
inline constexpr std::uint8_t castForEscortHeal = 5;
inline constexpr std::uint8_t castFromBook = 6;

struct CastRequest {
  std::uint8_t Kind = castByOrder;
  std::int64_t Caster = -1;
  std::uint16_t Spell = 0;
  EntityID Target = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool AtCell = false;
  // The enemy an engaged creature or mage fights.
  EntityID Victim = 0;
  // The cast's charge is paid: no mana check.
  bool Paid = false;
};

// The rules of a requester kind.
struct CastRequestRow {
  std::uint8_t busy = 0;
  bool skipsMana = false;
  // 0 never owned, 1 owned while casting, 2 replaces a retained cast, 3 while charging paid.
  std::uint8_t ownership = 0;
  bool repeats = false;
  // 0 none, 1 an old strike is retained, 2 a strike holds the cast.
  std::uint8_t strikeWait = 0;
  bool refusesRecovering = false;
  // 1 a replacement aims as a creature, otherwise at the victim.
  std::uint8_t aimsAsCreature = 0;
};
const CastRequestRow& castRequestRow(std::uint8_t kind);

Result<CastRefusal> castAdmission(const World& w, std::size_t caster, std::uint16_t spell,
                                  EntityID target, std::int32_t x, std::int32_t y, bool at_cell,
                                  bool skip_mana, std::uint8_t busy, bool release);
Result<CastRefusal> castRefusal(const World& w, bool release, const CastRequest& request);
// The request a book cast makes at its release and before it repeats.
CastRequest bookCastRequest(std::size_t caster, const BookCast& cast);
// The refusals of a book cast at its release and before it charges again or while it approaches.
Result<CastRefusal> releaseBookRefusal(const World& w, std::size_t caster, const BookCast& cast);
Result<CastRefusal> retainedBookRefusal(const World& w, std::size_t caster, const BookCast& cast);

Result<bool> castOwned(World& w, const CastRequest& request);
bool castRepeats(const World& w, const CastRequest& request);
bool castStrikeWaits(const World& w, const CastRefusal& refusal, const CastRequest& request);
bool castRecoveryRefuses(const World& w, const CastRequest& request);
Result<bool> replaceRetainedCast(World& w, const CastRequest& request);

bool castActionBusy(const World& w, std::size_t caster, std::uint8_t busy);
bool actorCastBusy(const World& w, std::size_t caster);
bool actorActionBusy(const World& w, std::size_t caster);
bool retainedCastBusy(const World& w, std::size_t caster);
bool strikeHoldsCast(const World& w, std::size_t caster, const CastRefusal& refusal);
// Whether a cast holds the unit, as the order and activity code asks it by hold kind.
bool castHoldsKind(const World& w, std::size_t row, int kind);

}  // namespace vellmark::sim
