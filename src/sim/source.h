// Game-form records kept with units and items so that a mission loaded from the game's own save
// writes back what it read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "data/humanblocks.h"
#include "errs/errs.h"
#include "rules/rules.h"
#include "sim/ids.h"

namespace vellmark::shopitem {
struct ItemEffect;
}

namespace vellmark::sim {

struct Entity;
struct World;
struct DamageObservation;
struct SourceActor;

// The derivation of a human's record a mission installs: (the unit's pack accumulator, the
// rules, the record) to the derived record.
using SourceDerive = std::function<Result<SourceActor>(
    std::int32_t accumulator, const rules::Rules& rules, const SourceActor& record)>;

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

  // Made by the engine, with no record in the save's archive (classes 4 and 5).
  bool Generated() const { return Class == 4 || Class == 5; }
  // 1 for a Unit record, 2 for a Human, 3 for a human-form record; 0 unbound.
  std::uint8_t ActorClass() const {
    return Generated() ? static_cast<std::uint8_t>(Class - 3) : Class;
  }
  // The definition-table row the actor's values come from: humans of types 33 and above share
  // row 5.
  std::uint16_t DefinitionRow() const {
    return ActorClass() == 2 && TypeID >= 33 ? std::uint16_t{5} : TokenRow;
  }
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
  bool AttackPresent = false;
  std::uint32_t AttackKnown = 0;
  std::array<std::uint8_t, 24> Attack{};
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

// The game-form actor record behind a unit; Class 0 means the unit carries none, 1 a Unit
// record, 2 a Human record.
struct SourceActor {
  std::uint8_t Class = 0;
  // Indexed by SourceStat.
  std::array<std::uint16_t, 14> Stats{};
  data::HumanAttack Attack;
  // Its skill words are the trained levels.
  data::HumanAttack Base;
  data::HumanDefence Defence;
  // What worn items and effects add.
  data::HumanModifier Modifier;
  std::array<std::uint32_t, 6> SkillXP{};
  std::uint32_t Experience = 0;
  std::uint16_t ManaFloor = 0;
  // The unit's sight for fog, 8.8 fixed-point cells.
  std::uint16_t Sight = 0;
  std::uint16_t TypeID = 0;
  std::uint8_t MoverSpeed = 0;
  bool Fighter = false;
  bool HasSpellbook = false;
  // The record belongs to an owned unit: the mana reserve is a share of the maximum.
  bool HasOwner = false;
  std::uint32_t ManaReservePercent = 0;
  std::uint8_t Reach = 0;
  std::uint8_t AttackCharge = 0;
  std::uint8_t AttackRelax = 0;
  // The three equipment values above are kept.
  bool EquipmentRuntimePresent = false;
  friend bool operator==(const SourceActor&, const SourceActor&) = default;
};

// Positions in SourceActor::Stats.
enum SourceStat : std::size_t {
  kSourceBody = 0,
  kSourceReaction = 1,
  kSourceMind = 2,
  kSourceSpirit = 3,
  kSourceSpeed = 4,
  kSourceWeight = 5,
  kSourceLoad = 6,
  kSourceCapacity = 7,
  kSourceHealth = 8,
  kSourceHealthMax = 9,
  kSourceHealthPeriod = 10,
  kSourceMana = 11,
  kSourceManaMax = 12,
  kSourceManaPeriod = 13,
};

inline constexpr std::size_t kSourceActorBytes = 209;
inline constexpr std::size_t kSourceBindingBytes = 35;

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
  // Bit k set when worn slot k held an item.
  std::uint16_t Worn = 0;
  std::int32_t MaxHP = 0;
  bool MaxHPPresent = false;
  friend bool operator==(const CurrentTerminalActor&, const CurrentTerminalActor&) = default;
};

// The native basis a removed unit leaves behind, kept under its identity.
struct NativeActorBasisRecord {
  EntityID ID = 0;
  NativeActorBasis Basis;
  friend bool operator==(const NativeActorBasisRecord&, const NativeActorBasisRecord&) = default;
};

// ---- Bindings ----

// The binding's own rules and its agreement with its unit; the first rule broken.
std::optional<Error> Validate(const SourceBinding& b, const Entity& e);
// Every unit's binding in order, then no two bound units sharing an archive index or identity.
std::optional<Error> sourceBindingsFault(std::span<const Entity> units);
// The 35-byte layout; only the low byte of the token row travels in it.
void putSourceBinding(std::span<std::uint8_t> dst, const SourceBinding& b);
SourceBinding getSourceBinding(std::span<const std::uint8_t> src);

// ---- The source actor record ----

// A game-form actor record's own checks; a record of Class 0 is none and passes when all zero.
std::optional<Error> sourceActorFault(const SourceActor& source);
// The 209-byte layout of the record.
void putSourceActor(std::span<std::uint8_t> dst, const SourceActor& r);
SourceActor getSourceActor(std::span<const std::uint8_t> src);

// The unit's record as it stands now: the stored record with the live values merged in.
SourceActor SourceNow(const Entity& e);
// Installs the world's derivation of human records, replacing any earlier one.
void BindSourceDerive(World& w, SourceDerive derive);
// Whether a human record could be derived now (always for other records); nothing changes.
bool sourceDeriveReady(const World& w, std::size_t row);
// The gate every change of a unit's items, potions, scrolls, books, trades and effects asks.
bool sourceMutationReady(const World& w, std::size_t row);
// Derives the unit's record again and, for a human, publishes it; false when it has none, the
// world has no derivation or the derivation fails (the unit is then unchanged).
bool deriveSource(World& w, std::size_t row);
// Derives a changed Human record with the world's function and finishes it; false without a
// derivation or when it refuses (the unit is then unchanged).
bool deriveHumanRecord(World& w, std::size_t row, const SourceActor& r);
// Publishes a derived record and brings the unit's spell book along.
void finishSourceDerive(World& w, std::size_t row, const SourceActor& derived);
// Stores the record and writes its values into the live unit.
void publishSource(World& w, std::size_t row, const SourceActor& r);
// Raises a human's capped skills by what its modifiers add.
void liftEffectiveSkills(Entity& e, const rules::Rules& rules);

// ---- Working copies ----

// A working copy of the world for a change that commits whole or not at all. Its damage
// observation is its own, seeded with the world's events; commit hands them back. Neither
// copied nor moved, so the copy's observation stays where the copy points.
class SourceMutation {
 public:
  SourceMutation(const World& w, std::size_t row);
  SourceMutation(const SourceMutation&) = delete;
  SourceMutation& operator=(const SourceMutation&) = delete;
  ~SourceMutation();

  World& world() { return *copy_; }
  // Copies the working world over `w`, the one it was made from.
  void commit(World& w);

 private:
  std::unique_ptr<World> copy_;
  std::unique_ptr<DamageObservation> observed_;
  DamageObservation* origin_ = nullptr;
};
SourceMutation sourceMutationCopy(const World& w, std::size_t row);

// ---- Changes through the record ----

// One item effect times `multiplier` applied to the record, published and derived; false when
// the kind is refused, the unit has no record or the derivation fails (the callers then drop
// their working copy).
bool sourceItemEffect(World& w, std::size_t row, std::uint8_t kind, std::uint8_t mode,
                      std::uint32_t operand, std::int32_t multiplier);
// All effects of an item, put on (+1) or taken off (-1); stops at the first refusal.
bool sourceEquipmentEffects(World& w, std::size_t row, std::int32_t multiplier,
                            std::span<const shopitem::ItemEffect> effects);
// A potion's permanent effect on a human: stats (kinds 2 to 5), health (6) or mana (9).
bool sourcePotion(World& w, std::size_t row, std::uint16_t kind, std::int32_t amount);
// Skill experience for a human; true when the skill's level rose. The caller has checked that
// the unit is a human whose record can be derived.
bool sourceSkillAward(World& w, std::size_t row, std::int32_t skill, std::int32_t amount);
// A spell effect kind and magnitude applied as an item effect, on a working copy when
// `on_copy`; the change and whether it applied. It never fails with an error.
struct EffectChange;
Result<EffectChange> sourceEffectIn(World& w, std::size_t row, std::uint8_t kind,
                                    std::int32_t magnitude, bool on_copy);

// The unit's native basis brought up to date from its live values.
NativeActorBasis nativeBasisNow(const World& w, const Entity& e);

}  // namespace vellmark::sim
