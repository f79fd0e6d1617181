// The registry's share of the world byte form: a suffix of the core form that carries the
// identity of every item place and sack that has one, and the whole registry, closed by a
// footer holding its length.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/savedobjects.h"

namespace vellmark::sim {

struct World;

// The session handle under which a scroll being read is held outside the world.
struct SavedScrollReservation {
  EntityID Caster = 0;
  std::uint64_t Handle = 0;
  friend bool operator==(const SavedScrollReservation&, const SavedScrollReservation&) = default;
};

// A decoded suffix, kept between splitting it off and applying it to the rebuilt world.
struct SavedObjectsSection {
  SavedObjects registry;
  std::vector<std::uint8_t> itemHandles;  // rows of position index and identity, 12 bytes each
  std::vector<std::uint8_t> sackHandles;  // rows of sack index and identity
  std::vector<SavedScrollReservation> reservations;
  bool legacy = false;  // written in schema 1
};

// Visits every item place of the world in the suffix's order, numbered from 0, empty places
// included: the sacks' items, the carried stacks, the worn slots, the scrolls being read.
void eachSavedObjectHandle(
    World& w, const std::function<void(std::uint32_t, std::uint16_t, SavedObjectID&)>& visit);
void eachSavedObjectHandle(
    const World& w, const std::function<void(std::uint32_t, std::uint16_t, SavedObjectID)>& visit);

// The suffix's length (0 for an empty suffix), or why the world cannot be written.
Result<std::uint64_t> savedObjectsBinarySize(const World& w);
void appendSavedObjectStack(std::vector<std::uint8_t>& b, const ItemStack& s);
// Appends the suffix and its footer.
void appendSavedObjects(const World& w, std::vector<std::uint8_t>& b);

struct SplitSavedObjects {
  std::span<const std::uint8_t> rest;
  std::optional<SavedObjectsSection> section;  // none for an empty suffix
};
// Takes the suffix off the end of the bytes, reads and checks it whole.
Result<SplitSavedObjects> splitSavedObjects(std::span<const std::uint8_t> b);
// Puts the identities back into the rebuilt world and installs the registry.
Status applySavedObjects(World& w, const std::optional<SavedObjectsSection>& section);

}  // namespace vellmark::sim
