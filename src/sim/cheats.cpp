#include "sim/cheats.h"

#include <limits>

#include "gofmt/gofmt.h"
#include "sim/actors.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kGodValue = 100;

void setByte(std::span<std::uint8_t> block, std::uint64_t& known, std::size_t at,
             std::uint8_t value) {
  block[at] = value;
  known |= std::uint64_t{1} << at;
}

void setWord(std::span<std::uint8_t> block, std::uint64_t& known, std::size_t at,
             std::uint16_t value) {
  setByte(block, known, at, static_cast<std::uint8_t>(value));
  setByte(block, known, at + 1, static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

bool CheatGod(World& w, EntityID id) {
  const std::int64_t found = indexOfEntity(w.entities, id);
  if (found < 0) return false;
  Entity& e = w.entities[static_cast<std::size_t>(found)];
  // A game-form actor record keeps its own modifier block, which this build does not carry yet:
  // such a unit is left as it is.
  if (e.ActorLoad.Source.Class != 0) return false;
  NativeActorBasis& b = e.NativeBasis;
  for (std::size_t j = 0; j < 6; ++j) {
    setWord(b.Modifier, b.ModifierKnown, 46 + 2 * j, kGodValue);
    setByte(b.Modifier, b.ModifierKnown, 58 + j, kGodValue);
  }
  b.ModifierPresent = true;
  b.DefencePresent = true;
  std::uint64_t defence_known = b.DefenceKnown;
  // A human's armour decides its other protections; only the first is raised.
  const std::size_t raised = e.Humanoid ? 1 : 6;
  for (std::size_t j = 0; j < raised; ++j) {
    setWord(b.Defence, defence_known, 4 + 2 * j, kGodValue);
    setByte(b.Defence, defence_known, 16 + j, kGodValue);
  }
  b.DefenceKnown = static_cast<std::uint32_t>(defence_known);
  if (!e.Humanoid) {
    e.Protection.fill(kGodValue);
    e.Resistance.fill(kGodValue);
  }
  return true;
}

bool CheatAddGold(World& w, std::uint32_t slot, std::uint32_t amount) {
  if (slot >= kPlayerSlots) return false;
  std::uint32_t& purse = w.purses[slot];
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - purse;
  purse += amount < room ? amount : room;
  return true;
}

void SetSafeMode(World& w, bool on) {
  w.safeMode = on;
}

void SetSmoothRegen(World& w, bool on) {
  w.smoothRegen = on;
}

Status cheatPickupEach(World& w, EntityID id, const PickupStep& pickup) {
  if (indexOfEntity(w.entities, id) < 0) {
    return errs::fail(gofmt::errorf("sim: cheat pickup names absent entity %d", id));
  }
  if (!cheatHoldingCapacity(w, {}, nullptr, true)) {
    return errs::fail("sim: cheat pickup holdings exceed bounded item/effect values");
  }
  // On a copy, so that a failing sack leaves the sacks taken before it on the ground too.
  World copy = w;
  while (!copy.sacks.empty()) {
    const Sack offered = copy.sacks.front();
    VM_CHECK(pickup(copy, offered));
    if (!copy.sacks.empty() && copy.sacks.front().X == offered.X &&
        copy.sacks.front().Y == offered.Y) {
      return errs::fail(
          gofmt::errorf("sim: cheat pickup left the sack at (%d,%d)", offered.X, offered.Y));
    }
  }
  w = std::move(copy);
  return {};
}

Result<EntityID> CheatSummon(World& w, std::span<const ItemStack> stacks, std::int32_t x,
                             std::int32_t y, Entity unit, const WornSlots& worn) {
  if (x < 0 || x >= w.bounds.Width || y < 0 || y >= w.bounds.Height) {
    return errs::fail("sim: cheat summon anchor is outside map");
  }
  return createActor(w, stacks, x, y, nearestFreeCell(x, y), false, std::move(unit), worn);
}

}  // namespace vellmark::sim
