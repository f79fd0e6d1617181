// Perception: whether one unit perceives another, from the AI sight planes, invisibility, the
// see-invisible range of observers, own or allied sides and group detection, under one of five
// sight rules the caller picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/lifestate.h"
#include "sim/sight.h"
#include "sim/world.h"

namespace vellmark::sim {

struct World;
struct Entity;

// The row of the sight rules: 1 plain sight, 2 attacks and approaches, 3 hidden from a side
// and group detection, 4 the cell alone; 0 sees invisible units only within range.
using SightClass = std::uint8_t;

// The observers of one side and their combined AI sight.
struct ObserverSet {
  std::uint32_t owner = 0;
  std::vector<std::size_t> members;  // unit indices in unit order
  SightPlane stamp;
};

// One question to `perceives`. Indices outside the unit list are answered as "not there".
struct Perception {
  SightClass rule = 0;
  std::int64_t viewer = 0;
  const ObserverSet* observers = nullptr;
  std::span<const std::size_t> members;
  std::uint32_t owner = 0;
  bool byOwner = false;
  std::int64_t target = 0;
  std::int32_t cellX = 0;
  std::int32_t cellY = 0;
  bool atCell = false;
  // 0: detection by Chebyshev distance of cells, 1: by the gap between the bodies' edges.
  std::uint8_t detector = 0;
};

bool perceives(const World& w, const Perception& q);
// The observers of `owner` in life state 0 that `accept` takes, with their AI sight.
template <typename Accept>
ObserverSet observersOf(const World& w, std::uint32_t owner, Accept accept);
ObserverSet observersFrom(const World& w, std::uint32_t owner, std::vector<std::size_t> members);

// The spell whose attached effect makes a unit invisible.
std::uint16_t invisibilitySpell(const World& w);
// Whether the unit at the index carries the invisibility spell's effect.
bool invisible(const World& w, std::size_t unit);
// Whether b is on a's own or an allied side.
bool ownOrAllied(const World& w, const Entity& a, const Entity& b);

// The world spell of a spell arm: the arm itself in the first game; in the second game the
// first spell rule whose arm it is, or none.
std::optional<std::uint16_t> armSpell(const World& w, std::uint16_t arm);

// The unit's attached effect of a spell: its position among the world's attached effects
// (sorted by target, then spell) and whether it exists.
std::pair<std::size_t, bool> effectIndex(const World& w, std::uint32_t target, std::uint16_t spell);
// The magnitude of the unit's attached effect of the spell, when it has one.
std::optional<std::int32_t> attachedMagnitude(const World& w, std::uint32_t target,
                                              std::uint16_t spell);
// Removes the unit's attached effect of the spell, taking its change back off the unit; true
// when there was one and it came off.
Result<bool> removeAttachedSpell(World& w, std::uint32_t target, std::uint16_t spell);

template <typename Accept>
ObserverSet observersOf(const World& w, std::uint32_t owner, Accept accept) {
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (Alive(w.entities[i]) && accept(i, w.entities[i])) members.push_back(i);
  }
  return observersFrom(w, owner, std::move(members));
}

}  // namespace vellmark::sim
