// Game-form records kept with units and items so that a mission loaded from the game's own save
// writes back what it read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct World;

// Where a unit's game-form record lives in the game's tables.
struct SourceBinding {
  std::uint8_t Class = 0;
  std::uint16_t ArchiveIndex = 0;
  std::uint32_t Identity = 0;
  std::uint32_t RuntimeID = 0;
  std::uint16_t TokenRow = 0;
  std::uint16_t TypeID = 0;
  std::uint8_t Face = 0;
  std::uint8_t ClassFlags = 0;
  std::uint32_t DisplayBacking = 0;
  std::uint32_t GroupIndex = 0;
  std::uint32_t GroupSelector = 0;
  std::uint32_t GroupOwnerKey = 0;
  std::uint16_t GroupOwnerSlot = 0;
  bool GroupOwnerResolved = false;
  friend bool operator==(const SourceBinding&, const SourceBinding&) = default;
};

// The game-form basis of a unit's values, a bit per byte telling which bytes are known.
struct NativeActorBasis {
  bool BasePresent = false;
  std::uint32_t BaseKnown = 0;
  std::array<std::uint8_t, 24> Base{};
  bool ModifierPresent = false;
  std::uint64_t ModifierKnown = 0;
  std::array<std::uint8_t, 64> Modifier{};
  bool BodyPresent = false;
  bool BodyKnown = false;
  std::uint16_t Body = 0;
  bool DefencePresent = false;
  std::uint32_t DefenceKnown = 0;
  std::array<std::uint8_t, 22> Defence{};
  bool ScalarsPresent = false;
  std::uint32_t ScalarKnown = 0;
  std::array<std::int32_t, 21> Scalars{};
  // Bytes 2..11 of the record's block field; positions 0..3 are the cell and fine position.
  bool BlockPresent = false;
  std::uint16_t BlockKnown = 0;
  std::array<std::uint8_t, 10> Block{};
  friend bool operator==(const NativeActorBasis&, const NativeActorBasis&) = default;
};

// The game-form actor record behind a unit; Class 0 means the unit carries none.
struct SourceActor {
  std::uint8_t Class = 0;
  // The record belongs to an owned unit.
  bool HasOwner = false;
  bool Fighter = false;
  std::array<std::uint16_t, 6> Base{};
  std::uint16_t ManaFloor = 0;
  // The record keeps a spell book, and the share of its mana an automatic heal leaves.
  bool HasSpellbook = false;
  std::uint32_t ManaReservePercent = 0;
  std::uint8_t MoverSpeed = 0;
  std::array<std::uint8_t, 22> Defence{};
  std::array<std::uint16_t, 14> Stats{};
  // The unit's sight for fog, 8.8 fixed-point cells.
  std::uint16_t Sight = 0;
  // The worn slots carry run-time items.
  bool EquipmentRuntimePresent = false;
  friend bool operator==(const SourceActor&, const SourceActor&) = default;
};

// The game's own class record of a unit built from a hero block: whether it is there, and
// whether it is a fighter's.
struct NativeClass {
  bool Present = false;
  bool Fighter = false;
  friend bool operator==(const NativeClass&, const NativeClass&) = default;
};

// Trained skill levels kept apart from the effective ones; absent, they follow from `Skill`
// less the worn bonuses.
struct NativeTraining {
  bool Present = false;
  std::array<std::int32_t, 6> Levels{};
  friend bool operator==(const NativeTraining&, const NativeTraining&) = default;
};

// A dead actor's state as the game's dead list keeps it.
struct DeadState {
  std::uint32_t RuntimeID = 0;
  std::uint16_t Cell = 0;
  std::uint8_t FineX = 0;
  std::uint8_t FineY = 0;
  std::uint8_t Stage = 0;
  std::int16_t HP = 0;
  std::int8_t Timer = 0;
  friend bool operator==(const DeadState&, const DeadState&) = default;
};

// The weapon a dead actor still holds, byte for byte as the game keeps it.
struct DeadWeapon {
  bool Present = false;
  std::uint16_t ArchiveIndex = 0;
  std::uint16_t Cell = 0;
  std::uint16_t PackedCell = 0;
  std::uint8_t FineX = 0;
  std::uint8_t FineY = 0;
  std::uint16_t PositionU06 = 0;
  std::uint32_t TerrainKey = 0;
  std::uint32_t RuntimeID = 0;
  std::uint8_t T0C = 0;
  std::uint16_t T0E = 0;
  std::uint32_t T08 = 0;
  std::uint16_t T18 = 0;
  std::uint32_t T1C = 0;
  std::uint32_t Identity = 0;
  std::uint32_t Reference = 0;
  std::uint16_t F40 = 0;
  std::uint16_t F42 = 0;
  std::uint8_t F44 = 0;
  std::uint8_t F45 = 0;
  std::uint8_t F46 = 0;
  std::uint16_t F48 = 0;
  std::uint16_t F4A = 0;
  std::uint8_t F47 = 0;
  std::array<std::uint8_t, 24> W52{};
  std::array<std::uint8_t, 22> W6A{};
  std::uint8_t W50 = 0;
  friend bool operator==(const DeadWeapon&, const DeadWeapon&) = default;
};

// The source record of a dead actor of the game's dead list.
struct OriginalDeadSource {
  std::uint32_t Identity = 0;
  std::uint32_t TerrainKey = 0;
  std::uint32_t OwnerKey = 0;
  std::array<std::uint32_t, 5> References{};
  std::uint16_t ArchiveIndex = 0;
  std::uint16_t MapUnitID = 0;
  std::uint8_t Class = 0;
  bool ContainerPresent = false;
  std::array<std::uint32_t, 2> ContainerTail{};
  std::int32_t MaxHP = 0;
  bool MaxHPPresent = false;
  friend bool operator==(const OriginalDeadSource&, const OriginalDeadSource&) = default;
};

struct OriginalDeadRecord {
  EntityID ID = 0;
  OriginalDeadSource Source;
  DeadState State;
  DeadState Current;
  DeadWeapon HeldWeapon;
  friend bool operator==(const OriginalDeadRecord&, const OriginalDeadRecord&) = default;
};

// A terminal actor restored from a save.
struct CurrentTerminalActor {
  EntityID ID = 0;
  std::uint16_t Cell = 0;
  std::int32_t HP = 0;
  std::uint8_t Stage = 0;
  std::uint16_t MapUnitID = 0;
  std::array<std::uint16_t, kWornSlots> Worn{};
  std::int32_t MaxHP = 0;
  bool MaxHPPresent = false;
  friend bool operator==(const CurrentTerminalActor&, const CurrentTerminalActor&) = default;
};

// A stored body of a unit that left the world, kept under its identity.
struct PassiveBody {
  EntityID ID = 0;
  friend bool operator==(const PassiveBody&, const PassiveBody&) = default;
};

// The native basis a removed unit leaves behind, kept under its identity.
struct NativeActorBasisRecord {
  EntityID ID = 0;
  NativeActorBasis Basis;
  friend bool operator==(const NativeActorBasisRecord&, const NativeActorBasisRecord&) = default;
};

// Brings the unit's owned game-form record up to date from the unit; false when it has none, the
// world has no derivation or the derivation fails.
bool deriveSource(World& w, std::size_t row);

// The unit's game-form actor record as its live values give it now.
SourceActor sourceNow(const World& w, const Entity& e);
// A game-form actor record's own checks; a record of Class 0 is none and passes.
std::optional<Error> sourceActorFault(const SourceActor& source);
// Hands a restored game-form actor record to the unit's live values.
Status publishSource(World& w, std::size_t row);
// Restores health (potion code 6) or mana (9) through a fighter-class record; false when the
// record refuses.
Result<bool> sourcePotion(World& w, std::size_t row, std::uint16_t code, std::int32_t amount);

// Lands an effect kind on the unit's game-form actor record as the game's item-effect kind; with
// `on_copy` it works on a rollback copy adopted only on success. The change, and whether it
// applied.
struct EffectChange;
Result<EffectChange> sourceEffectIn(World& w, std::size_t row, std::uint8_t kind,
                                    std::int32_t magnitude, bool on_copy);

// The unit's native basis brought up to date from its live values.
NativeActorBasis nativeBasisNow(const World& w, const Entity& e);

}  // namespace vellmark::sim
