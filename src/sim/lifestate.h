// Life states: whether a unit counts as alive, dead, downed, a corpse ... is one of twelve tests
// over its health, its maximum health and its undying flag, and every topic asks through them.
#pragma once

#include <cstdint>

namespace vellmark::sim {

struct Entity;

enum class LifeState : std::uint8_t {
  Alive = 0,
  Living = 1,
  Downed = 2,
  Dead = 3,
  AtMostZero = 4,
  AboveZero = 5,
  Negative = 6,
  Corpse = 7,
  BelowRemoval = 8,
  BelowTenThousand = 9,
  NotNegative = 10,
  BelowCorpse = 11,
};

// Whether test `state` holds; any state number outside 0..11 never holds.
bool Holds(LifeState state, std::int64_t health, std::int64_t maximum, bool undying);

// Health below this is past the cutoff: no target, no blows reported, no blow experience.
inline constexpr std::int32_t kBlowCutoff = -9;

// Unit predicates.
bool InLife(const Entity& e, LifeState state);
bool Alive(const Entity& e);
bool Living(const Entity& e);
bool Downed(const Entity& e);
bool Dead(const Entity& e);
// A corpse (health at most -10, not undying) is no ordinary target.
bool OrdinaryTargetable(const Entity& e);
bool restorativeTargetable(const Entity& e);
bool Dying(const Entity& e);
bool Restorable(const Entity& e);

}  // namespace vellmark::sim
