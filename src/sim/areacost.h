// Area costs: the area spells that raise the cost of the cells they cover, worn down as ground
// units walk through them, and the cost window that defers game-plane cost changes to the end
// of the tick.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"

namespace vellmark::sim {

struct World;
struct Cell;

// The area spells of cost-layer slots 0 to 5.
inline constexpr std::array<std::uint16_t, 6> kCostLayerSpells = {3, 7, 8, 19, 12, 17};

// The slot set of a cell: bit j when an area effect of slot j's spell lies on it.
std::uint8_t costLayerSlots(const World& w, std::uint16_t key);
// The base cost times 4 per slot of the set, wrapping in 8 bits.
std::uint8_t raisedCost(std::uint8_t base, std::uint8_t mask);

// The position of the key's entry (or where it would go), and whether it is there.
std::pair<std::size_t, bool> areaCostAt(const World& w, std::uint16_t key);
struct StoredAreaCost {
  std::uint8_t cost = 0;
  std::uint8_t mask = 0;
};
// Whether no cell's search cost is raised now (no game planes, no stored or pending layer
// costs): the searches may then charge the base costs.
bool areaCostsDormant(const World& w);
std::optional<StoredAreaCost> areaStored(const World& w, std::uint16_t key, std::uint8_t base);
// Sets (mask not 0) or removes (mask 0) the key's entry.
void setAreaCost(World& w, std::uint16_t key, std::uint8_t mask, std::uint8_t byte);

// Whether a game-plane cell carries raised layer costs now.
bool layeredPlaneCellNow(const World& w, std::uint16_t key);

// The cost the route searches charge for a cell inside the map (`index` its plane index).
std::uint8_t searchCostAt(const World& w, std::size_t index, std::int32_t x, std::int32_t y);
// The searches' cost of a cell; 0 outside the map.
std::uint8_t RouteCost(const World& w, std::int32_t x, std::int32_t y);
// The cost a ground unit's stride pays; with `consume` one layer factor wears off.
std::uint8_t readCost(World& w, std::int32_t x, std::int32_t y, bool consume);

// Restores the raised cost of the given cells (worn-down values come back).
Status recomputeAreaCosts(World& w, std::span<const Cell> cells);
// The end-of-tick rebuild of the entry list from the effects now on the map.
Status syncAreaCosts(World& w);
// The rebuild after a world is resumed.
void ResetLoadedAreaCosts(World& w);
// After the game's planes are imported: the layered cells' costs from their cell records.
Status RewriteImportedLayerCosts(World& w);

// The tick's cost window (worlds with game planes only).
Status openCostWindow(World& w);
std::function<void()> holdLayerCosts(World& w);
Status settleCostWindow(World& w);
// Where a layered cell's recomputed cost goes: deferred while the window is held, else the plane.
void writeLayerCost(World& w, std::uint16_t key, std::uint8_t cost);

// The entries whose byte differs from the raised cost of their mask: the ones the byte form keeps.
std::vector<AreaCostEntry> decayedAreaCosts(const World& w);
// The area cost section's payload; empty when no entry is decayed.
std::vector<std::uint8_t> areaCostPayload(const World& w);
// Reads a section payload into the world's entries (left not live); refused payloads leave the
// world unchanged. The round trip of the whole form is the section reader's own check.
Status applyAreaCostPayload(World& w, std::span<const std::uint8_t> payload);
// The count and length checks of a payload, which need no world.
bool areaCostPayloadShaped(std::span<const std::uint8_t> payload);
// Section 104 of the byte form: the worn-down area cost entries.
Result<std::vector<std::uint8_t>> appendAreaCosts(const World& w, std::vector<std::uint8_t> form);
Status unmarshalAreaCosts(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
