// The object registry's world side: the world's views of registry items, spell-book roots,
// seating a registry in a world and checking the two against each other, item moves that keep
// both in step, ground sacks and drops, and the items the engine makes itself.
//
// The moves change the world they are given and answer whether they succeeded; callers run them
// on a working copy of the world and keep it only when the whole change succeeded and
// `validateSavedObjects` accepts it.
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
#include "sim/items.h"
#include "sim/savedobjects.h"

namespace vellmark::rules {
class Rules;
}

namespace vellmark::sim {

struct Entity;
struct SpellRule;
struct World;

// ---- Item views ----

// The stack a single-unit view stands for: its value with the registry item's count (1 when
// the registry has no such item).
ItemStack stackForItem(const std::optional<SavedObjects>& registry, const ItemInstance& value);
// Rewrites every world view of a live item from its registry value after the registry changed
// it. `except` (-1 for none) and the `deferred` rows finish their load changes themselves;
// `previous` is the item's view before the change (its count is the length of its sack runs).
bool syncSavedItemViews(World& w, SavedObjectID id, std::int64_t except,
                        std::span<const std::size_t> deferred, const ItemStack& previous);

// ---- Spell-book roots ----

using BookSlotValueList = std::array<SourceItemSpell, kSavedBookSlots>;
// The value each of the actor's 28 book slots carries; the actor is not changed.
BookSlotValueList BookSlotValues(const rules::Rules& rules, Entity actor,
                                 std::span<const SpellRule> spells);
// Brings the actor's book root in line with its book; nothing without a root.
void refreshSavedBookRoots(World& w, std::size_t index);
std::optional<Error> validateSavedBookRoots(const World& w);
// Whether a stored slot value is acceptable for the expected one: equal, or a range between
// the current one and the spell's full-power range with the same cost and defensive flag.
bool bookRootValueMatches(const World& w, const SourceItemSpell& stored,
                          const SourceItemSpell& expected);

// ---- Import and world-side validation ----

// A ground sack of a save and the registry sack it is bound to.
struct SavedSackBinding {
  SavedObjectID ID = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint32_t Gold = 0;
  bool Keyless = false;  // the save's cell record names no sack key for it
  friend bool operator==(const SavedSackBinding&, const SavedSackBinding&) = default;
};

// A deep copy of the world's registry, or none.
std::optional<SavedObjects> CopySavedObjects(const World& w);
// The sack key the game-form cell record of the cell (X + 256 Y) keeps, or 0.
std::uint32_t SavedSackCellKey(const World& w, std::uint16_t cell);
// Seats a save's registry in a world without one, binding its sacks and items to the world's;
// a refusal leaves the world as it was.
Status ImportSavedObjects(World& w, const SavedObjects& registry,
                          std::span<const SavedSackBinding> sacks,
                          std::span<const SavedObjectBinding> items);

// ---- World-side moves ----

// Removes every registry object a removed unit holds; false leaves the registry as it was.
bool retireRemovedActorObjects(World& w, EntityID id);
bool equipSavedNative(World& w, std::size_t row, std::size_t pack_at, std::int64_t slot,
                      std::int64_t displaced);
bool unequipSavedNative(World& w, std::size_t row, std::int64_t slot);
struct TakenObject {
  bool ok = false;
  ItemStack value;
};
// Takes one unit, or the whole stack, from pack position `at`.
TakenObject takeCarriedObject(World& w, std::size_t row, std::size_t at, bool whole,
                              std::span<const std::size_t> deferred);
// A split item whose spell is still to be completed takes it from the spell table.
bool fillSplitObjectSpell(World& w, SavedObjectID id);
// Puts a bound value into the pack, at `position` when not negative, joining `selected` only
// when given.
bool putCarriedObjectAt(World& w, std::size_t row, std::int64_t position, SavedObjectID selected,
                        std::span<const std::size_t> deferred, const ItemStack& value);
// Ends the registry item of a scroll read under one of `handles` (at most one).
bool retireSessionObject(World& w, std::span<const std::uint64_t> handles,
                         const ItemInstance& value);
bool takeWornObject(World& w, std::size_t row, std::int64_t slot, const ItemInstance& value);
bool putWornObject(World& w, std::size_t row, std::int64_t slot, const ItemInstance& value);
// Gives a registry item a new spell (a new spell record when present); a step of a change.
Status putItemSpell(SavedObjects& registry, SavedObjectID id, const SourceItemSpell& spell);
// Gives a worn weapon's value, and its registry item, a new spell.
bool replaceObjectSpell(World& w, ItemInstance& value, const SourceItemSpell& spell);

// ---- Ground objects, sacks and drops ----

bool syncSavedSackSlots(World& w, std::size_t sack);
// Puts gold and a stack (count 0: gold only) in the sack of a cell, binding the sack.
bool putGroundObjectAt(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                       std::uint32_t gold, std::optional<bool> keep_apart, const ItemStack& value);
bool dropSavedCarried(World& w, std::size_t row, std::size_t at, std::int32_t x, std::int32_t y,
                      bool whole);
bool dropSavedPackAt(World& w, std::size_t row, std::uint32_t gold, std::int32_t x, std::int32_t y);
bool disposeSavedPack(World& w, std::size_t row);
bool dropDeathPackAt(World& w, std::size_t row, std::uint32_t gold, std::int32_t x, std::int32_t y);
// The terminal loot of a unit without game-form source records that holds a bound value.
bool terminalSavedNative(World& w, std::size_t row, std::int32_t x, std::int32_t y, bool loot_cell);
// The sack's value as the game's sack record counts it, through its registry container.
std::int64_t sackRecordSum(const World& w, const Sack& sack);

// ---- Items the engine makes ----

struct SavedAllocation {
  SavedObjectID ID = 0;
  SavedObjectToken Token;
};
// Hands out an identity and a token for each new record.
using SavedObjectAllocator = std::function<Result<SavedAllocation>()>;
struct ConstructedSavedItem {
  SavedItemObject Item;
  std::vector<SavedEffectObject> Effects;
  std::optional<SavedSpellObject> Spell;
};
// The registry records of a new item built from a stack; no registry changes.
Result<ConstructedSavedItem> ConstructSavedItem(const SavedObjectAllocator& allocate,
                                                const ItemStack& stack);
struct SavedAcquisition {
  ItemStack stack;
  bool held = false;
};
// Registers a stack a unit acquires; the registry is replaced only when it now holds the item.
SavedAcquisition constructSavedAcquisition(World& w, const ItemStack& stack);

}  // namespace vellmark::sim
