// The attack, defence and modifier blocks of a human's record, kept apart from the record itself
// so that the simulation's copy of the record can hold them without the record's operations.
#pragma once

#include <array>
#include <cstdint>

namespace vellmark::data {

struct HumanAttack {
  std::uint16_t ToHit = 0;
  std::array<std::uint16_t, 6> Skill{};
  std::uint8_t DamageBase = 0;
  std::uint8_t DamageSpread = 0;
  std::uint8_t Active = 0;  // school slot of the weapon in use, 0 to 5
  std::uint8_t SecondBase = 0;
  std::uint8_t SecondSpread = 0;
  std::uint8_t ElementalBase = 0;
  std::uint8_t ElementalSpread = 0;
  std::uint8_t ElementalKind = 0;  // 1 to 5
  std::array<std::uint8_t, 2> Tail{};
  friend bool operator==(const HumanAttack&, const HumanAttack&) = default;
};

// Entry 0 of each array is carried from the modifier; entries 1 to 5 are the elemental
// protections and the weapon-kind resistances.
struct HumanDefence {
  std::uint16_t Defence = 0;
  std::uint16_t Absorption = 0;
  std::array<std::uint16_t, 6> Protection{};
  std::array<std::uint8_t, 6> Resistance{};
  friend bool operator==(const HumanDefence&, const HumanDefence&) = default;
};

// What worn items and effects add. The 16-bit amounts are two's-complement: they are read as
// signed wherever they enter arithmetic.
struct HumanModifier {
  std::array<std::int8_t, 4> StatCap{};
  std::uint16_t Speed = 0;
  std::uint16_t Capacity = 0;
  std::uint16_t HealthMax = 0;
  std::uint16_t HealthRegeneration = 0;
  std::uint16_t ManaMax = 0;
  std::uint16_t ManaRegeneration = 0;
  std::uint16_t Sight = 0;  // 1/256 cell
  HumanAttack Attack;
  HumanDefence Defence;
  friend bool operator==(const HumanModifier&, const HumanModifier&) = default;
};

}  // namespace vellmark::data
