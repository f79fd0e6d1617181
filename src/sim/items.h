// Items of the simulation: worn slots, carried stacks, sacks on the ground, load records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/itemstack.h"
#include "sim/savedobjects.h"
#include "sim/source.h"
#include "sim/unitstate.h"

namespace vellmark::sim {

struct Entity;
struct World;

// A sack on the ground: its cell, its gold and its items, as codes and as instances.
struct Sack {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint32_t Gold = 0;
  std::vector<std::uint16_t> Items;
  std::vector<ItemInstance> ItemInstances;
  // The registry object of the sack, 0 for none; while it has none the sack carries its own
  // runtime identity.
  SavedObjectID ObjectID = 0;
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

// A unit's load as of one moment, as other topics read it and restore it onto the unit.
struct ActorLoadSnapshot {
  ActorLoad Inventory;
  std::int32_t Load = 0;
  std::int32_t Capacity = 0;
  std::int32_t Speed = 0;
  HumanMovement Movement;
  std::int32_t SpeedModifier = 0;
  std::uint8_t HealthHundredths = 0;
  std::uint8_t ManaHundredths = 0;
  friend bool operator==(const ActorLoadSnapshot&, const ActorLoadSnapshot&) = default;
};

// One unit's holdings as an exchange record. The pack is given by codes (`Items`), by items
// (`ItemInstances`, which must agree with any codes) or as stacks in pack order
// (`OrderedStacks`, taken unfolded, null slots included); the worn slots by codes or by items.
struct Stock {
  EntityID ID = 0;
  std::optional<std::vector<ItemStack>> OrderedStacks;
  std::optional<ActorLoadSnapshot> LoadState;
  std::vector<std::uint16_t> Items;
  std::vector<ItemInstance> ItemInstances;
  std::array<std::uint16_t, kWornSlots> Equipped{};
  WornSlots EquippedItems{};
  friend bool operator==(const Stock&, const Stock&) = default;
};

// The weight of one unit of an item code and the game-form equipment record an item of that
// code is built with (Class 0: none).
struct ItemWeight {
  std::uint16_t Code = 0;
  std::int32_t Weight = 0;
  SourceEquipment Constructor;
  friend bool operator==(const ItemWeight&, const ItemWeight&) = default;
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

// The rows the effective join falls back on, sorted by code.
struct MergeOperands {
  std::vector<ItemWeight> Rows;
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
// Whether ordered stacks hold exactly the items, unit by unit.
std::optional<Error> orderedStockFault(std::span<const ItemStack> ordered,
                                       std::span<const ItemInstance> items);
// The code of every carried unit in pack order, and whether the world holds the unit.
std::pair<std::vector<std::uint16_t>, bool> Carried(const World& w, EntityID id);
// The pack one item per unit, and whether the world holds the unit.
std::pair<std::vector<ItemInstance>, bool> CarriedItems(const World& w, EntityID id);
// A record for every unit that carries, wears or keeps a load record, in unit order.
std::vector<Stock> Stocks(const World& w);
// Replaces one unit's pack, worn slots and load from a record; false leaves the world as it was.
bool ReplaceStock(World& w, const Stock& stock);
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

// ---- Item values ----

// The effect kinds the item rules read.
inline constexpr std::uint8_t kEffectHealth = 6;
inline constexpr std::uint8_t kEffectHealthBonus = 7;
inline constexpr std::uint8_t kEffectMana = 9;
inline constexpr std::uint8_t kEffectManaBonus = 10;
inline constexpr std::uint8_t kEffectWeaponSpell = 41;
inline constexpr std::uint8_t kEffectLearnedSpell = 42;
inline constexpr std::uint8_t kKindPotion = 3;

// An effect's value: the whole operand in modes 0 and 8, else its low 16 bits signed.
std::int32_t effectValue(const ItemEffect& fx);

std::optional<Error> ValidateWeight(const ItemInstance& item);
ItemInstance Clone(const ItemInstance& item);
ItemStack Clone(const ItemStack& stack);
// The stack's item without its count.
ItemInstance Instance(const ItemStack& stack);
bool Empty(const ItemInstance& item);
bool Empty(const ItemStack& stack);
bool HasEnchantment(const ItemInstance& item);
bool InnateWeapon(const ItemInstance& item);

struct CastSpellOf {
  std::uint16_t spell = 0;
  std::int16_t level = 0;
  bool found = false;
};
// The item's weapon spell: its first kind-41 effect.
CastSpellOf CastSpell(const ItemInstance& item);

bool ItemEqual(const ItemInstance& a, const ItemInstance& b);
bool StackStateEqual(const ItemStack& a, const ItemStack& b);
// Whether two values count as the same unit under rule 1 to 9; rule 7 is the join rule.
bool SameUnit(std::uint8_t rule, const ItemStack& x, const ItemStack& y);
bool SameUnit(std::uint8_t rule, const ItemInstance& x, const ItemInstance& y);
inline constexpr std::uint8_t kJoinRule = 7;

using ItemNormalise = std::function<ItemInstance(const ItemInstance&)>;
struct JoinResult {
  ItemInstance form;
  bool joins = false;
};
JoinResult JoinForm(const ItemNormalise& normalise, const ItemInstance& held,
                    const ItemInstance& incoming);
JoinResult EffectiveJoin(const ItemNormalise& normalise, const ItemInstance& held,
                         const ItemInstance& incoming);

// ---- Holdings containers ----

std::vector<ItemStack> appendItems(std::vector<ItemStack> stacks,
                                   std::span<const ItemInstance> items);
std::vector<ItemStack> appendCodes(std::vector<ItemStack> stacks,
                                   std::span<const std::uint16_t> codes);
// Merges equal unregistered stacks; registered stacks keep their own places.
std::vector<ItemStack> foldContainer(std::span<const ItemStack> stacks);
// The fold of one-item stacks of the nonzero codes, as foldContainer(appendCodes({}, codes)).
std::vector<ItemStack> foldCodes(std::span<const std::uint16_t> codes);
std::vector<ItemStack> FoldItems(std::span<const ItemInstance> items);
std::vector<ItemInstance> expandItems(std::span<const ItemStack> stacks);
bool hasNullOrderedSlot(std::span<const ItemStack> stacks);

std::uint32_t Purse(const World& w, std::uint32_t slot);
bool SetPurse(World& w, std::uint32_t slot, std::uint32_t value);

// ---- Weights ----

std::optional<Error> itemWeightFault(std::uint16_t code, bool present, std::int16_t weight);
// Sorted, folded rows, or the first conflict.
Result<std::vector<ItemWeight>> normaliseItemWeights(std::span<const ItemWeight> rows);
Status DeclareItemWeights(World& w, std::span<const ItemWeight> rows);
Status BindMergeOperands(World& w, std::span<const ItemWeight> rows);
SourceEquipment itemConstructor(const World& w, std::uint16_t code);
// An item with an explicit weight or an equipment record stays as it is; otherwise the row of
// its code, when it has a constructor, supplies weight, equipment and kind.
ItemInstance constructItemWith(std::span<const ItemWeight> rows, const ItemInstance& item);
// The weight of one unit of the item.
std::int32_t unitWeight(const World& w, const ItemInstance& item);
std::int32_t containerWeight(const World& w, std::size_t row);
std::int32_t wornWeight(const World& w, std::size_t row);
// Worn weight and half the pack, or 32000 once the pack reaches 64000.
std::int32_t loadOf(const World& w, std::size_t row);
// ---- Ground sacks ----

Sack makeSack(std::int32_t x, std::int32_t y, std::uint32_t gold,
              std::span<const ItemInstance> items);
// The sack's items one per unit, from its instances or else its codes.
Result<std::vector<ItemInstance>> sackItems(const Sack& sack);
// The form handed out: no runtime identity, and instances only where some item is more than a code.
Sack publicSack(const Sack& sack);
std::vector<Sack> Sacks(const World& w);
std::optional<Sack> groundSackAt(const World& w, std::int32_t x, std::int32_t y);
// Pours into the sack of the cell, or places a new one; the caller has checked the cell.
Status pourSack(World& w, std::int32_t x, std::int32_t y, std::uint32_t gold,
                std::span<const ItemInstance> items);
std::int64_t sackRecordSum(const Sack& sack);
std::optional<std::int64_t> SackValue(const World& w, std::int32_t x, std::int32_t y);
bool deathSackRefuses(const World& w, std::int32_t x, std::int32_t y);

// ---- Load bookkeeping ----

// The load a game-form load record gives.
std::int32_t CurrentLoad(const ActorLoad& load);
std::optional<Error> Validate(const ActorLoad& load);
std::optional<Error> Validate(const ActorLoadSnapshot& snapshot);
// The speed word to show for a snapshot: its kept word while current, else the computed one.
std::int32_t DisplaySpeed(const ActorLoadSnapshot& snapshot);
// The unit's load as a snapshot; none for a unit without a load record.
std::optional<ActorLoadSnapshot> CurrentActorLoad(const World& w, const Entity& e);
struct LoadBefore {
  std::int32_t worn = 0;
  std::int32_t pack = 0;
};
// Every change of a unit's worn items or pack runs between these two.
LoadBefore beginLoadMutation(const World& w, std::size_t row);
bool finishLoadMutation(World& w, std::size_t row, LoadBefore before);

// ---- Holding transfers ----

Status MoveCarried(World& w, EntityID from, EntityID to, std::uint16_t code, std::uint32_t count);
Status TakeSack(World& w, EntityID unit, std::int32_t x, std::int32_t y);
// Drops the unit's pack into a sack on its cell; the world stays as it was when a step fails.
void dropAll(World& w, std::size_t index);

// ---- Stack joining ----

// Puts a stack into a unit's pack, merging where the join rule allows; false leaves the world
// as it was.
bool addCarried(World& w, std::size_t row, std::span<const std::size_t> settled,
                const ItemStack& stack);
struct PackPlace {
  std::size_t position = 0;
  bool ok = false;
};
PackPlace addCarriedUnmerged(World& w, std::size_t row, const ItemStack& stack);
std::int64_t firstMergeableHeld(const World& w, std::size_t row, const ItemStack& stack);
ItemStack joinForm(const World& w, std::size_t row, const ItemStack& stack);
struct PackJoin {
  std::int64_t position = -1;
  ItemStack form;
};
PackJoin effectiveJoin(const World& w, std::size_t row, const ItemStack& stack);
PackJoin boundJoin(const World& w, std::size_t row, const ItemStack& stack);
bool mergeIntoHeld(World& w, std::size_t row, std::size_t position, std::uint32_t token_bits,
                   std::span<const std::size_t> settled, const ItemStack& stack);

}  // namespace vellmark::sim
