// Units entering the simulation: a unit record from its kind's stat block, the bound on the
// item and effect values a world may hold, and a unit's experience value.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "data/values.h"
#include "sim/actordefinition.h"
#include "sim/byteform.h"
#include "sim/world.h"

namespace vellmark::sim {

// Where and for whom a new unit enters.
struct ActorPlacement {
  EntityID ID = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint8_t Facing = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  std::uint16_t MapUnitID = 0;
  bool ClientClassFixed = false;
  bool SuppressRewards = false;
  std::uint32_t Purse = 0;
};

// The options of one creation during a mission; absent means all clear.
struct ActorCreationProfile {
  // The unit keeps the state it is given: no reset, no start facing, no placing (the chosen cell
  // only becomes its post), no group; it is appended to the traversal order as it is.
  bool inherited = false;
  // Skip the final byte-form check.
  bool transient = false;
  bool suppressRewards = false;
  // The unit's new group gets the guard group words.
  bool guards = false;
  // The caller takes the lowest dead identity first (poolCreation); creation does not read it.
  bool pooled = false;
  EntityID reuse = 0;
  // Use `reuse` even when it is 0.
  bool keepsID = false;
  bool ungrouped = false;
  friend bool operator==(const ActorCreationProfile&, const ActorCreationProfile&) = default;
};

// A unit at the definition's health, decay stage 0, with no order, target or route; every
// field that neither input names is zero.
Entity NewActor(const ActorDefinition& definition, const ActorPlacement& placement);

// Chooses the cell of a new unit (at `row` of the world handed in), or none.
using CellChooser = std::function<std::optional<Cell>(const World&, std::size_t row)>;
// The open cell of the map nearest (x, y), the first of equally near ones in row-major order.
CellChooser nearestFreeCell(std::int32_t x, std::int32_t y);

// The lowest identity no unit, retained dead record or terminal actor has used: the identity a
// new unit takes unless it reuses one.
std::uint64_t creationFloor(const World& w);

// Adds one unit to a running world with its carried stacks and worn items, keeping every
// invariant of the world; returns its identity. On any error the world is as it was, except that
// with `keep_draws` the generator keeps the draws the attempt took.
Result<EntityID> createActor(World& w, std::span<const ItemStack> stacks, std::int32_t anchor_x,
                             std::int32_t anchor_y, const CellChooser& choose, bool keep_draws,
                             Entity unit, const WornSlots& worn,
                             std::optional<ActorCreationProfile> profile = std::nullopt);

// The game-form group a unit created for `slot` at an anchor cell joins: the container (player)
// identity and the owner reference.
struct SummonOwner {
  std::uint32_t container = 0;
  SavedGroupReference reference;
  friend bool operator==(const SummonOwner&, const SummonOwner&) = default;
};
SummonOwner cheatSummonOwner(const World& w, std::uint32_t slot, std::int32_t x, std::int32_t y);

// The most item and effect values a world may hold.
inline constexpr std::uint64_t kHoldingBound = 0x100000;

// Whether the world's item and effect values, with the extra stacks, the extra worn items when
// given and the sacks' items when asked, stay within kHoldingBound. Counts the units alive.
bool cheatHoldingCapacity(const World& w, std::span<const ItemStack> extra,
                          const WornSlots* extra_worn, bool count_sacks);

// Brings back the fallen hero at `row`, alive, on the open cell nearest (x, y), keeping its
// identity and items and losing a tenth of each skill's experience. Does nothing unless the unit
// is not alive, its corpse has decayed and it has no game-form actor record; a hero that cannot
// be created anew stays as it fell. Fails only when a service it needs is not built yet.
Status returnHero(World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Fills the health and mana of a living unit; false for an unknown or fallen one.
bool FillReturnedPools(World& w, EntityID id);

// The living units of the player's human kinds (type identities 33 to 63), ascending.
std::vector<EntityID> BoundarySurvivors(const World& w, std::uint32_t slot);
// Takes in the player's knocked-down humans and leaves every survivor alive at full health and
// mana, with no order, target, route, cast, attached effect or structure use; all or nothing.
Status NormalizeMissionSurvivors(World& w, std::uint32_t slot);

// The actor-kind section of the byte form: each unit's kind word and main skill, written when
// one of them is not 0.
Result<Bytes> appendActorKinds(const World& w, Bytes form);
Status unmarshalActorKinds(World& w, ByteSpan form, bool proven);

// A creature's fixed value, or what a human has learned (skills 1 to 5) in hundreds.
std::int32_t ExperienceValue(const Entity& e);

}  // namespace vellmark::sim
