#include "sim/world.h"

#include <algorithm>

#include "gofmt/gofmt.h"

namespace vellmark::sim {

using gofmt::errorf;

std::size_t cellCount(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

Result<std::vector<std::uint8_t>> newGrid(std::int32_t width, std::int32_t height,
                                          std::span<const std::uint8_t> cells,
                                          std::optional<std::uint8_t> native_planes) {
  const std::size_t n = cellCount(width, height);
  if (cells.empty()) return std::vector<std::uint8_t>(n, 0);
  if (cells.size() != n) {
    return errs::fail(errorf("sim: grid carries %d cell(s), want %d for bounds %dx%d", cells.size(),
                             n, width, height));
  }
  const std::uint8_t reserved = native_planes.value_or(0) != 0 ? 0xF0 : 0xF8;
  for (std::size_t i = 0; i < n; ++i) {
    if ((cells[i] & reserved) != 0) {
      return errs::fail(
          errorf("sim: grid cell %d is %#02x: reserved block bits must be zero", i, cells[i]));
    }
  }
  return std::vector<std::uint8_t>(cells.begin(), cells.end());
}

Result<std::vector<std::uint8_t>> newPlane(std::int32_t width, std::int32_t height,
                                           std::span<const std::uint8_t> cells, std::uint8_t fill,
                                           std::string_view name) {
  const std::size_t n = cellCount(width, height);
  if (cells.empty()) return std::vector<std::uint8_t>(n, fill);
  if (cells.size() != n) {
    return errs::fail(errorf("sim: %s plane carries %d cell(s), want %d for bounds %dx%d", name,
                             cells.size(), n, width, height));
  }
  return std::vector<std::uint8_t>(cells.begin(), cells.end());
}

std::size_t entityInsertPosition(std::span<const Entity> entities, EntityID id) {
  const auto it = std::lower_bound(entities.begin(), entities.end(), id,
                                   [](const Entity& e, EntityID v) { return e.ID < v; });
  return static_cast<std::size_t>(it - entities.begin());
}

std::int64_t indexOfEntity(std::span<const Entity> entities, EntityID id) {
  const std::size_t i = entityInsertPosition(entities, id);
  if (i < entities.size() && entities[i].ID == id) return static_cast<std::int64_t>(i);
  return -1;
}

namespace {

constexpr std::uint8_t kGuard = 11, kPatrol = 10, kDefend = 8, kAcquire = 12, kFollow = 17,
                       kRetreat = 22, kEngage = 3, kPickupCompletion = 2, kSupport = 23;

}  // namespace

std::optional<Error> patrolFault(const Entity& e) {
  const std::uint8_t s = e.ActorState;
  if (s != kGuard && s != kPatrol && s != kDefend && s != kAcquire && s != kFollow &&
      s != kRetreat && s != kEngage && s != kPickupCompletion && s != kSupport) {
    return errorf(
        "actor state is %d, which is not one of guard (%d), patrol (%d), defend (%d), acquire "
        "(%d), follow (%d), retreat (%d), engage (%d), pickup completion (%d) or support (%d)",
        s, kGuard, kPatrol, kDefend, kAcquire, kFollow, kRetreat, kEngage, kPickupCompletion,
        kSupport);
  }
  if (e.PatrolLeg > 1) {
    return errorf("patrol leg is %d, which is neither head (%d) nor tail (%d)", e.PatrolLeg, 0, 1);
  }
  const bool ring = e.PatrolHeadX != 0 || e.PatrolHeadY != 0 || e.PatrolTailX != 0 ||
                    e.PatrolTailY != 0 || e.PatrolLeg != 0;
  if (s != kPatrol && ring) {
    return errorf(
        "a patrol ring ((%d,%d)-(%d,%d), leg %d) on an entity in actor state %d, which is not "
        "patrol",
        e.PatrolHeadX, e.PatrolHeadY, e.PatrolTailX, e.PatrolTailY, e.PatrolLeg, s);
  }
  const bool alive = Alive(e);
  if (s == kPatrol && !alive) {
    return errorf("actor state is patrol on an entity at %d/%d, which is not alive", e.HP, e.MaxHP);
  }
  const bool escort_state = s == kDefend || s == kFollow;
  if (!escort_state && (e.HasEscortTarget || e.EscortTarget != 0 || e.EscortRange != 0)) {
    return errorf(
        "an escort order (target %d, present %v, range %d) on an entity in actor state %d, "
        "which is not defend (%d) or follow (%d)",
        e.EscortTarget, e.HasEscortTarget, e.EscortRange, s, kDefend, kFollow);
  }
  if (escort_state && !e.HasEscortTarget) {
    return errorf("actor state is %d, an escort state, with no escort target", s);
  }
  if ((s == kPickupCompletion || s == kDefend || s == kPatrol || s == kAcquire || s == kFollow ||
       s == kRetreat) &&
      !alive) {
    return errorf("actor state is %d on an entity at %d/%d, which is not alive", s, e.HP, e.MaxHP);
  }
  if (s == kPickupCompletion &&
      (e.HasTarget || (e.HasAttackTarget && e.PendingOrder.Kind != 3) || e.GroupSpeed != 0)) {
    return Error("pickup completion carries movement, attack or group-speed residue");
  }
  return escortResidueFault(e);
}

std::optional<Error> decayFault(const Entity& e) {
  if (e.Decay >= 5) {
    return errorf("decay stage is %d, the deepest a body is stored at is %d", e.Decay, 4);
  }
  return std::nullopt;
}

std::optional<Error> transitFault(const Entity& e) {
  if (e.TransitTotal > 256) {
    return errorf("transit length is %d, the longest the law can produce is %d", e.TransitTotal,
                  256);
  }
  if (e.Transit != 0 && e.TransitTotal == 0) {
    return errorf("%d transit tick(s) owed with no transit to owe them to", e.Transit);
  }
  if (e.TransitTotal != 0 && e.Transit >= e.TransitTotal) {
    return errorf("%d transit tick(s) owed on a transit of %d, which no tick can leave", e.Transit,
                  e.TransitTotal);
  }
  return std::nullopt;
}

std::optional<Error> experienceSlotFault(std::uint8_t slot) {
  if (slot >= 6) {
    return errorf("experience slot is %d, the six this package holds are 0..%d", slot, 5);
  }
  return std::nullopt;
}

std::optional<Error> reachFault(const Entity& e) {
  if (e.Reach == 0 && !e.ActorLoad.Source.EquipmentRuntimePresent) {
    return errorf("reach is %d, which can never strike anything and has no value to fold onto",
                  e.Reach);
  }
  return std::nullopt;
}

std::optional<Error> regenFault(const Entity& e) {
  if (e.CurrentProfileBasis > 2) {
    return errorf("invalid current profile basis %d", e.CurrentProfileBasis);
  }
  if (e.CurrentProfileBasis == 1 && e.MaxMana != 0 && (e.ManaRegenPeriod & 0xFFFF) == 0) {
    return Error("source-current nonzero mana maximum with zero regeneration divisor");
  }
  if (e.CurrentProfileBasis == 0) {
    if (e.HealthHundredths >= 100) {
      return errorf("health remainder is %d, the largest legal value is 99", e.HealthHundredths);
    }
    if (e.ManaHundredths >= 100) {
      return errorf("mana remainder is %d, the largest legal value is 99", e.ManaHundredths);
    }
  }
  return std::nullopt;
}

// Accessors.

std::vector<std::uint8_t> World::Relations() const {
  if (relations.cells.empty()) return std::vector<std::uint8_t>(kRelationBytes, 0);
  return relations.cells;
}

std::pair<SpellRule, bool> World::Spell(std::uint16_t id) const {
  for (const SpellRule& r : spells) {
    if (r.ID == id) return {r, true};
  }
  return {SpellRule{}, false};
}

World::Casting World::CastingSpell(EntityID id) const {
  for (const ScrollCast& s : scrollCasts) {
    if (s.Caster != id || s.Queued || !s.Started) continue;
    const ItemInstance& item = s.Item;
    std::uint16_t spell = 0;
    if (item.Kind == 4 && ((item.Code >> 8) & 0xF) == 14 && item.Price >= 0 &&
        !item.Effects.empty() && item.Effects.size() <= 64 && item.Effects[0].Kind == 41) {
      spell = static_cast<std::uint16_t>(item.Effects[0].Operand & 0xFF);
    }
    return {spell, s.Remaining, true};
  }
  for (const BookCast& b : bookCasts) {
    if (b.Caster == id && b.Phase == 1) {
      return {b.Spell, b.Remaining, true};
    }
  }
  return {};
}

std::vector<sim::Entity> World::Entities() const {
  std::vector<sim::Entity> out = entities;
  for (sim::Entity& e : out) e.NativeBasis = nativeBasisNow(*this, e);
  return out;
}

std::pair<sim::Entity, bool> World::Entity(EntityID id) const {
  const std::int64_t i = indexOfEntity(entities, id);
  if (i < 0) return {sim::Entity{}, false};
  sim::Entity e = entities[static_cast<std::size_t>(i)];
  e.NativeBasis = nativeBasisNow(*this, e);
  return {std::move(e), true};
}

bool World::EntityAlive(EntityID id) const {
  const std::int64_t i = indexOfEntity(entities, id);
  return i >= 0 && Alive(entities[static_cast<std::size_t>(i)]);
}

std::vector<Cell> World::Route(EntityID id) const {
  const std::int64_t i = indexOfEntity(entities, id);
  if (i < 0 || static_cast<std::size_t>(i) >= routes.size()) return {};
  return routes[static_cast<std::size_t>(i)];
}

namespace {

bool inSavedPlane(std::int32_t column, std::int32_t row) {
  return column >= 0 && column < kSavedPlaneSide && row >= 0 && row < kSavedPlaneSide;
}

std::size_t savedIndex(std::int32_t column, std::int32_t row) {
  return static_cast<std::size_t>(column) | static_cast<std::size_t>(row) << 8;
}

}  // namespace

std::uint8_t World::costAt(std::int32_t column, std::int32_t row) const {
  if (savedCellPlanes && inSavedPlane(column, row)) {
    const std::size_t i = savedIndex(column, row);
    if (savedCellPlanes->CostKnown[i] != 0) return savedCellPlanes->Cost[i];
  }
  if (column < 0 || row < 0 || column >= bounds.Width || row >= bounds.Height) return 0;
  return searchCost(*this, column, row);
}

std::uint8_t World::heightAt(std::int32_t column, std::int32_t row) const {
  if (savedCellPlanes && inSavedPlane(column, row)) {
    return savedCellPlanes->Height[savedIndex(column, row)];
  }
  if (column < 0 || row < 0 || column >= bounds.Width || row >= bounds.Height) return 0;
  const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(bounds.Width) +
                        static_cast<std::size_t>(column);
  return i < height.size() ? height[i] : 0;
}

}  // namespace vellmark::sim
