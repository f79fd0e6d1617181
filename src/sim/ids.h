// Identities and small value kinds shared by every topic of the simulation.
#pragma once

#include <cstdint>

namespace vellmark::sim {

using EntityID = std::uint32_t;

// The movement layer of a unit: 0 ground, 1 air, 2 the third layer; no other value is defined.
using Domain = std::uint8_t;
// What an attack or a pending attack aims at: 0 a unit, 1 a structure.
using AttackTargetKind = std::uint8_t;
using AttackPhase = std::uint8_t;
// 0 none, 1 dying, 2 to 4 the stages of a body; 5 and above are never stored.
using DecayStage = std::uint8_t;
using CurrentProfileBasis = std::uint8_t;
// 0 none, 1 the equipped item, 2 and 3 the unit's own spell.
using WeaponSpellSource = std::uint8_t;
// The routing mode of a world: 0 the canonical route search, 1 the optimised one.
using Mode = std::uint8_t;

inline constexpr int kPlayerSlots = 50;
inline constexpr int kRelationBytes = kPlayerSlots * kPlayerSlots;
inline constexpr int kWornSlots = 12;
inline constexpr int kRegisters = 100;
inline constexpr int kLatches = 1000;

}  // namespace vellmark::sim
