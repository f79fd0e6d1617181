// Worlds for the byte form's tests, fuzzer seeds and benchmarks: every block of the core form
// holds something, and the byte form's own sections are present.
#pragma once

#include <cstdint>

#include "sim/world.h"

namespace vellmark::testkit {

// A small world of either game (dialect 0 or 1) with every core block filled.
sim::World RichWorld(std::uint8_t dialect);
// RichWorld with every section the byte form writes: unit records, a drawing turn, runtime
// identities, current players, a dead list out of unit order and, for the second game, its
// script state; an attack notice in its footer; and an object registry holding the first
// unit's pack.
sim::World EverySectionWorld(std::uint8_t dialect);
// A world of `units` idle units on a 64 x 64 map with a sack, a stack and a worn item each.
sim::World CrowdWorld(std::size_t units);

}  // namespace vellmark::testkit
