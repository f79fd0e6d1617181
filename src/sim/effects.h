// Spell effects on the map and on units, flights and the game-form effect records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shopitem/instance.h"
#include "sim/ids.h"

namespace vellmark::sim {

inline constexpr const char* kPlainEffectClass = "Effect";
inline constexpr const char* kDirectDamageClass = "Effect_DirectDamage";

// One effect payload. For direct damage, byte 19 of DirectDamage is the least damage, byte 20
// the spread and byte 21 the school; a plain effect keeps all 24 bytes zero.
struct SavedEffect {
  std::string Class;
  std::uint8_t E3C = 0;  // the game's effect code
  std::uint8_t E3D = 0;  // 0 a single landing, else the mode of an attached effect
  std::uint32_t E40 = 0;
  std::uint8_t E0C = 0;  // the spell the payload belongs to
  std::array<std::uint8_t, 24> DirectDamage{};
  friend bool operator==(const SavedEffect&, const SavedEffect&) = default;
};

// What an area restored from a saved live area keeps of it: hits apply its payload instead of
// the formula, and its radius replaces the rule's.
struct CurrentAreaPayload {
  std::uint8_t Radius = 0;
  bool Stopped = false;  // the area ends at its next tick
  SavedEffect Payload;
  friend bool operator==(const CurrentAreaPayload&, const CurrentAreaPayload&) = default;
};

// An area effect over map cells; Mode 3 is a cost layer.
struct CellEffect {
  std::uint16_t Key = 0;
  std::uint16_t Spell = 0;
  std::uint16_t Remaining = 0;
  EntityID Caster = 0;
  bool HasCaster = false;
  std::uint16_t Power = 0;
  std::uint8_t Mode = 0;
  std::uint8_t Phase = 0;
  std::uint8_t Direction = 0;
  std::int32_t DamageMin = 0;
  std::int32_t DamageMax = 0;
  std::vector<std::uint16_t> Cells;
  std::optional<CurrentAreaPayload> Current;
  friend bool operator==(const CellEffect&, const CellEffect&) = default;
};

// An effect held by a unit; the world keeps them sorted by target, then spell.
struct AttachedEffect {
  EntityID Target = 0;
  EntityID Caster = 0;
  bool HasCaster = false;
  std::uint16_t Spell = 0;
  std::uint8_t Kind = 0;
  std::uint8_t Mode = 0;
  std::int32_t Magnitude = 0;
  std::uint16_t Remaining = 0;
  friend bool operator==(const AttachedEffect&, const AttachedEffect&) = default;
};

// One entry of the world-effect order: 1 a graph root (node number), 2 a game-form area driver
// (its ID), 3 a cell effect and 4 a spell delivery (positions in their lists).
struct WorldEffectRef {
  std::uint8_t Kind = 0;
  std::uint32_t Index = 0;
  friend bool operator==(const WorldEffectRef&, const WorldEffectRef&) = default;
};

// Counts of effect work that failed and is retried at the next tick, for headless runs to read.
struct EffectDiagnostics {
  std::uint64_t failedExpiries = 0;
  friend bool operator==(const EffectDiagnostics&, const EffectDiagnostics&) = default;
};

// The shot flight of a unit's current strike.
struct FlightRun {
  bool Active = false;
  std::uint8_t Kind = 0;
  std::uint8_t Phase = 0;
  std::uint32_t Elapsed = 0;
  friend bool operator==(const FlightRun&, const FlightRun&) = default;
};

// Five lists of the straight-line aim cone: the lateral offsets of the straight acid stream at
// stages 0..4. A row not present runs -k..k.
struct StraightCone {
  std::array<std::vector<std::int32_t>, 5> Lists;
  std::array<bool, 5> Present{};
  friend bool operator==(const StraightCone&, const StraightCone&) = default;
};

// A raise a weapon strike queued for the end of the tick.
struct ControlSpiritRaise {
  EntityID Caster = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const ControlSpiritRaise&, const ControlSpiritRaise&) = default;
};

// A fire-ball burst waiting for the end of a walk of the world's effects.
struct BurstCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t owner = 0;
  friend bool operator==(const BurstCell&, const BurstCell&) = default;
};

struct BurstState {
  // Animation phases of the fire-ball burst picture.
  std::uint16_t phases = 0;
  // The raises queued this tick, in queue order.
  std::vector<ControlSpiritRaise> raises;
  // The unit a control-spirit cast raised, while that cast is landing.
  EntityID raised = 0;
  // Bursts released during a walk of the world's effects, inserted right after it.
  std::vector<BurstCell> due;
  friend bool operator==(const BurstState&, const BurstState&) = default;
};

struct Entity;

// A projectile picture as the flights use it.
struct FlightPicture {
  bool Present = false;
  std::uint16_t Phases = 0;
  bool Homes = false;
  std::int32_t LifeTicks = 0;
  std::int32_t LifeDivisor = 0;
  bool LifePhases = false;
  bool SecondRecord = false;
  // 0: segments by distance; 1: always none.
  std::uint8_t UnitLife = 0;
  std::int32_t CellLife = 0;
  bool Drawn = false;
  friend bool operator==(const FlightPicture&, const FlightPicture&) = default;
};

// What a unit class tells the flights: its missile and where it leaves the sprite.
struct FlightClass {
  std::int32_t Projectile = 0;
  std::int32_t ShootDelay = 0;
  std::int32_t TileSize = 0;
  std::int32_t CenterX = 0;
  std::int32_t CenterY = 0;
  std::int32_t SelectionWidth = 0;
  std::int32_t SelectionHeight = 0;
  // Pixel points as (x, y) pairs, a pair per eighth of a turn.
  std::vector<std::int32_t> ShootOffset;
  friend bool operator==(const FlightClass&, const FlightClass&) = default;
};

// The flight class number of a unit record.
using FlightClassRule = std::function<std::int32_t(Entity)>;

struct FlightProfile {
  // 0: the step produces its flights; 1: the front end releases them after the step.
  std::uint8_t Release = 0;
  bool StartFromMovedCaster = false;
  bool ShotsNeedArt = false;
  friend bool operator==(const FlightProfile&, const FlightProfile&) = default;
};

// What the flights read of the install; only ever replaced whole.
struct FlightInputs {
  std::map<std::int32_t, FlightPicture> Pictures;
  std::map<std::int32_t, FlightClass> Classes;
  FlightClassRule ClassRule;
  FlightProfile Profile;
};

inline constexpr const char* kSpellEffectClass = "SpellEffect";
inline constexpr const char* kPointEffectClass = "PointEffect";
inline constexpr const char* kAreaEffectClass = "AreaEffect";
inline constexpr const char* kSpellTransportClass = "SpellTransport";

// One of the game's spell effects in tree form. SE fields belong to every effect, PE to a
// point effect, AE to an area effect and ST to a transport; a transport's children are shared
// where two transports lead to the same effect.
struct SavedSpellEffect {
  std::string Class;
  std::uint8_t SE40 = 0;  // finished
  std::uint8_t SE41 = 0;  // hostile
  std::optional<SavedEffect> PE48;
  std::uint32_t PE44 = 0;
  // Painted flag, radius, wall direction in bits 5..7, stage counter.
  std::array<std::uint8_t, 4> AE48{};
  std::uint16_t AE4C = 0;  // area countdown
  std::optional<SavedEffect> AE44;
  std::shared_ptr<SavedSpellEffect> ST44;  // primary
  std::shared_ptr<SavedSpellEffect> ST48;  // fallback
  std::uint16_t ST4C = 0;                  // transport countdown
  // Compares through the children, not their addresses.
  friend bool operator==(const SavedSpellEffect& a, const SavedSpellEffect& b);
};

// One node of the saved spell graph; links are 1-based node numbers, 0 for none.
struct SavedSpellNode {
  SavedSpellEffect Value;
  std::uint16_t Spell = 0;
  std::uint32_t Primary = 0;
  std::uint32_t Fallback = 0;
  EntityID Target = 0;
  bool HasTarget = false;
  bool Retired = false;
  EntityID Caster = 0;
  bool HasCaster = false;
  friend bool operator==(const SavedSpellNode&, const SavedSpellNode&) = default;
};

// A projectile in flight as the game stores it; positions in 1/256 cell.
struct SavedProjectile {
  std::uint16_t ID = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Z = 0;
  std::int32_t Picture = 0;
  std::int32_t Dir = 0;
  std::int32_t Phase = 0;
  std::int32_t LastAction = 0;
  std::int32_t Action = 0;
  std::int32_t ActionDir = 0;
  std::int32_t ActionTarget = 0;
  std::int32_t ActionX = 0;
  std::int32_t ActionY = 0;
  std::int32_t ActionZ = 0;
  std::int32_t ActionPhase = 0;
  std::int32_t ActionSegments = 0;
  std::int32_t ActionSpell = 0;
  friend bool operator==(const SavedProjectile&, const SavedProjectile&) = default;
};

// The world's projectile table: records kept in the order of `IDs`, the game's list order.
struct SavedProjectiles {
  std::uint16_t FreeIndex = 0;
  std::vector<std::uint16_t> IDs;
  std::vector<SavedProjectile> Items;
  friend bool operator==(const SavedProjectiles&, const SavedProjectiles&) = default;
};

// What moves one projectile record each tick.
struct SavedProjectileDriver {
  std::uint16_t ID = 0;
  std::uint16_t Phases = 0;
  // A unit, or a structure when `TargetStructure`.
  EntityID Target = 0;
  bool HasTarget = false;
  bool Retired = false;
  bool TargetDetached = false;
  bool TargetStructure = false;
  std::uint32_t Owner = 0;
  friend bool operator==(const SavedProjectileDriver&, const SavedProjectileDriver&) = default;
};

// An area spell effect of the game kept running in the game's form. Mode 1 is a blast, 2 a
// staged area and 3 a lasting area on the game-form cell layers.
struct SavedAreaDriver {
  std::uint32_t ID = 0;
  // Position of the area's effect in the world's saved spell effects; -1 once finished.
  std::int32_t Root = -1;
  std::uint32_t Identity = 0;
  std::uint16_t Key = 0;
  std::uint8_t Layer = 0;
  std::uint8_t Mode = 0;
  std::uint16_t Spell = 0;
  // A lasting area's cells, ascending.
  std::vector<std::uint16_t> Cells;
  friend bool operator==(const SavedAreaDriver&, const SavedAreaDriver&) = default;
};

using SavedObjectToken = shopitem::SavedObjectToken;

struct SavedWorldEffects {
  // Each list ascending by ID.
  std::vector<SavedAreaDriver> Areas;
  std::vector<SavedProjectileDriver> Projectiles;
  std::vector<SavedObjectToken> Tokens;
  friend bool operator==(const SavedWorldEffects&, const SavedWorldEffects&) = default;
};

struct SavedSpellGraph {
  // Node n is element n - 1. Absent and empty lists differ.
  std::optional<std::vector<SavedSpellNode>> Nodes;
  std::optional<std::vector<std::uint32_t>> Roots;
  friend bool operator==(const SavedSpellGraph&, const SavedSpellGraph&) = default;
};

}  // namespace vellmark::sim
