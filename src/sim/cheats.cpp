#include "sim/cheats.h"

#include <algorithm>
#include <limits>

#include "gofmt/gofmt.h"
#include "sim/actors.h"
#include "sim/casting.h"
#include "sim/items.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/savedstate.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kGodValue = 100;
constexpr std::uint16_t kCurseValue = 10;
constexpr std::uint32_t kMaxCheatStack = 65535;
constexpr std::size_t kMaxCheatEffects = 4096;
constexpr std::uint32_t kMaxCheatSpell = 31;
constexpr std::uint8_t kHumanSource = 2;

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

// The god change of a source-backed unit: its record's modifier protections and resistances.
bool godThroughSource(World& w, std::size_t row) {
  SourceMutation m = sourceMutationCopy(w, row);
  World& c = m.world();
  SourceActor r = SourceNow(c.entities[row]);
  r.Modifier.Defence.Protection.fill(kGodValue);
  r.Modifier.Defence.Resistance.fill(kGodValue);
  if (r.Class == kHumanSource) {
    if (!deriveHumanRecord(c, row, r)) return false;
  } else {
    c.entities[row].ActorLoad.Source = r;
    if (!deriveSource(c, row)) return false;
  }
  m.commit(w);
  return true;
}

// The curse of a source-backed unit: a Human record loses its experience and its four stats.
bool curseThroughSource(World& w, std::size_t row) {
  SourceMutation m = sourceMutationCopy(w, row);
  World& c = m.world();
  SourceActor r = SourceNow(c.entities[row]);
  if (r.Class != kHumanSource) return false;
  r.Experience = 0;
  r.Stats[kSourceBody] = kCurseValue;
  r.Stats[kSourceReaction] = kCurseValue;
  r.Stats[kSourceMind] = kCurseValue;
  r.Stats[kSourceSpirit] = 1;
  if (!deriveHumanRecord(c, row, r)) return false;
  m.commit(w);
  return true;
}

}  // namespace

bool CheatGod(World& w, EntityID id) {
  const std::int64_t found = indexOfEntity(w.entities, id);
  if (found < 0) return false;
  const auto row = static_cast<std::size_t>(found);
  if (w.entities[row].ActorLoad.Source.Class != 0) return godThroughSource(w, row);
  Entity& e = w.entities[row];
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

bool CheatSpell(World& w, EntityID id, std::uint32_t spell) {
  const std::int64_t found = indexOfEntity(w.entities, id);
  if (found < 0 || spell < 1 || spell > kMaxCheatSpell) return false;
  if (firstSpellRow(w.spells, spell) == nullptr) return false;
  Entity& e = w.entities[static_cast<std::size_t>(found)];
  LearnBookSpell(e, static_cast<std::uint16_t>(spell), w.spells);
  if (!refreshSavedBookRoots(w)) return false;
  const Entity& learnt = w.entities[static_cast<std::size_t>(found)];
  return learnt.Book.State != 1 && (learnt.KnownSpells >> spell & 1U) != 0;
}

bool CheatAddGold(World& w, std::uint32_t slot, std::uint32_t amount) {
  if (slot >= kPlayerSlots) return false;
  std::uint32_t& purse = w.purses[slot];
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - purse;
  purse += amount < room ? amount : room;
  return true;
}

bool CheatAddItem(World& w, EntityID id, const ItemStack& stack) {
  const std::int64_t found = indexOfEntity(w.entities, id);
  if (found < 0) return false;
  const auto row = static_cast<std::size_t>(found);
  const Entity& e = w.entities[row];
  if (stack.Item.ObjectID != 0 || stack.Item.Code == 0 || stack.Count < 1 ||
      stack.Count > kMaxCheatStack || stack.Item.Effects.size() > kMaxCheatEffects) {
    return false;
  }
  if (e.ActorLoad.Present && !e.ActorLoad.ContainerPresent) return false;
  if (!sourceMutationReady(w, row)) return false;
  const ItemStack extra[] = {stack};
  if (!cheatHoldingCapacity(w, extra, nullptr, false)) return false;
  if (ValidateWeight(stack.Item)) return false;

  World copy = w;
  const LoadBefore before = beginLoadMutation(copy, row);
  if (!addCarried(copy, row, {}, stack) || !finishLoadMutation(copy, row, before)) return false;
  if (copy.savedObjects && validateSavedObjects(copy)) return false;
  publishActorItems(copy, row, 1, false);
  w = std::move(copy);
  return true;
}

bool CheatCurse(World& w, EntityID id) {
  const std::int64_t found = indexOfEntity(w.entities, id);
  if (found < 0) return false;
  const auto row = static_cast<std::size_t>(found);
  if (w.entities[row].ActorLoad.Source.Class != 0) return curseThroughSource(w, row);
  World copy = w;
  Entity& e = copy.entities[row];
  e.NativeBasis.Body = kCurseValue;
  e.NativeBasis.BodyPresent = true;
  e.NativeBasis.BodyKnown = true;
  e.Reaction = kCurseValue;
  e.Mind = kCurseValue;
  e.Spirit = 1;
  if (!RefreshBook(copy, row) || !refreshSavedBookRoots(copy)) return false;
  w = std::move(copy);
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
