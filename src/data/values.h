// The value groups that the definition tables, the derivations and the records of living
// characters share: the four stats, the protections and resistances, and the additive attack
// and defence values.
#pragma once

#include <array>
#include <cstdint>

namespace vellmark::data {

// The four stats, Body, Reaction, Mind and Spirit, in that order wherever they are counted.
template <class T>
struct BasicStatBlock {
  T Body = 0;
  T Reaction = 0;
  T Mind = 0;
  T Spirit = 0;

  std::array<T, 4> Values() const { return {Body, Reaction, Mind, Spirit}; }

  friend bool operator==(const BasicStatBlock&, const BasicStatBlock&) = default;
};
using StatBlock = BasicStatBlock<std::int32_t>;

// The five elemental protections and the five weapon-kind resistances.
struct ProtectionBlock {
  std::array<std::int32_t, 5> Protection{};
  std::array<std::int32_t, 5> Resistance{};

  friend bool operator==(const ProtectionBlock&, const ProtectionBlock&) = default;
};

// To-hit, damage, defence and absorption: the values a weapon, worn gear or a definition gives
// and that add up in a derivation.
struct CombatValues {
  std::int32_t ToHit = 0;
  std::int32_t DamageBase = 0;
  std::int32_t DamageSpread = 0;
  std::int32_t Defence = 0;
  std::int32_t Absorption = 0;

  friend bool operator==(const CombatValues&, const CombatValues&) = default;
};

}  // namespace vellmark::data
