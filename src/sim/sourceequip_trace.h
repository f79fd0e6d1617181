// The record one traced equipment move keeps while it runs: the events for the receipt and, when
// the caller described its identities, which occurrence of them sits at each place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "sim/sourceequip.h"

namespace vellmark::sim {

inline constexpr std::uint32_t kSourceCountCeiling = 0x100000;

// Occurrences number the caller's distinct identities by first appearance (pack order, slots
// 1..12, the incoming item) and later each piece split off a stack; 0 is nothing.
struct SourceEquipmentTopologyTrace {
  std::size_t actor = 0;
  std::vector<std::uint32_t> pack;
  std::array<std::uint32_t, kWornSlots> worn{};
  std::uint32_t external = 0;
  std::uint32_t next = 0;
  std::map<std::uint32_t, std::uint32_t> tickets;
  std::map<std::uint32_t, SourceItemSpell> spells;
  std::map<std::uint32_t, std::uint32_t> counts;

  void take(std::uint32_t ticket, SourceEquipmentPlaceKind kind, std::int32_t index, bool split);
  void put(std::uint32_t ticket, SourceEquipmentPlaceKind kind, std::int32_t index, bool merged);
  // The count behind a ticket's occurrence; 0 when it has none.
  std::uint32_t countOf(std::uint32_t ticket) const;
  std::uint32_t occurrenceOf(std::uint32_t ticket) const;
};

struct SourceEquipmentTrace {
  std::vector<SourceEquipmentEvent> events;
  std::uint32_t next = 0;
  std::vector<std::int32_t> aliases;
  std::unique_ptr<SourceEquipmentTopologyTrace> topology;

  // Issues the next ticket for an item leaving a place.
  std::uint32_t take(SourceEquipmentPlaceKind kind, std::int32_t index, bool split);
  void put(std::uint32_t ticket, SourceEquipmentPlaceKind kind, std::int32_t index,
           bool merged = false);
  // Before a pack equip takes from position n: the positions showing the same object agree.
  bool validAliases(std::span<const ItemStack> pack, std::int64_t n);
};

// The null trace records nothing and issues ticket 0.
std::uint32_t traceTake(SourceEquipmentTrace* t, SourceEquipmentPlaceKind kind, std::int32_t index,
                        bool split);
void tracePut(SourceEquipmentTrace* t, std::uint32_t ticket, SourceEquipmentPlaceKind kind,
              std::int32_t index, bool merged = false);

struct OpenedSourceOperation {
  std::unique_ptr<SourceEquipmentTrace> trace;
  SourceEquipmentOperation op;
  bool ok = false;
};
// Checks the caller's operations and opens the trace they ask for.
OpenedSourceOperation sourceEquipmentOperation(const World& w, EntityID actor,
                                               const ItemInstance* incoming,
                                               std::span<const SourceEquipmentOperation> ops);

// An item's spell was replaced: the event, and with a topology every place holding the same
// occurrence takes the spell, worn ones through the unit's item state.
bool sourceTraceSpell(World& w, SourceEquipmentTrace* trace, std::uint32_t ticket,
                      const SourceItemSpell& spell);
// Puts the ticket's occurrence into the pack, joining a stack the game's own rule allows.
bool sourceTopologyPutCarried(World& w, std::size_t row, SourceEquipmentTrace& trace,
                              std::uint32_t ticket, const ItemInstance& item);

}  // namespace vellmark::sim
