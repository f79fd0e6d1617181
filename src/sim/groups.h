// Group AI records and the game-form group table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"

#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct World;

// One group of one owner: its base, its order (0 to 5 or 17) and the cell it was commanded to.
struct GroupAI {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint8_t base = 0;
  std::uint8_t order = 0;
  std::int32_t commandedX = 0;
  std::int32_t commandedY = 0;
  std::uint8_t roamCounter = 0;
  friend bool operator==(const GroupAI&, const GroupAI&) = default;
};

struct SavedGroupMember {
  EntityID Entity = 0;
  bool Bound = false;
  friend bool operator==(const SavedGroupMember&, const SavedGroupMember&) = default;
};

// The game-form reference of a group's owner; class 1 names a player slot in `Owner`.
struct SavedGroupReference {
  std::uint32_t Key = 0;
  std::uint16_t Archive = 0;
  std::uint8_t Class = 0;
  std::uint32_t Owner = 0;
  friend bool operator==(const SavedGroupReference&, const SavedGroupReference&) = default;
};

struct SavedGroup {
  std::uint32_t ContainerID = 0;  // the player that holds the group
  SavedGroupReference Owner;
  std::array<std::uint8_t, 76> AI{};
  std::vector<SavedGroupMember> Members;
  friend bool operator==(const SavedGroup&, const SavedGroup&) = default;
};

struct SavedGroupPlayer {
  std::uint32_t ID = 0;
  std::uint32_t Slot = 0;
  friend bool operator==(const SavedGroupPlayer&, const SavedGroupPlayer&) = default;
};

// The last strike of a unit as the game's order record keeps it.
struct SavedStrike {
  EntityID Attacker = 0;
  std::uint32_t Clock = 0;
  std::uint16_t Away = 0;
  std::uint16_t Stamp = 0;
  bool Held = false;
  bool Stamped = false;
  friend bool operator==(const SavedStrike&, const SavedStrike&) = default;
};

// One unit's game-form order record: the game's 144 raw order bytes, carried whole, and what the
// engine binds beside them. Cells in the raw bytes and the patrol ring are packed y << 8 | x.
struct SavedActorOrder {
  EntityID Entity = 0;
  std::uint32_t State = 0;
  bool Authored = false;
  std::uint8_t RepairStage = 0;
  EntityID EscortTarget = 0;
  bool EscortBound = false;
  std::array<std::uint8_t, 144> Raw{};
  std::vector<std::uint16_t> Patrol;
  SavedStrike Strike;
  bool stoodDown = false;
  friend bool operator==(const SavedActorOrder&, const SavedActorOrder&) = default;
};

// The game-form group table of a world loaded from, or written to, the game's save.
struct SavedGroupState {
  std::vector<SavedGroup> Groups;
  // At most one order a unit.
  std::vector<SavedActorOrder> Orders;
  std::vector<SavedGroupPlayer> Players;
  bool PlayersPresent = false;
  // Built by the world rather than loaded from a save, and with the native setting it was built
  // under.
  bool fresh = false;
  bool native = false;
  friend bool operator==(const SavedGroupState&, const SavedGroupState&) = default;
};

struct Outposts {
  friend bool operator==(const Outposts&, const Outposts&) = default;
};

// The unit's order record in the world's game-form group table, or none.
SavedActorOrder* savedOrder(World& w, EntityID id);
const SavedActorOrder* savedOrder(const World& w, EntityID id);

// The group AI records of the alive units' (command group or group, owner) pairs.
Result<std::vector<GroupAI>> freezeGroups(std::span<const Entity> units);
// A new game-form group table built from the world's units and current players, marked fresh.
Result<SavedGroupState> constructedGroups(const World& w, bool native);
// Whether the world's table is fresh, not native and what constructedGroups would build now.
bool groupsAsConstructed(const World& w);

// Gives a unit created during a mission a game-form command group of its own at (x, y) under the
// owner (with the guard group words when asked) and brings its game-form order in line.
Status groupCreatedActor(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                         std::uint32_t owner_id, const SavedGroupReference& owner, bool guards);

// Builds the world's carriers: clock row, game-form effects, groups and movers.
Status constructCarriers(World& w, bool flag);

}  // namespace vellmark::sim
