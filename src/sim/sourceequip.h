// The game-form side of worn gear on source-backed units: which slot an item takes, and what
// putting it on or taking it off does to the unit's record and load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// The source-equipment span of the byte form. Every item place has an ordinal: sack items,
// carried stacks, the 12 worn slots of each unit, scroll casts, then the item-weight rows'
// constructors. The span lists each place whose record has a class, 81 bytes apiece behind a
// 32-bit length; its length is 0 when no place has one.
std::size_t sourceEquipmentSectionLen(const World& w);
// Reads a span into a world whose item places are in place; the world is left half-written on
// an error and the caller discards it.
Status decodeSourceEquipment(World& w, std::span<const std::uint8_t> span);
// Every place's record, then the item-weight table's own rules.
std::optional<Error> sourceEquipmentFault(const World& w);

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

// ---- Traced equipment moves ----

namespace vellmark::sim {

enum class SourceEquipmentEventKind : std::uint8_t { Take = 1, Put = 2, Spell = 3 };
enum class SourceEquipmentPlaceKind : std::uint8_t { None = 0, Pack = 1, Worn = 2, External = 3 };

// Pack position, worn slot less one, or 0 for the outside.
struct SourceEquipmentPlace {
  SourceEquipmentPlaceKind Kind = SourceEquipmentPlaceKind::None;
  std::int32_t Index = 0;
  friend bool operator==(const SourceEquipmentPlace&, const SourceEquipmentPlace&) = default;
};

struct SourceEquipmentEvent {
  SourceEquipmentEventKind Kind = SourceEquipmentEventKind::Take;
  std::uint32_t Ticket = 0;
  SourceEquipmentPlace Place;
  bool Split = false;
  bool Merged = false;
  std::uint32_t Count = 0;
  SourceItemSpell Spell;
  friend bool operator==(const SourceEquipmentEvent&, const SourceEquipmentEvent&) = default;
};

struct SourceEquipmentReceipt {
  std::vector<SourceEquipmentEvent> Events;
  std::uint64_t Reservation = 0;
};

// A caller's own identities for one actor's places, so it can replay a move on its own objects.
struct SourceEquipmentTopology {
  std::vector<std::uint64_t> Pack;
  std::array<std::uint64_t, kWornSlots> Worn{};
  std::array<std::uint32_t, kWornSlots> WornCounts{};
  std::uint64_t External = 0;
  std::uint32_t ExternalCount = 0;
};

struct SourceEquipmentTrace;

// What a caller may ask of one move: bookkeeping by its identities, a receipt, the registry
// handle an incoming item is held under, and pack positions showing the selected stack.
struct SourceEquipmentOperation {
  SourceEquipmentTopology* Topology = nullptr;
  SourceEquipmentReceipt* Receipt = nullptr;
  std::uint64_t SessionHandle = 0;
  std::vector<std::int32_t> PackAliases;
  // Copies what the move recorded into the receipt; run only after the move was committed.
  void publish(const SourceEquipmentTrace* trace, std::uint64_t reservation) const;
};

// Public moves on a source-backed unit: each runs on a working copy and commits whole or not at
// all. At most one operation may be passed.
bool EquipSourceCarried(World& w, EntityID actor, std::int64_t position,
                        std::span<const SourceEquipmentOperation> ops = {});
bool EquipSourceItem(World& w, EntityID actor, std::span<const SourceEquipmentOperation> ops,
                     const ItemInstance& item);
struct SourceRemoved {
  ItemInstance Item;
  bool ok = false;
};
SourceRemoved UnequipSource(World& w, EntityID actor, std::int64_t slot, bool to_pack,
                            std::span<const SourceEquipmentOperation> ops = {});

// The commands behind them, on the world they are given; the trace may be null.
bool sourceEquipCommandTraced(World& w, std::size_t row, std::int64_t position,
                              SourceEquipmentTrace* trace);
SourceRemoved sourceUnequipCommandTraced(World& w, std::size_t row, std::int64_t slot, bool to_pack,
                                         SourceEquipmentTrace* trace);

// The drop of a dying source-backed unit, on a working copy the caller commits on true: its
// droppable gear goes to the pack, and the pack with the death roll into the sack at the cell
// (destroyed when its loot is suppressed); the record is derived again for the empty pack.
bool sourceTerminalLoot(World& w, std::size_t index, std::int32_t x, std::int32_t y, bool found);

}  // namespace vellmark::sim
