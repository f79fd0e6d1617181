// The world: the whole state of one running mission, and the unit record it keeps.
//
// World and Entity are plain records: topics (tick, walk, attack, items, spells, effects,
// scripts, groups, byte form) add behaviour in their own files and never reshape them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/terrainmap.h"
#include "errs/errs.h"
#include "rules/rules.h"
#include "sim/actordefinition.h"
#include "sim/cells.h"
#include "sim/diary.h"
#include "sim/draws.h"
#include "sim/effects.h"
#include "sim/groups.h"
#include "sim/ids.h"
#include "sim/items.h"
#include "sim/lifestate.h"
#include "sim/profile.h"
#include "sim/relations.h"
#include "sim/script.h"
#include "sim/source.h"
#include "sim/spells.h"
#include "sim/structures.h"
#include "sim/unitstate.h"

namespace vellmark::sim {

// One unit. The world keeps units by value, sorted by strictly increasing ID.
struct Entity {
  sim::SourceBinding SourceBinding;
  NativeActorBasis NativeBasis;
  EntityID ID = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t TargetX = 0;
  std::int32_t TargetY = 0;
  std::int32_t Class = 0;
  bool HasTarget = false;
  std::uint8_t Stall = 0;
  WalkRefresh Walk;
  std::int32_t HP = 0;
  std::int32_t MaxHP = 0;
  std::int32_t Withdraw = 0;
  std::int32_t Wimpy = 0;
  sim::Domain Domain = 0;
  std::int32_t Speed = 0;
  std::int32_t SpeedModifier = 0;
  std::uint16_t Transit = 0;
  std::uint16_t TransitTotal = 0;
  NativeStride Stride;
  std::uint8_t GroupSpeed = 0;
  std::uint8_t Facing = 0;
  std::uint8_t DesiredFacing = 0;
  std::uint8_t TurnRemaining = 0;
  std::uint8_t TurnTotal = 0;
  sim::TurnState TurnState;
  sim::HeldOrder HeldOrder;
  std::array<std::uint32_t, 3> BodyReferences{};
  std::array<std::int32_t, 4> PotionStats{};
  std::array<std::int32_t, 4> PotionHeadroom{};
  std::uint32_t Group = 0;
  std::uint32_t Owner = 0;
  bool SuppressCorpseLoot = false;
  bool SuppressRewards = false;
  std::uint32_t Purse = 0;
  EntityID KillCreditSource = 0;
  bool HasKillCredit = false;
  std::int8_t KillCreditSpell = 0;
  std::uint8_t ScanRange = 0;
  std::uint8_t SeeInvisible = 0;
  std::uint8_t Reach = 0;
  EntityID AttackTarget = 0;
  sim::AttackTargetKind AttackTargetKind = 0;
  bool HasAttackTarget = false;
  EntityID PendingAttackTarget = 0;
  sim::AttackTargetKind PendingAttackTargetKind = 0;
  bool HasPendingAttackTarget = false;
  sim::PendingOrder PendingOrder;
  std::uint16_t AdmittedBookSpell = 0;
  bool AcquirePursuit = false;
  bool PursuitIdle = false;
  PursuitSearch Pursuit;
  sim::AttackPhase AttackPhase = 0;
  std::int32_t AttackCountdown = 0;
  sim::FlightRun FlightRun;
  bool ClientClassFixed = false;
  std::int32_t AttackCharge = 0;
  std::int32_t AttackRelax = 0;
  bool Humanoid = false;
  std::int32_t ToHit = 0;
  std::int32_t Defence = 0;
  std::int32_t Absorption = 0;
  std::int32_t DamageBase = 0;
  std::int32_t DamageSpread = 0;
  bool AlwaysHits = false;
  bool Undying = false;
  std::int32_t Load = 0;
  std::int32_t Capacity = 0;
  sim::HumanMovement HumanMovement;
  sim::ActorLoad ActorLoad;
  DecayStage Decay = 0;
  bool CorpseDecayed = false;
  std::uint16_t Dwell = 0;
  std::int32_t DyingTime = 0;
  std::uint8_t ActorState = 0;
  RetreatContinuation Retreat;
  std::int32_t PatrolHeadX = 0;
  std::int32_t PatrolHeadY = 0;
  std::int32_t PatrolTailX = 0;
  std::int32_t PatrolTailY = 0;
  std::uint8_t PatrolLeg = 0;
  std::int32_t PostX = 0;
  std::int32_t PostY = 0;
  std::int32_t Mana = 0;
  std::int32_t MaxMana = 0;
  std::int32_t HealthRegenPeriod = 0;
  std::int32_t ManaRegenPeriod = 0;
  std::int32_t HealthRegeneration = 0;
  std::int32_t ManaRegeneration = 0;
  sim::ActionClock ActionClock;
  AttackNotice attackNotice;
  std::int32_t RotationSpeed = 0;
  sim::SecondaryDamage SecondaryDamage;
  std::uint8_t SecondBase = 0;
  std::uint8_t SecondSpread = 0;
  sim::CurrentProfileBasis CurrentProfileBasis = 0;
  std::uint8_t HealthHundredths = 0;
  std::uint8_t ManaHundredths = 0;
  std::uint32_t CommandGroup = 0;
  std::array<std::int32_t, 6> SkillXP{};
  std::int32_t Reaction = 0;
  std::int32_t Mind = 0;
  std::int32_t Spirit = 0;
  std::int32_t XPValue = 0;
  std::int32_t TypeID = 0;
  std::int32_t GoldChance = 0;
  std::int32_t TreasureMin = 0;
  std::int32_t TreasureMax = 0;
  DeathItemRoll DeathItem;
  std::uint8_t XPSlot = 0;
  bool GainsXP = false;
  std::uint32_t KnownSpells = 0;
  Spellbook Book;
  std::array<CreatureSpell, 3> CreatureSpells{};
  std::array<std::int32_t, 6> Skill{};
  sim::NativeTraining NativeTraining;
  sim::NativeClass NativeClass;
  std::uint16_t WeaponSpell = 0;
  std::int32_t WeaponSpellLevel = 0;
  sim::WeaponSpellSource WeaponSpellSource = 0;
  std::uint16_t AutoSpell = 0;
  std::uint8_t CastWait = 0;
  std::uint16_t SpellFX = 0;
  std::uint8_t SpellFXSpell = 0;
  std::array<std::int32_t, 5> Protection{};
  std::array<std::uint8_t, 5> Resistance{};
  std::uint8_t TokenSize = 0;
  EntityID EscortTarget = 0;
  bool HasEscortTarget = false;
  std::uint8_t EscortRange = 0;
  std::uint8_t EscortOrder = 0;
  bool EscortTurnPending = false;
  bool OffMap = false;
  std::uint16_t MapUnitID = 0;
  std::uint16_t KindWord = 0;
  std::int32_t MainSkill = 0;
  EntityID summonKey = 0;
  VictimKindList victimKinds;
  std::uint32_t deadRank = 0;
  std::int32_t AreaHitCount = 0;

  friend bool operator==(const Entity&, const Entity&) = default;
};

// A complete unit a summon or a raise makes: its record, pack and worn items, by name.
struct SpellCreature {
  std::string Name;
  Entity Actor;
  std::vector<ItemStack> Pack;
  WornSlots Worn{};
  friend bool operator==(const SpellCreature&, const SpellCreature&) = default;
};

// What the world keeps of a unit that left the unit list: its worn items and carried stacks in
// passive form and, for a body the engine made itself, its entity record.
struct PassiveBody {
  EntityID ID = 0;
  std::optional<sim::Entity> Body;
  WornSlots Worn{};
  std::vector<ItemStack> Carried;
  friend bool operator==(const PassiveBody&, const PassiveBody&) = default;
};

struct Bounds {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// A cell of a unit's long route.
struct Cell {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A player slot's automatic-healing policy: its units keep `Percent` of their maximum mana in
// reserve when they heal on their own.
struct AutoHealingPolicy {
  bool Present = false;
  std::uint32_t Percent = 0;
  friend bool operator==(const AutoHealingPolicy&, const AutoHealingPolicy&) = default;
};

// The planes a world is built on, as the map loader read them.
struct Terrain {
  std::vector<std::uint8_t> Block;
  std::vector<std::uint8_t> Cost;
  std::vector<std::uint8_t> Height;
  // The game's own cell planes, when the installed map carries them.
  std::optional<SavedCellPlanes> Base;
  std::vector<std::uint8_t> Overlay;
  // A failure the caller met reading the installed planes; the constructor refuses it.
  std::optional<Error> BaseFault;
  // Occupy the mission-start cells.
  bool StartSlots = false;
};

// The constructor's input besides the units.
struct WorldSetup {
  sim::Terrain Terrain;
  std::vector<std::uint8_t> Relations;
  std::vector<Sack> Sacks;
  std::vector<sim::Stock> Stock;
  std::vector<SpellRule> Spells;
  GhostTemplate Ghost;
  std::vector<Structure> Structures;
};

struct BuildRules {
  bool HeroBodyRaise = false;
  int DeathSackCap = 0;
  std::optional<data::PathFinding> Path;
  std::optional<data::Scanning> Scan;
  friend bool operator==(const BuildRules&, const BuildRules&) = default;
};

// Collectors a step installs for its own duration.
struct DamageObservation;
struct CastObservation;

// A function over the spell table (the second game's arm assignment).
using RowArms = std::function<void(std::vector<SpellRule>&)>;
// The front end's class of a unit from what it wears.
using EquipmentClass = std::function<std::int32_t(const Entity&, const WornSlots&)>;

// The players' current identities and participants (sim/players.h).
struct CurrentPlayerState;

struct World {
  // Clock and tick scope.
  std::uint64_t tick = 0;
  bool hasSessionClock = false;
  std::uint32_t fullTick = 0;
  std::set<EntityID> turnSteps;
  bool turnStepScope = false;

  // Per-step observers.
  DamageObservation* damageObservation = nullptr;
  CastObservation* castObservation = nullptr;
  EquipmentClass equipmentClass;

  // Randomness and rules.
  Rng rng;
  rules::Rules rules;
  GameProfile game;
  std::optional<GameProfile> formGame;
  BuildRules build;
  bool safeMode = false;
  bool smoothRegen = false;
  SourceDerive sourceDerive;
  RowArms rowArms;
  sim::StraightCone straightCone;

  // Map: planes of one byte per cell, row-major (row * Width + column).
  sim::Bounds bounds;
  sim::Mode mode = 0;
  std::vector<std::uint8_t> grid;
  std::vector<std::uint8_t> cost;
  std::vector<std::uint8_t> height;
  std::optional<SavedCellPlanes> savedCellPlanes;
  std::vector<std::uint16_t> scorchedCells;
  sim::AreaCosts areaCosts;
  bool areaCostLive = false;
  CostWindow costWindow;
  std::vector<detail::CellTail> cellTails;
  // Structure blocking comes from the game's own cell planes (set with the structure slots).
  bool nativeStructurePlanes = false;

  // Players.
  sim::Relations relations;
  std::array<std::uint32_t, kPlayerSlots> purses{};
  std::array<std::uint8_t, kPlayerSlots> formations{};
  std::array<AutoHealingPolicy, kPlayerSlots> autoHealing{};
  std::array<std::uint8_t, kPlayerSlots> autoCastSetting{};
  // Never changed in place: a change installs a new state, so copies keep the old one.
  std::shared_ptr<const CurrentPlayerState> currentPlayers;

  // Units and their parallel lists, one element per unit at the same index.
  std::vector<sim::Entity> entities;
  std::vector<std::vector<Cell>> routes;
  std::vector<std::vector<ItemStack>> carried;
  std::vector<WornSlots> equipment;
  std::uint64_t entityIDFloor = 0;
  // Absent: the on-map actors in identity order.
  std::optional<std::vector<EntityID>> actorTraversal;
  std::vector<MoverRecord> movers;
  std::vector<SavedActorCell> cellRecords;
  std::optional<SavedActorMotionState> savedMotion;
  // Grows whenever a game-form motion stops driving its unit or ends its crossing; a scratch
  // counted at another value must be counted again.
  std::uint64_t motionEpoch = 0;

  // Groups.
  std::vector<GroupAI> groups;
  std::optional<SavedGroupState> savedGroups;
  // The units that started an engage cast in the current engagement pass.
  std::vector<EntityID> engageDrew;
  std::vector<Outpost> outposts;

  // Items.
  std::vector<Sack> sacks;
  std::vector<ItemWeight> itemWeights;
  MergeOperands mergeOperands;
  sim::DeathItems deathItems;
  std::optional<SavedObjects> savedObjects;

  // Spells and effects.
  std::vector<SpellRule> spells;
  GhostTemplate ghost;
  std::vector<SpellCreature> spellCreatures;
  BurstState burst;
  std::vector<detail::ScriptCast> casts;
  std::vector<BookCast> bookCasts;
  std::vector<SpellDelivery> deliveries;
  std::vector<ScrollCast> scrollCasts;
  std::vector<CellEffect> effects;
  std::vector<AttachedEffect> attached;
  std::vector<BuildingCaster> buildingCasters;
  std::vector<BuildingCaster> authoredBuildingCasters;
  std::optional<FlightInputs> flightInputs;
  std::vector<SavedSpellEffect> savedSpellEffects;
  SavedProjectiles savedProjectiles;
  std::optional<SavedWorldEffects> savedWorldEffects;
  std::optional<SavedSpellGraph> savedSpellGraph;
  // Absent while the order of creation is the canonical one.
  std::optional<std::vector<WorldEffectRef>> effectOrder;
  bool effectWalking = false;
  EffectDiagnostics effectDiagnostics;

  // Script.
  ScriptRef script;
  std::optional<Kes2ScriptState> kes2;
  std::array<std::int32_t, kRegisters> registers{};
  std::array<std::uint8_t, kLatches> latches{};
  std::uint32_t won = 0;
  std::uint32_t lost = 0;
  // 0 undecided, 1 won, 2 lost.
  std::uint8_t outcome = 0;
  std::vector<std::int32_t> scriptVars;
  std::vector<std::int32_t> scriptResults;
  std::vector<std::uint8_t> latchTail;
  std::vector<ScriptCell> scriptCells;
  std::vector<ScriptGlobal> globals;
  std::array<std::uint8_t, 48> rawSessionHead{};
  std::array<std::uint8_t, 400> rawSessionMid{};

  // Structures, sorted by ID.
  std::vector<Structure> structures;
  std::vector<std::pair<std::uint32_t, std::int32_t>> structureSlots;
  bool hasSavedStructures = false;
  std::vector<SavedStructure> savedStructures;
  std::vector<SavedStructureCell> savedStructureCells;
  std::vector<StructureUse> structureUses;
  bool visits = false;
  std::vector<EntityID> visitors;

  // Game-form records kept for round trips.
  std::vector<OriginalDeadRecord> originalDead;
  std::vector<CurrentTerminalActor> currentTerminalActors;
  std::vector<NativeActorBasisRecord> removedNativeBases;
  std::vector<PassiveBody> passiveBodies;
  std::vector<std::uint16_t> runtimeOrphans;
  std::vector<SavedCellRecord> savedCellRecords;
  std::vector<SavedDiary> savedDiaries;
  sim::Diary diary;
  sim::LoadedRecord loadedRecord = 0;

  // Accessors; none changes the world.
  std::uint64_t Tick() const { return tick; }
  sim::Bounds Bounds() const { return bounds; }
  // A copy of the relation bytes; a world without a table answers kRelationBytes zero bytes.
  std::vector<std::uint8_t> Relations() const;
  // The first row of the spell table with that ID, and true; a zero row and false otherwise.
  std::pair<SpellRule, bool> Spell(std::uint16_t id) const;
  struct Casting {
    std::uint16_t spell = 0;
    std::uint8_t remaining = 0;
    bool ok = false;
  };
  // The spell the unit is casting now and the ticks left of it.
  Casting CastingSpell(EntityID id) const;
  // Copies of the units in identity order, each with its native basis brought up to date.
  std::vector<sim::Entity> Entities() const;
  std::pair<sim::Entity, bool> Entity(EntityID id) const;
  // The live list, for readers inside the package.
  std::span<const sim::Entity> EntityView() const { return entities; }
  bool EntityAlive(EntityID id) const;
  std::vector<Structure> Structures() const { return structures; }
  // The unit's long route as (column, row) pairs; empty when the unit is unknown.
  std::vector<Cell> Route(EntityID id) const;
  std::uint8_t costAt(std::int32_t column, std::int32_t row) const;
  std::uint8_t heightAt(std::int32_t column, std::int32_t row) const;
};

// Builds a world from a unit list and a setup record; the caller's list is never changed.
Result<World> NewStructuredWorld(std::uint64_t seed, std::int32_t width, std::int32_t height,
                                 Mode mode, std::span<const Entity> units, ScriptRef script,
                                 WorldSetup setup);
// The same with no ghost template and no structures.
Result<World> NewStockedSpelledWorld(std::uint64_t seed, std::int32_t width, std::int32_t height,
                                     Mode mode, std::span<const Entity> units, ScriptRef script,
                                     Terrain terrain, std::vector<std::uint8_t> relations,
                                     std::vector<Sack> sacks, std::vector<Stock> stock,
                                     std::vector<SpellRule> spells);

// The index of the unit with that identity in an identity-sorted list, or -1.
std::int64_t indexOfEntity(std::span<const Entity> entities, EntityID id);
// The position at which a unit of that identity keeps the list sorted.
std::size_t entityInsertPosition(std::span<const Entity> entities, EntityID id);

// The cell count of a plane for bounds: width*height, 0 when either is not positive.
std::size_t cellCount(std::int32_t width, std::int32_t height);
// A copy of a block plane whose cells keep their reserved bits clear (bits 3 to 7, or 4 to 7
// when `native_planes` is set); empty input gives an all-zero plane.
Result<std::vector<std::uint8_t>> newGrid(std::int32_t width, std::int32_t height,
                                          std::span<const std::uint8_t> cells,
                                          std::optional<std::uint8_t> native_planes);
// A copy of a plane; empty input gives one filled with `fill`.
Result<std::vector<std::uint8_t>> newPlane(std::int32_t width, std::int32_t height,
                                           std::span<const std::uint8_t> cells, std::uint8_t fill,
                                           std::string_view name);

// Entity invariants: none, or the first fault found.
std::optional<Error> patrolFault(const Entity& e);
std::optional<Error> decayFault(const Entity& e);
std::optional<Error> transitFault(const Entity& e);
std::optional<Error> experienceSlotFault(std::uint8_t slot);
std::optional<Error> reachFault(const Entity& e);
std::optional<Error> regenFault(const Entity& e);

}  // namespace vellmark::sim
