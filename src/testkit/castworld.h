// A small world for casting tests: a mage, a unit to cast at, and a spell table whose rows
// reach the arms the casting code branches on.
#pragma once

#include <cstdint>

#include "sim/world.h"

namespace vellmark::testkit {

// Spell identities of castWorld's table, named by what their rows do.
inline constexpr std::uint16_t kCastBolt = 1;     // a damaging unit spell, school 1
inline constexpr std::uint16_t kCastHeal = 6;     // a restorative unit spell
inline constexpr std::uint16_t kCastInert = 9;    // aims at units, applies nothing
inline constexpr std::uint16_t kCastDrain = 11;   // applies, but aims at no unit
inline constexpr std::uint16_t kCastPrism = 14;   // prismatic rays
inline constexpr std::uint16_t kCastShield = 18;  // a point effect without an effect kind
inline constexpr std::uint16_t kCastTeleport = 26;

// Mage 1 (owner 1) at (4, 4) with 20 of 20 mana, sight 8 and every table spell known (and
// spell 3, which has no row), facing unit 2 (owner 2, 25 of 30 health) two cells east, on a
// 16 by 16 map of the second game when `second`.
sim::World castWorld(bool second);

}  // namespace vellmark::testkit
