// The object registry: the object graph of the game's own saves kept beside a mission world.
// Every item stack, item effect, spell, ground sack and container has a record with a 64-bit
// identity that it keeps through every move, and the game-form fields the world does not model,
// so that a save written from the world names the same objects as the save it came from.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/itemstack.h"

namespace vellmark::sim {

// The kinds of place an owner names; 5 and 6 only occur in the legacy form.
using SavedOwnerKind = std::uint8_t;
inline constexpr SavedOwnerKind SavedOwnerCarried = 1;   // the carried pack of `Entity`
inline constexpr SavedOwnerKind SavedOwnerWorn = 2;      // worn slot `Slot` (1..12) of `Entity`
inline constexpr SavedOwnerKind SavedOwnerSack = 3;      // the contents of sack `Object`
inline constexpr SavedOwnerKind SavedOwnerExternal = 4;  // held outside under `SessionHandle`
inline constexpr SavedOwnerKind SavedOwnerInFlight = 5;
inline constexpr SavedOwnerKind SavedOwnerRetired = 6;

using SavedObjectOriginKind = std::uint8_t;
inline constexpr SavedObjectOriginKind SavedOriginOriginal = 1;   // read from a save's records
inline constexpr SavedObjectOriginKind SavedOriginGenerated = 2;  // made by the engine
inline constexpr SavedObjectOriginKind SavedOriginSplit = 3;      // split off `Parent`

// A bit per game-form field whose value is not known to be the game's; bits 0..16 only.
using SavedObjectUnknown = std::uint64_t;
inline constexpr SavedObjectUnknown kUnknownTokenFields = 0x1ff;  // the nine token fields
inline constexpr SavedObjectUnknown kUnknownPickupStamp = 0x10;   // token T08
inline constexpr SavedObjectUnknown kUnknownIdentity = 0x80;      // token Identity
inline constexpr SavedObjectUnknown kUnknownF47 = 0x800;
inline constexpr SavedObjectUnknown kUnknownSpellValue = 0x2000;
inline constexpr SavedObjectUnknown kUnknownWideCount = 0x4000;
inline constexpr SavedObjectUnknown kUnknownStacking = 0x8000;     // items; containers: InsertIndex
inline constexpr SavedObjectUnknown kUnknownAccumulator = 0x10000;  // containers; sacks: poured
inline constexpr SavedObjectUnknown kUnknownLimit = 0x20000;

// How an inserted stack may join a stack already at the destination.
using SavedMergePolicy = std::uint8_t;
inline constexpr SavedMergePolicy SavedMergeNever = 0;
inline constexpr SavedMergePolicy SavedMergeNative = 1;  // the game's own stacking rule
inline constexpr SavedMergePolicy SavedMergeByCode = 2;  // equal code, kind 3 or no effects

inline constexpr std::size_t kSavedBookSlots = 28;
// Bounds on a registry: records in all, in-flight occurrences per item, edges.
inline constexpr std::uint64_t kMaxSavedRecords = 0x100000;
inline constexpr std::size_t kMaxSavedText = 512;

// A place in the registry; all five fields take part in equality.
struct SavedObjectOwner {
  SavedOwnerKind Kind = 0;
  EntityID Entity = 0;
  SavedObjectID Object = 0;
  std::uint32_t Slot = 0;
  std::uint64_t SessionHandle = 0;
  friend bool operator==(const SavedObjectOwner&, const SavedObjectOwner&) = default;
};

struct SavedObjectOrigin {
  SavedObjectOriginKind Kind = 0;
  SavedObjectID Parent = 0;  // not 0 exactly for a split
  friend bool operator==(const SavedObjectOrigin&, const SavedObjectOrigin&) = default;
};

// What of a record's game form is not known: a bit set and a reason text (at most 512 bytes,
// no zero byte), empty when the record has an exact game-form counterpart.
struct SavedObjectCoverage {
  SavedObjectUnknown Unknown = 0;
  std::string Unsupported;
  friend bool operator==(const SavedObjectCoverage&, const SavedObjectCoverage&) = default;
};

// One item stack. `Value` is the stack as the world holds it, with `ObjectID` equal to `ID` and
// no native record: the game-form fields are the token and raw bytes here.
struct SavedItemObject {
  SavedObjectID ID = 0;
  SavedObjectOrigin Origin;
  SavedObjectOwner Owner;  // the legacy form's owner; all zero in the current form
  bool Retired = false;
  std::uint32_t InFlight = 0;  // occurrences taken out and not yet put anywhere
  ItemStack Value;
  SavedObjectToken Token;
  std::uint8_t F45 = 0;
  std::uint8_t F46 = 0;
  std::uint8_t F47 = 0;
  std::uint16_t F48 = 0;
  std::vector<SavedObjectID> Effects;  // one per entry of the value's effects, in order
  SavedObjectID Spell = 0;
  SavedObjectCoverage Coverage;
  friend bool operator==(const SavedItemObject&, const SavedItemObject&) = default;
};

struct SavedEffectObject {
  SavedObjectID ID = 0;
  SavedObjectOrigin Origin;
  SavedObjectToken Token;
  ItemEffect Value;
  std::uint8_t E0C = 0;
  std::uint32_t ExternalReferences = 0;  // keep the effect alive without a live item
  bool Retired = false;
  SavedObjectCoverage Coverage;
  friend bool operator==(const SavedEffectObject&, const SavedEffectObject&) = default;
};

struct SavedSpellObject {
  SavedObjectID ID = 0;
  SavedObjectOrigin Origin;
  SourceItemSpell Value;
  std::uint32_t This = 0;
  std::uint32_t ExternalReferences = 0;
  bool Retired = false;
  SavedObjectCoverage Coverage;
  friend bool operator==(const SavedSpellObject&, const SavedSpellObject&) = default;
};

// A ground sack; its items are the container whose owner is the sack.
struct SavedSackObject {
  SavedObjectID ID = 0;
  SavedObjectOrigin Origin;
  SavedObjectToken Token;
  std::uint32_t Gold = 0;
  bool Retired = false;  // a retired sack holds no gold
  SavedObjectCoverage Coverage;
  friend bool operator==(const SavedSackObject&, const SavedSackObject&) = default;
};

// A carried pack (owner kind 1) or a sack's contents (kind 3).
struct SavedObjectContainer {
  SavedObjectOwner Owner;
  bool Present = false;  // an absent container is empty, with InsertIndex and Accumulator 0
  std::uint32_t InsertIndex = 0;  // where the next item without a merge partner goes
  std::int32_t Accumulator = 0;   // the weight sum as the game keeps it
  std::vector<SavedObjectID> Items;  // slots in game order; 0 a slot without identity
  SavedObjectCoverage Coverage;
  friend bool operator==(const SavedObjectContainer&, const SavedObjectContainer&) = default;
};

// A single-item place: a worn slot (owner kind 2) or an external handle (kind 4).
struct SavedItemRoot {
  SavedObjectID ID = 0;
  SavedObjectOwner Owner;
  friend bool operator==(const SavedItemRoot&, const SavedItemRoot&) = default;
};

// A unit's spell book: slot k holds the spell whose number is k + 1, or 0.
struct SavedBookRoot {
  EntityID Entity = 0;
  std::array<SavedObjectID, kSavedBookSlots> Slots{};
  friend bool operator==(const SavedBookRoot&, const SavedBookRoot&) = default;
};

// One occurrence of an item: a container slot, or a root (index 0).
struct SavedItemLocation {
  SavedObjectOwner Owner;
  std::uint32_t Index = 0;
  friend bool operator==(const SavedItemLocation&, const SavedItemLocation&) = default;
};

// A live world stack bound to a registry item at one location.
struct SavedObjectBinding {
  SavedObjectID ID = 0;
  SavedObjectOwner Owner;
  std::uint32_t Index = 0;
  ItemStack Value;
  friend bool operator==(const SavedObjectBinding&, const SavedObjectBinding&) = default;
};

// An item held outside the world under a session handle.
struct SavedExternalItem {
  std::uint64_t Handle = 0;
  SavedObjectID ID = 0;
  ItemStack Value;
  friend bool operator==(const SavedExternalItem&, const SavedExternalItem&) = default;
};

// Where an insertion left the units: the identity that holds them and its slot.
struct SavedInsertion {
  SavedObjectID ID = 0;
  std::uint32_t Index = 0;
  friend bool operator==(const SavedInsertion&, const SavedInsertion&) = default;
};

struct SavedObjects;
// A change run by `mutate` on a working copy.
using SavedObjectChange = std::function<Status(SavedObjects&)>;

// The registry, one per world. Version 2 is the current form; version 1 is the legacy form in
// which each item carries its owner. The four record tables are sorted by identity.
struct SavedObjects {
  std::uint32_t Version = 2;
  SavedObjectID NextID = 1;
  std::vector<SavedItemObject> Items;
  std::vector<SavedEffectObject> Effects;
  std::vector<SavedSpellObject> Spells;
  std::vector<SavedSackObject> Sacks;
  std::vector<SavedObjectID> SackRoots;  // the live sacks that lie on the map
  std::vector<SavedObjectContainer> Containers;  // one per owner, in insertion order
  std::vector<SavedItemRoot> ItemRoots;  // sorted by savedRootCompare
  std::vector<SavedBookRoot> BookRoots;  // sorted by entity

  // ---- Records and identities ----

  // Lookups by identity; the pointers are valid until the table next changes.
  SavedItemObject* item(SavedObjectID id);
  const SavedItemObject* item(SavedObjectID id) const;
  SavedEffectObject* effect(SavedObjectID id);
  const SavedEffectObject* effect(SavedObjectID id) const;
  SavedSpellObject* spell(SavedObjectID id);
  const SavedSpellObject* spell(SavedObjectID id) const;
  SavedSackObject* sack(SavedObjectID id);
  const SavedSackObject* sack(SavedObjectID id) const;
  // The first container with exactly this owner.
  SavedObjectContainer* container(const SavedObjectOwner& owner);
  const SavedObjectContainer* container(const SavedObjectOwner& owner) const;
  SavedBookRoot* bookRoot(EntityID entity);
  const SavedBookRoot* bookRoot(EntityID entity) const;
  // The next identity; never issues one twice.
  Result<SavedObjectID> mint();
  // A copy of the item and whether it exists.
  std::pair<SavedItemObject, bool> Item(SavedObjectID id) const;
  SavedObjects Clone() const { return *this; }
  // Runs the change on a copy, which must validate before it replaces this registry; a
  // refused change leaves the registry as it was.
  Status mutate(const SavedObjectChange& change);

  // ---- Validation ----

  std::optional<Error> Validate() const;
  // Validate, and no item may be in flight.
  std::optional<Error> ValidateNoInFlight() const;
  // Every live stack of the world against the registry, and every location bound.
  std::optional<Error> CompareLive(std::span<const SavedObjectBinding> bindings) const;
  // Every item held outside the world against the external roots.
  std::optional<Error> ValidateExternal(std::span<const SavedExternalItem> items) const;

  // ---- Roots and locations ----

  // Container slots first (containers in table order), then roots in root order.
  std::vector<SavedItemLocation> Locations(SavedObjectID id) const;
  bool HasLocation(SavedObjectID id, const SavedObjectOwner& owner, std::uint32_t index) const;
  bool HasRoot(SavedObjectID id, const SavedObjectOwner& owner) const {
    return HasLocation(id, owner, 0);
  }
  // Locations plus in-flight occurrences of an existing item.
  std::uint64_t rootCount(SavedObjectID id) const;
  Result<SavedItemLocation> uniqueLocation(SavedObjectID id, const SavedObjectOwner& owner) const;
  // The session handle the item is held under outside the world, or 0; given exactly one
  // handle, that handle when it holds the item.
  std::uint64_t sessionHandle(SavedObjectID id, std::span<const std::uint64_t> handles = {}) const;
  // Adds a worn or external root, keeping the roots sorted.
  Status addRoot(SavedObjectID id, const SavedObjectOwner& owner);
  Status AddItemRoot(SavedObjectID id, const SavedObjectOwner& owner) { return addRoot(id, owner); }
  // Effects and spells are live exactly while something refers to them.
  void RefreshChildLiveness();
  // Converts a version-1 registry to the current form.
  Status MigrateLegacyOwners();

  // ---- Moves ----

  Result<SavedObjectID> TakeWhole(SavedObjectID id, const SavedObjectOwner& owner,
                                  const ItemStack& expected);
  Result<SavedObjectID> TakeWholeAt(SavedObjectID id, const SavedObjectOwner& owner,
                                    std::uint32_t index, const ItemStack& expected);
  Result<SavedObjectID> TakeOne(SavedObjectID id, const SavedObjectOwner& owner,
                                const ItemStack& expected);
  Result<SavedObjectID> TakeOneAt(SavedObjectID id, const SavedObjectOwner& owner,
                                  std::uint32_t index, const ItemStack& expected);
  Result<SavedObjectID> Insert(SavedObjectID id, const SavedObjectOwner& owner,
                               SavedMergePolicy policy);
  Result<SavedInsertion> insertSelectedAt(SavedObjectID id, const SavedObjectOwner& owner,
                                          SavedMergePolicy policy, SavedObjectID selected,
                                          bool only_selected);
  Status Dispose(SavedObjectID id);
  // Steps inside a change (no validation of their own).
  Status dispose(SavedObjectID id);
  Status absorbValueInPlace(SavedObjectID into, std::uint32_t token_bits, const ItemStack& value);
  Status absorbObject(SavedObjectID into, SavedObjectID joined, const ItemStack& value);
  Status absorbValue(SavedObjectID into, const ItemStack& value, std::uint32_t token_bits) {
    return absorbValueInPlace(into, token_bits, value);
  }
  Status StampPickup(SavedObjectID sack);
  Status SetSackGold(SavedObjectID sack, std::uint32_t expected, std::uint32_t gold);
  Status RetireSack(SavedObjectID sack, std::uint32_t expected);
  Status ExportExternal(SavedObjectID id, std::uint64_t handle);
  Result<std::uint64_t> ReserveExternal(SavedObjectID id);
  Result<SavedObjectID> ImportExternal(std::uint64_t handle, const ItemStack& expected);

  friend bool operator==(const SavedObjects&, const SavedObjects&) = default;
};

// The registry a world may hold: absent is valid, answers no item and refuses every change.
using SavedRegistry = std::optional<SavedObjects>;
Status mutate(SavedRegistry& registry, const SavedObjectChange& change);
std::optional<Error> Validate(const SavedRegistry& registry);
std::pair<SavedItemObject, bool> Item(const SavedRegistry& registry, SavedObjectID id);
Status AddItemRoot(SavedRegistry& registry, SavedObjectID id, const SavedObjectOwner& owner);

// "sim: invalid saved object owner" unless the fields fit the owner's kind.
std::optional<Error> savedOwnerFault(const SavedObjectOwner& owner);
// "sim: invalid saved object coverage" for a bit at or above 17, a text over 512 bytes or one
// holding a zero byte.
std::optional<Error> savedCoverageFault(SavedObjectUnknown unknown, std::string_view unsupported);
// -1, 0 or 1: by owner kind, entity, object, slot, session handle, then identity.
int savedRootCompare(const SavedItemRoot& a, const SavedItemRoot& b);
// Whether two stack values join under the game's own stacking rule.
bool savedNativeMerge(const ItemStack& a, const ItemStack& b);

}  // namespace vellmark::sim
