// Scroll readings: which carried items are scrolls, the world's list of readings, and putting a
// scroll back into the pack when its reading is cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/spells.h"

namespace vellmark::sim {

struct World;
struct CastObservation;
struct CastRequest;

// The pending order a reading leaves while the reader finishes a strike.
inline constexpr std::uint8_t kScrollPendingOrder = 6;

// The spell a scroll casts and the power it casts it at.
struct ScrollUse {
  std::uint16_t Spell = 0;
  std::uint8_t Power = 0;
};
// The use of an item read as a scroll; none when it is no usable scroll.
std::optional<ScrollUse> usableScroll(const ItemInstance& item);

// One carried scroll offered to the spell book view.
struct BookScroll {
  std::uint16_t Spell = 0;
  std::size_t Index = 0;
  ItemInstance Item;
};

// The order of the readings list: by caster, an active reading before a queued one.
int scrollOrder(const ScrollCast& a, const ScrollCast& b);
// The caster's lower-bound position in the list, found when its active reading is there.
std::pair<std::size_t, bool> scrollIndex(const World& w, EntityID caster);
// The position of the caster's queued reading, found when it has one.
std::pair<std::size_t, bool> queuedScrollIndex(const World& w, EntityID caster);

// Takes reading `at` of the list and puts its scroll back into the reader's pack.
Result<bool> refundScroll(World& w, std::size_t reader, std::size_t at);
// Cancels reading `at`: false when the reader's items may not change now.
Result<bool> cancelScrollAt(World& w, std::size_t reader, std::size_t at);

// Starts a reading of the scroll in pack stack `stack` at the unit `target`, or at (x, y) with
// `at_cell`; the scroll leaves the pack. False, with nothing changed, when it is refused.
Result<bool> beginScroll(World& w, std::size_t reader, std::int64_t stack, EntityID target,
                         std::int32_t x, std::int32_t y, bool at_cell);
// Gives the reader the order of its reading: stand when in reach, else walk to the aimed cell.
Status armScroll(World& w, std::size_t reader, const CastRequest& request,
                 const ScrollCast& reading, const SpellRule& rule);
// Whether the reading's aim lies within `range` of the reader.
bool scrollInReach(const World& w, std::int64_t range, std::size_t reader,
                   const ScrollCast& reading);
// Lets the reading's spell go at the scroll's power.
Status releaseScroll(World& w, std::size_t reader, std::int32_t power, CastObservation* observer,
                     const ScrollCast& reading, const SpellRule& rule);

// A copy of the readings for readers outside the simulation.
std::vector<ScrollCast> ScrollCasts(const World& w);
// One entry per spell from the first carried stack holding a usable scroll of it, in the
// games whose spell book lists scrolls.
std::vector<BookScroll> BookScrolls(const World& w, EntityID reader);

}  // namespace vellmark::sim
