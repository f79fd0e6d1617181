// Group AI records and the game-form group table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "errs/errs.h"

#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct World;
struct OriginalDeadRecord;
struct PassiveBody;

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

// A member the save names; unbound members are not materialised and keep entity 0.
struct SavedGroupMember {
  EntityID Entity = 0;
  bool Bound = false;
  std::uint16_t Archive = 0;
  friend bool operator==(const SavedGroupMember&, const SavedGroupMember&) = default;
};

// The game-form reference of a record; class 0 none, 1 with an owner, 2 without.
struct SavedGroupReference {
  std::uint32_t Key = 0;
  std::uint16_t Archive = 0;
  std::uint8_t Class = 0;
  std::uint32_t Owner = 0;
  friend bool operator==(const SavedGroupReference&, const SavedGroupReference&) = default;
};

// Positions in a group's AI block that the engine reads or writes.
namespace ai {
inline constexpr std::size_t kHome = 0;
inline constexpr std::size_t kGoalX = 10;
inline constexpr std::size_t kGoalY = 11;
inline constexpr std::size_t kRoam = 21;
inline constexpr std::size_t kOrder = 32;
inline constexpr std::size_t kCentroid = 36;
inline constexpr std::size_t kCentreX = 40;
inline constexpr std::size_t kCentreY = 41;
inline constexpr std::size_t kSpread = 42;
inline constexpr std::size_t kScan = 43;
inline constexpr std::size_t kSightReach = 44;
inline constexpr std::size_t kRadius = 45;
inline constexpr std::size_t kLatch = 48;
inline constexpr std::size_t kLatchAge = 52;
inline constexpr std::size_t kNotice = 56;
inline constexpr std::size_t kSpeed = 68;
inline constexpr std::size_t kActive = 69;
inline constexpr std::size_t kAlwaysActive = 72;
}  // namespace ai

// Positions in an actor order's raw block that the engine reads or writes.
namespace raw {
inline constexpr std::size_t kPost = 0;
inline constexpr std::size_t kCursor = 2;
inline constexpr std::size_t kReanchor = 4;
inline constexpr std::size_t kPhase = 8;
inline constexpr std::size_t kProgress = 9;
inline constexpr std::size_t kDestination = 10;
inline constexpr std::size_t kEngageKey = 12;
inline constexpr std::size_t kEscortKey = 16;
inline constexpr std::size_t kReach = 20;
inline constexpr std::size_t kClaim = 80;
inline constexpr std::size_t kNoticeCell = 88;
inline constexpr std::size_t kNoticeScans = 90;
inline constexpr std::size_t kEscortRange = 112;
inline constexpr std::size_t kConstructed = 113;
inline constexpr std::size_t kSpellWindow = 120;
}  // namespace raw

struct SavedGroup {
  std::uint32_t ID = 0;
  std::uint32_t ContainerID = 0;  // the player that holds the group
  std::uint32_t OwnerID = 0;      // the player whose formation it follows, 0 for none
  std::uint32_t Selector = 0;
  bool Authored = false;
  SavedGroupReference Reference;
  SavedGroupReference Owner;
  std::array<std::uint8_t, 76> AI{};
  std::vector<std::uint16_t> Words;
  std::vector<std::uint16_t> Path;
  std::vector<SavedGroupMember> Members;
  friend bool operator==(const SavedGroup&, const SavedGroup&) = default;
};

// A unit's last strike; its command stamp is Stamp when Stamped, else 65500.
struct SavedStrike {
  EntityID Attacker = 0;
  std::uint32_t Clock = 0;
  std::uint16_t Away = 0;
  std::uint16_t Stamp = 0;
  bool Held = false;
  bool Stamped = false;
  friend bool operator==(const SavedStrike&, const SavedStrike&) = default;
};

// One unit's order record in the game's own form.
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

// The order records of a group table, kept in the byte form's order, with an index by unit
// beside them. Every member that can add, drop, move or rewrite a record marks the index stale
// and the next lookup rebuilds it; reading never does. A record's unit is never changed through
// a pointer `savedOrder` handed out: a lookup checks the record it finds, so the old unit is
// never answered for, but the new one would be missed. Builds with assertions check every
// answer against a plain search.
class SavedOrderList {
 public:
  using value_type = SavedActorOrder;
  using iterator = SavedActorOrder*;
  using const_iterator = const SavedActorOrder*;

  SavedOrderList() = default;
  SavedOrderList(std::initializer_list<SavedActorOrder> items) : items_(items) {}
  explicit SavedOrderList(std::vector<SavedActorOrder> items) : items_(std::move(items)) {}
  SavedOrderList(const SavedOrderList&) = default;
  SavedOrderList& operator=(const SavedOrderList&) = default;
  // A moved-from list is left empty, its index with it.
  SavedOrderList(SavedOrderList&& o) noexcept
      : items_(std::move(o.items_)), index_(std::move(o.index_)), stale_(o.stale_) {
    o.forget();
  }
  SavedOrderList& operator=(SavedOrderList&& o) noexcept {
    items_ = std::move(o.items_);
    index_ = std::move(o.index_);
    stale_ = o.stale_;
    o.forget();
    return *this;
  }
  SavedOrderList& operator=(std::initializer_list<SavedActorOrder> items) {
    touch().assign(items);
    return *this;
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const SavedActorOrder* data() const { return items_.data(); }
  const SavedActorOrder* begin() const { return items_.data(); }
  const SavedActorOrder* end() const { return items_.data() + items_.size(); }
  const SavedActorOrder& operator[](std::size_t i) const { return items_[i]; }
  const SavedActorOrder& front() const { return items_.front(); }
  const SavedActorOrder& back() const { return items_.back(); }
  const std::vector<SavedActorOrder>& items() const { return items_; }

  SavedActorOrder* data() { return touch().data(); }
  SavedActorOrder* begin() { return touch().data(); }
  SavedActorOrder* end() { return items_.data() + items_.size(); }
  SavedActorOrder& operator[](std::size_t i) { return touch()[i]; }
  SavedActorOrder& front() { return touch().front(); }
  SavedActorOrder& back() { return touch().back(); }
  void push_back(SavedActorOrder o) { touch().push_back(std::move(o)); }
  template <class It>
  void assign(It first, It last) {
    touch().assign(first, last);
  }
  void clear() { touch().clear(); }
  void reserve(std::size_t n) { items_.reserve(n); }
  template <class Pred>
  friend std::size_t erase_if(SavedOrderList& list, Pred pred) {
    return std::erase_if(list.touch(), pred);
  }

  // The position of the first record of the unit, or none.
  std::optional<std::size_t> find(EntityID id) const;

  friend bool operator==(const SavedOrderList& a, const SavedOrderList& b) {
    return a.items_ == b.items_;
  }

 private:
  std::vector<SavedActorOrder>& touch() {
    stale_ = true;
    return items_;
  }
  void reindex() const;
  void forget() {
    items_.clear();
    index_.clear();
    stale_ = true;
  }

  std::vector<SavedActorOrder> items_;
  // (unit, position) pairs ascending; positions hold for a copy of the list as well.
  mutable std::vector<std::pair<EntityID, std::uint32_t>> index_;
  mutable bool stale_ = true;
};

struct SavedGroupPlayer {
  std::uint32_t ID = 0;
  std::uint32_t Slot = 0;
  friend bool operator==(const SavedGroupPlayer&, const SavedGroupPlayer&) = default;
};

struct SavedPlayerFormation {
  std::uint32_t PlayerID = 0;
  std::int16_t CommandID = 0;
  std::uint32_t TriggerID = 0;
  std::uint8_t Mode = 0;
  friend bool operator==(const SavedPlayerFormation&, const SavedPlayerFormation&) = default;
};

// The game-form group table of a world loaded from, or written to, the game's save.
struct SavedGroupState {
  std::vector<SavedGroup> Groups;
  // At most one order a unit.
  SavedOrderList Orders;
  std::vector<SavedGroupPlayer> Players;
  bool PlayersPresent = false;
  std::vector<SavedPlayerFormation> Formations;
  bool FormationsPresent = false;
  std::uint32_t HighWater = 0;
  // Built by the world rather than loaded from a save, and with the native setting it was built
  // under.
  bool fresh = false;
  bool native = false;
  friend bool operator==(const SavedGroupState&, const SavedGroupState&) = default;
};

// One row of a map's outpost table: the reload of the group's outpost, and bit 1 of Flags keeps
// the spread radius.
struct OutpostEntry {
  std::uint32_t Group = 0;
  std::int32_t Percent = 0;
  std::uint32_t Flags = 0;
  friend bool operator==(const OutpostEntry&, const OutpostEntry&) = default;
};

// The settings a mission declares its outposts with.
struct OutpostMap {
  bool Runs = false;
  bool Spread = false;
  std::vector<OutpostEntry> Entries;
  bool IgnoresGate = false;
  bool AnyOwner = false;
  bool ProfileReturn = false;
  bool KeepsID = false;
  friend bool operator==(const OutpostMap&, const OutpostMap&) = default;
};

// A computer group the mission refills from stored bodies once all its members are gone and the
// countdown (in outpost passes) has run out.
struct Outpost {
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // Members come back within this many cells of the centre; 0: each near its own stored cell.
  std::uint8_t Radius = 0;
  std::int32_t Reload = 0;
  std::int32_t Countdown = 0;
  bool Counting = false;
  std::vector<PassiveBody> Members;
  bool KeepsID = false;
  friend bool operator==(const Outpost&, const Outpost&) = default;
};

// The unit's order record in the world's game-form group table, or none.
SavedActorOrder* savedOrder(World& w, EntityID id);
const SavedActorOrder* savedOrder(const World& w, EntityID id);

// Cells in game-form blocks: Y * 256 + X.
inline std::uint16_t packCell(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(((static_cast<std::uint32_t>(y) & 0xFF) << 8) |
                                    (static_cast<std::uint32_t>(x) & 0xFF));
}

// Little-endian words of an order's raw block.
inline std::uint32_t rawWord(const SavedActorOrder& o, std::size_t off) {
  return std::uint32_t{o.Raw[off]} | std::uint32_t{o.Raw[off + 1]} << 8 |
         std::uint32_t{o.Raw[off + 2]} << 16 | std::uint32_t{o.Raw[off + 3]} << 24;
}
inline void setRawWord(SavedActorOrder& o, std::size_t off, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) o.Raw[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// --- The game-form group table.

struct SavedGroupsView {
  std::vector<SavedGroup> Groups;
  std::vector<SavedActorOrder> Orders;
  bool present = false;
};
SavedGroupsView SavedGroups(const World& w);
// Replaces the table by one built from a save's groups and orders; the old table stays on error.
Status ImportOriginalGroups(World& w, std::span<const SavedGroup> groups,
                            std::span<const SavedActorOrder> orders);
// Installs the groups and orders as an update of the current table; the world stays on error.
Status ImportSavedGroups(World& w, std::span<const SavedGroup> groups,
                         std::span<const SavedActorOrder> orders);
std::optional<Error> savedGroupsFault(const std::optional<SavedGroupState>& table,
                                      std::span<const Entity> units,
                                      std::span<const OriginalDeadRecord> dead);
std::optional<Error> savedGroupPlayersFault(const SavedGroupState& table);
std::optional<Error> savedFormationsFault(const SavedGroupState& table);
bool savedEscortBindingValid(std::span<const Entity> units,
                             std::span<const OriginalDeadRecord> dead, const SavedActorOrder& o);
// The index of the first group holding the unit as a bound member, or none.
std::optional<std::size_t> savedGroupOf(const World& w, EntityID id);
std::optional<std::size_t> savedGroupIndex(const World& w, std::uint32_t group_id);
// Lets the unit go from the terminal registry and from every group that holds it.
Status detachSavedMember(World& w, EntityID id);
// Forgets a unit that leaves the world: its order record goes, strikes lose it as attacker and
// escorts bound to it become unbound.
void forgetSavedActor(World& w, EntityID id);
// Calls the step with the row of each member in turn, looking the group up anew after each.
Status walkSavedMembers(World& w, std::uint32_t group_id,
                        const std::function<Status(std::size_t)>& step);
struct SavedLiving {
  std::vector<std::size_t> rows;
  bool materialised = false;
};
SavedLiving savedLiving(const World& w, const SavedGroup& g);

// --- Groups constructed from the map.

// The group a unit acts in: its command group, or its own group when it has none.
std::uint32_t effectiveGroup(const Entity& e);

// The (owner, group) keys of the owned units, ascending.
std::vector<GroupAI> groupKeys(std::span<const Entity> units);
// The group AI records of the alive units' (command group or group, owner) pairs.
Result<std::vector<GroupAI>> freezeGroups(std::span<const Entity> units);
struct FrozenGroup {
  std::uint8_t order = 0;
  std::uint8_t base = 0;
  bool found = false;
};
FrozenGroup FrozenGroupAI(const World& w, std::uint32_t owner, std::uint32_t group);
// A new game-form group table built from the world's units and current players, marked fresh.
Result<SavedGroupState> constructedGroups(const World& w, bool native);
// Builds into `g` the group construction makes of the owner's group number over the member rows
// (with the world's script-naming test), and answers the members' actor orders.
Result<std::vector<SavedActorOrder>> constructedGroup(const World& w, std::uint32_t owner,
                                                      std::uint32_t group,
                                                      std::span<const std::size_t> rows,
                                                      bool native, SavedGroup& g);
// The order record construction gives a unit, for the order state.
Result<SavedActorOrder> constructedOrder(const World& w, std::uint32_t state, std::size_t row);
// Whether a game-form group under the decoded order code builds orders for members without one.
bool buildsMissingOrders(const World& w, std::uint8_t code);
// The unit's order record: its own, or one built for it (none for a unit of no player).
Result<SavedActorOrder*> constructMissingOrder(World& w, std::size_t row);
// Whether the world's table is fresh and what constructedGroups would build now under its own
// native setting.
bool groupsStillConstructed(const World& w);
// Whether the world's table is fresh, not native and what constructedGroups would build now.
bool groupsAsConstructed(const World& w);
bool GroupsConstructed(const World& w);
bool GroupsNative(const World& w);

// Gives a unit created during a mission a game-form command group of its own at (x, y) under the
// owner (with the guard group words when asked) and brings its game-form order in line.
Status groupCreatedActor(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                         std::uint32_t owner_id, const SavedGroupReference& owner, bool guards);

// Builds the world's carriers: clock row, game-form effects, groups and movers.
Status constructCarriers(World& w, bool flag);

}  // namespace vellmark::sim
