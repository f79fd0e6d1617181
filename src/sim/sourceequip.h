// The game-form side of worn gear on source-backed units: which slot an item takes, and what
// putting it on or taking it off does to the unit's record and load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "errs/errs.h"
#include "sim/items.h"

namespace vellmark::sim {

struct World;
struct SpellRule;

inline constexpr std::size_t kSourceEquipmentBytes = 77;

// The record's own rules; the first broken. Defence and the unsupported-effects flag are free.
std::optional<Error> Validate(const SourceEquipment& s);
// The fixed 77-byte layout; the span holds at least that many bytes.
void putSourceEquipment(std::span<std::uint8_t> dst, const SourceEquipment& s);
SourceEquipment getSourceEquipment(std::span<const std::uint8_t> src);

// The worn slot (1..12) an item takes on an actor with this record, and whether it may.
struct SourceSlotChoice {
  std::uint8_t Slot = 0;
  bool Allowed = false;
  friend bool operator==(const SourceSlotChoice&, const SourceSlotChoice&) = default;
};
SourceSlotChoice sourceEquipmentSlot(const ItemInstance& item, const SourceActor& record);
// Everything but a defined one-handed weapon of a melee or missile type takes both hands.
bool sourceNeedsBothHands(const ItemInstance& item);

// A weapon put on (d = +1) or taken off (d = -1): the record's attack and modifier blocks, then
// the record stored and derived again; false when the derivation refuses.
bool sourceWeaponFields(World& w, std::size_t row, std::int32_t d, const ItemInstance& item);
// The unit values a worn weapon sets, after its fields; on removal they return to the bare hand.
void sourceWeaponWorn(World& w, std::size_t row, const ItemInstance& item);
void sourceWeaponRemoved(World& w, std::size_t row, const ItemInstance& item);
// An armour's or shield's defence block added to (d = +1) or taken from (d = -1) both the
// record's defence and its modifier's; stored, not derived.
void sourceEquipmentDefence(World& w, std::size_t row, std::int32_t d, const ItemInstance& item);
// The worn weight changed by `delta` (0 after a move): the load is worked out again and the
// record derived when the load band changes; false without a capacity or on a refused
// derivation.
bool sourceEquipmentLoad(World& w, std::size_t row, std::int32_t delta);

// One item split off a stack: a copy without registry identity whose spell is read afresh from
// the spell table.
ItemInstance CloneSplitItemValue(std::span<const SpellRule> spells, const ItemInstance& item);

}  // namespace vellmark::sim
