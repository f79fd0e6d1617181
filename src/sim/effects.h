// Spell effects on the map and on units, flights and the game-form effect records.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/ids.h"

namespace vellmark::sim {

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
  std::int32_t Elapsed = 0;
  friend bool operator==(const FlightRun&, const FlightRun&) = default;
};

// Five lists of the straight-line aim cone: the lateral offsets of the straight acid stream at
// stages 0..4. A row not present runs -k..k.
struct StraightCone {
  std::array<std::vector<std::int32_t>, 5> Lists;
  std::array<bool, 5> Present{};
  friend bool operator==(const StraightCone&, const StraightCone&) = default;
};

struct BurstState {
  std::vector<std::int32_t> phases;
  // The unit a control-spirit cast raised, while that cast is landing.
  EntityID raised = 0;
  friend bool operator==(const BurstState&, const BurstState&) = default;
};

struct FlightInputs {
  friend bool operator==(const FlightInputs&, const FlightInputs&) = default;
};

struct SpellCreatures {
  friend bool operator==(const SpellCreatures&, const SpellCreatures&) = default;
};

struct SavedSpellEffect {
  friend bool operator==(const SavedSpellEffect&, const SavedSpellEffect&) = default;
};

struct SavedProjectile {
  friend bool operator==(const SavedProjectile&, const SavedProjectile&) = default;
};

struct SavedWorldEffects {
  friend bool operator==(const SavedWorldEffects&, const SavedWorldEffects&) = default;
};

struct SavedSpellGraph {
  friend bool operator==(const SavedSpellGraph&, const SavedSpellGraph&) = default;
};

}  // namespace vellmark::sim
