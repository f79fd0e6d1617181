// Item operations on units: equipping and worn items, potions and drops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/effects.h"
#include "sim/groups.h"
#include "sim/items.h"
#include "sim/tick.h"

namespace vellmark::sim {

struct SpellRule;

// The unit learns a spell: its bit, and in a book with values its slot from the first row.
void LearnBookSpell(Entity& unit, std::uint16_t spell, std::span<const SpellRule> rows);

// ---- Equipping and worn items ----

// What taking an item off or putting it on asks of the side that holds the worn slots: whether
// the item's own spell record is built or dropped.
class WornHolder {
 public:
  virtual bool BuildWeaponSpell(std::int64_t slot, ItemInstance& item) = 0;
  virtual bool DropWeaponSpell(std::int64_t slot, ItemInstance& item) = 0;
  virtual bool KeepsWeaponSpell() const = 0;

 protected:
  ~WornHolder() = default;
};

// The mission world's holder for one unit row.
struct WorldWornHolder final : WornHolder {
  WorldWornHolder(World& world, std::size_t row) : w(world), i(row) {}
  bool BuildWeaponSpell(std::int64_t slot, ItemInstance& item) override;
  bool DropWeaponSpell(std::int64_t slot, ItemInstance& item) override;
  bool KeepsWeaponSpell() const override;
  World& w;
  std::size_t i;
};

// The item as taken off slot 1..12, and whether the holder agreed.
std::pair<ItemInstance, bool> TakeOffWorn(WornHolder& holder, std::int64_t slot,
                                          const ItemInstance& item);
// The item as worn in slot 1..12, and whether the holder built its spell record.
std::pair<ItemInstance, bool> WearWorn(WornHolder& holder, std::int64_t slot,
                                       const ItemInstance& item);
// The health, mana and learned spells a worn slot changing from `removed` to `added` gives.
Status applyEquipmentItemState(World& w, std::size_t row, const ItemInstance& removed,
                               const ItemInstance& added, bool observe);
void learnItemSpells(World& w, std::size_t row, const ItemInstance& added);
// Wears pack stack `pack_at` in slot 1..12, moving the item of slot `displaced` (0 for none)
// to the pack. A refusal changes nothing and is no error; an error names a missing service.
Status equip(World& w, std::size_t row, std::int64_t pack_at, std::int64_t slot,
             std::int64_t displaced, std::span<const ItemInstance> preferred);
Status unequip(World& w, std::size_t row, std::int64_t slot);
void wearWorn(World& w, std::size_t row, std::int64_t slot);
// Gives a unit a stock item, worn in `slot` or drunk when `use` is set; false adds nothing.
Result<bool> ReceiveStockItem(World& w, EntityID id, std::int64_t slot, std::int64_t displaced,
                              bool use, std::span<const ItemInstance> preferred,
                              const ItemInstance& item);
std::pair<std::array<std::uint16_t, kWornSlots>, bool> Equipped(const World& w, EntityID id);
std::pair<WornSlots, bool> EquippedItems(const World& w, EntityID id);

// ---- Potions ----

bool UsablePotion(const ItemInstance& item);
// Drinks one unit of pack stack `stack`; false when refused, which changes nothing.
Result<bool> usePotion(World& w, std::size_t row, std::int64_t stack);
Result<bool> UseCarriedPotion(World& w, EntityID id, std::int64_t stack);
Result<bool> applyPotion(World& w, std::size_t row, std::int64_t stack, const ItemInstance& item);
// Removes one unit of pack stack `stack`; false when refused, which changes nothing.
Result<bool> consumeCarriedUnit(World& w, std::size_t row, std::int64_t stack);
bool SetPotionHeadroom(World& w, EntityID id, const std::array<std::int32_t, 4>& headroom);
Status attachPotionEffect(World& w, EntityID id, std::uint8_t item_kind, std::uint8_t mode,
                          std::uint32_t operand);
// The same for a unit with a human record: the change goes through the record, an existing
// effect's change leaving it first; false when the record refuses (callers work on a copy).
Result<bool> attachSourcePotionEffect(World& w, std::size_t row, std::uint8_t item_kind,
                                      std::uint8_t mode, std::uint32_t operand);
Result<bool> DropPotionEffect(World& w, EntityID id);
struct PotionAttachment {
  std::uint8_t itemKind = 0;
  std::uint8_t mode = 0;
  std::uint32_t operand = 0;
  bool ok = false;
};
// A saved potion effect as the potion that gives it.
PotionAttachment potionAttachment(const AttachedEffect& fx);
Result<bool> RestorePotionEffect(World& w, EntityID id, const AttachedEffect& fx);
bool RestoreAppliedPotionEffect(World& w, EntityID id, const AttachedEffect& fx);
Result<bool> RestoreCarriedPotionEffect(World& w, EntityID id, const AttachedEffect& fx);
void CopyPotionEffects(World& w, const World* other);
// A copy of the unit with the saved potion effect's change landed on it, for display; an
// all-zero unit and false when the record is no potion effect.
std::pair<Entity, bool> ProjectPotionEffect(const AttachedEffect& fx, const Entity& unit);

// ---- Drops ----

struct DropCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool ok = false;
};
DropCell dropWindowCell(const World& w, std::size_t row, std::int32_t x, std::int32_t y);
bool refusedDropCell(const World& w, std::int32_t x, std::int32_t y);
bool livingUnitAt(const World& w, std::int32_t x, std::int32_t y);
bool groundBlockedSackCell(const World& w, std::int32_t x, std::int32_t y);
struct DropPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool ok = false;
};
DropPoint DropLanding(const World& w, EntityID id, std::int32_t x, std::int32_t y);
Status dropToGround(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                    const ItemInstance& item);
Status dropFromContainer(World& w, std::size_t row, std::int64_t stack, std::int32_t x,
                         std::int32_t y, bool whole);
Status dropFromEquipment(World& w, std::size_t row, std::int64_t slot, std::int32_t x,
                         std::int32_t y);
std::int64_t playerFirstActor(const World& w, std::uint32_t slot);

// ---- Actor loads in the byte form ----

// Gives the units the load records of the core form's 224-byte actor-load records.
Status decodeActorLoads(std::span<const std::uint8_t> records, std::span<Entity> units);

// ---- Sack pickup and collect ----

// The quest documents' code and the unit that keeps them, when one is named.
struct SackDocuments {
  std::uint16_t Code = 0;
  EntityID Holder = 0;
  bool Held = false;
};

// What one pickup did or asks for next.
struct SackPickup {
  EntityID Taker = 0;
  sim::Sack Sack;
  std::vector<ItemGrant> Holders;
  PurseCredit Purse;
  Command Order;
  bool Next = false;
  friend bool operator==(const SackPickup&, const SackPickup&) = default;
};

// 0 nothing taken, 1 not arrived, 2 a pickup order issued instead, 3 refused, 4 taken.
using SackPickupOutcome = std::uint8_t;
inline constexpr SackPickupOutcome kPickupNone = 0;
inline constexpr SackPickupOutcome kPickupNotArrived = 1;
inline constexpr SackPickupOutcome kPickupOrdered = 2;
inline constexpr SackPickupOutcome kPickupRefused = 3;
inline constexpr SackPickupOutcome kPickupTaken = 4;

struct SackPickupSettled {
  SackPickup Pickup;
  SackPickupOutcome Outcome = 0;
  friend bool operator==(const SackPickupSettled&, const SackPickupSettled&) = default;
};

std::optional<Command> OrderSackPickup(const World& w, EntityID taker, CellPoint cell);
std::optional<Command> OrderSackCollect(const World& w, EntityID taker);
std::optional<Entity> collectTaker(const World& w, EntityID taker);
SackPickup collectNext(const World& w, bool collect, SackPickup pickup);
Result<bool> SackPickupArrived(const World& w, EntityID taker);
Result<bool> sackPickupArrived(const World& w, std::size_t row);
// Takes the sack whole for the taker; a refusal leaves the sack on the ground.
Result<std::pair<SackPickupOutcome, SackPickup>> pickUpSack(World& w, EntityID taker,
                                                            const SackDocuments& documents,
                                                            const Sack& sack);
Result<std::pair<SackPickup, SackPickupOutcome>> PickUpSackUnderfoot(
    World& w, EntityID taker, const SackDocuments& documents);
Result<std::vector<SackPickupSettled>> SettleSackPickup(World& w, const SackDocuments& documents);
Result<bool> CompleteSackPickup(World& w, EntityID taker);
void cancelSackPickup(World& w, std::size_t row);
using PickupAnnounce = std::function<void(const SackPickup&)>;
Status CheatPickupAll(World& w, EntityID taker, const SackDocuments& documents,
                      const PickupAnnounce& announce);
std::optional<Error> pickupCompletionGroupsFault(std::span<const Entity> units,
                                                 std::span<const GroupAI> groups,
                                                 const std::optional<SavedGroupState>& saved);

// ---- Publication and legacy link repair ----

// The pickup mark of the registry's item token and its coverage bit.
inline constexpr std::uint64_t kCoverageT08 = 0x10;

struct HeldObject {
  EntityID Holder = 0;
  SavedObjectID ID = 0;
  friend bool operator==(const HeldObject&, const HeldObject&) = default;
};

struct Published {
  std::int64_t count = 0;
  std::vector<SavedObjectID> carried;
};
// Clears the pickup mark of the registered items the unit of `owner` carries (a human's pack)
// and, when asked, wears; the carried objects it cleared, in pack order.
Published publishActorItems(World& w, std::size_t row, std::uint32_t owner, bool include_worn);
struct PublishedSession {
  std::int64_t count = 0;
  std::vector<HeldObject> carried;
};
// Publishes every unit of `owner`, worn items included.
PublishedSession PublishSessionEntryWithCarried(World& w, std::uint32_t owner);
std::int64_t PublishSessionEntry(World& w, std::uint32_t owner);

// Where a legacy linked effect lies: 1 a carried stack, 2 a worn slot, 3 a ground sack's item.
using LegacyLinkedItemPopulation = std::uint8_t;

// One item effect found with its operand in the older linked form.
struct LegacyLinkedItemRepair {
  LegacyLinkedItemPopulation Population = 0;
  EntityID Entity = 0;
  std::int32_t SackX = 0;
  std::int32_t SackY = 0;
  std::int64_t Position = 0;
  std::int64_t EffectIndex = 0;
  std::uint32_t Count = 0;
  std::uint16_t Code = 0;
  std::uint8_t Kind = 0;
  std::uint32_t Before = 0;
  std::uint32_t After = 0;
  friend bool operator==(const LegacyLinkedItemRepair&, const LegacyLinkedItemRepair&) = default;
};

// The new price of a repaired item; an empty function keeps prices.
using ItemReprice = std::function<std::int32_t(const ItemInstance&)>;

std::vector<LegacyLinkedItemRepair> inspectLegacyLinkedItem(
    std::vector<LegacyLinkedItemRepair> list, LegacyLinkedItemPopulation population,
    EntityID entity, std::int32_t sack_x, std::int32_t sack_y, std::int64_t position,
    std::uint32_t count, const ItemInstance& item);
// Every legacy linked effect of the world's packs, worn slots and ground sacks; none for none.
std::vector<LegacyLinkedItemRepair> InspectLegacyLinkedItems(const World* w);
// Repairs the item's legacy linked effects in place; whether any was repaired.
bool RepairLegacyLinkedItemInstance(ItemInstance* item, const ItemReprice& reprice);
// Repairs every legacy linked effect of the world; the records found before the repair.
std::vector<LegacyLinkedItemRepair> RepairLegacyLinkedItems(World& w, const ItemReprice& reprice);

// ---- Pack rearrangement, shop deals and unit purses ----

// The join's normalisation: an item's own row, else the merge-operand row of its code.
ItemNormalise effectiveNormalise(const World& w);

struct PackDragPlan {
  bool Merges = false;
  std::uint32_t Count = 0;
  ItemInstance Form;
  friend bool operator==(const PackDragPlan&, const PackDragPlan&) = default;
};
// What dragging `source` onto `target` does: join it or swap places; none when refused.
std::optional<PackDragPlan> PlanPackDrag(bool whole, const ItemNormalise& normalise,
                                         const ItemStack& target, const ItemStack& source);
// Drags pack stack `from` onto stack `to`; a refusal changes nothing and is no error.
Status rearrangeCarried(World& w, std::size_t row, std::int64_t from, std::int64_t to, bool whole);
// Commits a shop deal: one unit sold per position, the bought stacks received, the owner's purse
// set to `gold`. False changes nothing; the caller has settled the price.
Result<bool> TradeCarried(World& w, EntityID id, std::span<const std::int64_t> sold,
                          std::span<const ItemStack> bought, std::uint32_t gold);
// The book sections of the byte form: admitted book selections and beyond-slot books.
Result<std::vector<std::uint8_t>> appendBookSelections(const World& w,
                                                       std::vector<std::uint8_t> form);
Status unmarshalBookSelections(World& w, std::span<const std::uint8_t> form, bool proven);
Result<std::vector<std::uint8_t>> appendBeyondBooks(const World& w, std::vector<std::uint8_t> form);
Status unmarshalBeyondBooks(World& w, std::span<const std::uint8_t> form, bool proven);
// The unit-purse section of the byte form.
Result<std::vector<std::uint8_t>> appendPurses(const World& w, std::vector<std::uint8_t> form);
Status unmarshalPurses(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
