// Items of the simulation: worn slots, carried stacks, sacks on the ground, load records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"

#include "sim/ids.h"
#include "sim/source.h"

namespace vellmark::sim {

struct Entity;
struct World;

// Kind 41 is a weapon spell (spell in the low 16 bits of the operand, level in the high 16).
struct ItemEffect {
  std::uint8_t Kind = 0;
  std::uint8_t Mode = 0;
  std::uint32_t Operand = 0;
  friend bool operator==(const ItemEffect&, const ItemEffect&) = default;
};

struct SourceItemSpell {
  bool Present = false;
  std::uint16_t ID = 0;
  std::uint8_t Range = 0;
  std::uint8_t Defensive = 0;
  std::uint16_t ManaCost = 0;
  friend bool operator==(const SourceItemSpell&, const SourceItemSpell&) = default;
};

// The game-form equipment record of an item; Class 0 means the item carries none.
struct SourceEquipment {
  std::uint8_t Class = 0;
  SourceItemSpell Spell;
  friend bool operator==(const SourceEquipment&, const SourceEquipment&) = default;
};

struct NativeItemRecord {
  std::uint8_t Class = 0;
  friend bool operator==(const NativeItemRecord&, const NativeItemRecord&) = default;
};

struct ItemInstance {
  // The object identity of a game-form item, 0 for none.
  std::uint32_t ObjectID = 0;
  std::uint16_t Code = 0;
  std::uint8_t Kind = 0;
  std::int32_t Price = 0;
  std::vector<ItemEffect> Effects;
  bool HasWeight = false;
  std::int16_t Weight = 0;
  SourceEquipment Equipment;
  std::optional<NativeItemRecord> Native;
  friend bool operator==(const ItemInstance&, const ItemInstance&) = default;
};

struct ItemStack {
  ItemInstance Item;
  std::uint32_t Count = 0;
  friend bool operator==(const ItemStack&, const ItemStack&) = default;
};

// A sack on the ground: its cell, its gold and its items, as codes and as instances.
struct Sack {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint32_t Gold = 0;
  std::vector<std::uint16_t> Items;
  std::vector<ItemInstance> ItemInstances;
  // The registry object of the sack, 0 for none; while it has none the sack carries its own
  // runtime identity.
  std::uint32_t ObjectID = 0;
  std::uint32_t runtimeID = 0;
  friend bool operator==(const Sack&, const Sack&) = default;
};

using WornSlots = std::array<ItemInstance, kWornSlots>;

// A unit's load record with its game-form source actor.
struct ActorLoad {
  bool Present = false;
  std::int16_t OwnWeight = 0;
  bool ContainerPresent = false;
  std::uint32_t InsertIndex = 0;
  std::int32_t Accumulator = 0;
  SourceActor Source;
  friend bool operator==(const ActorLoad&, const ActorLoad&) = default;
};

// A unit's load as of one moment, restored onto it after construction.
struct ActorLoadSnapshot {
  ActorLoad Load;
  friend bool operator==(const ActorLoadSnapshot&, const ActorLoadSnapshot&) = default;
};

// What a unit holds when a world is built: its stacks, items and worn slots.
struct Stock {
  EntityID ID = 0;
  std::vector<ItemStack> Stacks;
  std::optional<ActorLoadSnapshot> LoadState;
  std::vector<ItemInstance> Items;
  WornSlots Worn{};
  friend bool operator==(const Stock&, const Stock&) = default;
};

// The weight of one item kind; Constructor rebuilds an item of that kind from its code.
struct ItemWeight {
  std::uint16_t Code = 0;
  std::int32_t Weight = 0;
  std::function<ItemInstance(std::uint16_t)> Constructor;
};

struct SecondaryDamage {
  std::uint8_t Base = 0;
  std::uint8_t Spread = 0;
  std::uint8_t Selector = 0;
  friend bool operator==(const SecondaryDamage&, const SecondaryDamage&) = default;
};

// The item a unit may leave when it dies: the chance in 101, the range and the kind mask the
// candidate function reads.
struct DeathItemRoll {
  std::int32_t Chance = 0;
  std::int32_t Min = 0;
  std::int32_t Max = 0;
  std::uint32_t Mask = 0;
  friend bool operator==(const DeathItemRoll&, const DeathItemRoll&) = default;
};

struct MergeOperands {
  friend bool operator==(const MergeOperands&, const MergeOperands&) = default;
};

// The candidate items of a death roll: given the unit's roll and a raw draw (0..32767 from the
// world generator, advancing it), the items one of which the unit may leave.
using DeathItemDraw = std::function<std::vector<ItemInstance>(
    const DeathItemRoll&, const std::function<std::int32_t()>& raw)>;

// What the mission start installs for the death roll; a world without a draw never drops items.
struct DeathItems {
  DeathItemDraw draw;
};

// The token of a game-form object: where the game names it.
struct SavedObjectToken {
  std::uint32_t RuntimeID = 0;
  friend bool operator==(const SavedObjectToken&, const SavedObjectToken&) = default;
};

// A sack object of the registry.
struct SavedSackObject {
  std::uint32_t ID = 0;
  bool Retired = false;
  SavedObjectToken Token;
  friend bool operator==(const SavedSackObject&, const SavedSackObject&) = default;
};

// The registry of game-form objects a world loaded from a save keeps.
struct SavedObjects {
  std::vector<SavedSackObject> Sacks;
  friend bool operator==(const SavedObjects&, const SavedObjects&) = default;
};

// A sack's cell must lie inside the map.
std::optional<Error> sackFault(std::int32_t width, std::int32_t height, const Sack& sack);
// The sack list a world keeps, or the first refusal.
Result<std::vector<Sack>> normaliseSacks(std::int32_t width, std::int32_t height,
                                         std::vector<Sack> sacks);

struct Holdings {
  std::vector<std::vector<ItemStack>> carried;
  std::vector<WornSlots> equipment;
};
// The carried stacks and worn slots of each unit (aligned with the units) from the stock.
Result<Holdings> normaliseHoldings(std::span<const Entity> units, std::span<const Stock> stock);
// A unit's weapon-spell source against its slot-0 item.
std::optional<Error> validateWeaponSource(const Entity& unit, const ItemInstance& slot0);
// Checks every unit's weapon spell against its worn weapon.
Status normaliseWeaponSources(std::span<Entity> units, std::span<const WornSlots> worn);
std::optional<Error> secondaryDamageFault(std::uint8_t base, std::uint8_t spread,
                                          std::uint8_t selector);
// Load = carried weight for a unit without a load record; its retained movement is cleared.
void recomputeLoad(World& w, std::size_t index);
// The weight of an item kind from the world's item-weight table; 0 when not listed.
std::int32_t itemWeightOf(const World& w, std::uint16_t code);
Status RestoreActorLoad(World& w, EntityID id, const ActorLoadSnapshot& snapshot);

}  // namespace vellmark::sim
