#include "sim/headless.h"

#include <algorithm>
#include <limits>

#include "gofmt/gofmt.h"
#include "sim/headlessops.h"
#include "sim/presence.h"
#include "sim/scripts.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

using gofmt::errorf;

bool ordinaryHealth(const Entity& e) {
  return e.MaxHP > 0;
}

bool alreadyKilled(const Entity& e) {
  return e.HP < -9 && !e.Undying;
}

constexpr std::int32_t kKilledHealth = -10;

Result<std::size_t> rowOf(const World& w, EntityID id, const char* op) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0)
    return errs::fail(errorf("sim: %s names entity %d, which this world does not hold", op, id));
  return static_cast<std::size_t>(i);
}

// Health goes through the script's unit property, which keeps it as a signed 16-bit number: the
// value is clamped to that range first, so that a large wound never heals nor a large heal kills.
Status setHealth(World& w, std::size_t row, std::int64_t value) {
  const std::int64_t clamped = std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
  return setUnitProperty(w, row, 6, static_cast<std::int32_t>(clamped));
}

// Runs `change` on a copy of the world and takes the copy only when it succeeds.
template <class F>
auto onCopy(World& w, F change) -> decltype(change(w)) {
  World copy = w;
  auto result = change(copy);
  if (result) w = std::move(copy);
  return result;
}

// Kills one unit: whether its health was set. A unit without an ordinary health system, or one
// already killed, is left alone.
Result<bool> killRow(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!ordinaryHealth(e) || alreadyKilled(e)) return false;
  VM_CHECK(setHealth(w, row, kKilledHealth));
  return true;
}

}  // namespace

Status HeadlessKill(World& w, EntityID id) {
  VM_TRY(std::size_t row, rowOf(w, id, "HeadlessKill"));
  if (!ordinaryHealth(w.entities[row])) {
    return errs::fail(errorf("sim: HeadlessKill entity %d has no ordinary health system", id));
  }
  return onCopy(w, [&](World& c) -> Status {
    VM_TRY(bool set, killRow(c, row));
    (void)set;
    return {};
  });
}

Result<std::int64_t> HeadlessKillPlayer(World& w, std::uint32_t player) {
  const bool owns = std::any_of(w.entities.begin(), w.entities.end(),
                                [&](const Entity& e) { return e.Owner == player; });
  if (!owns) {
    return errs::fail(errorf(
        "sim: HeadlessKillPlayer names player %d, which owns no entity in this world", player));
  }
  return onCopy(w, [&](World& c) -> Result<std::int64_t> {
    std::int64_t killed = 0;
    for (std::size_t i = 0; i < c.entities.size(); ++i) {
      if (c.entities[i].Owner != player) continue;
      VM_TRY(bool set, killRow(c, i));
      killed += set ? 1 : 0;
    }
    return killed;
  });
}

Status HeadlessPlace(World& w, EntityID id, std::int32_t x, std::int32_t y) {
  VM_TRY(std::size_t row, rowOf(w, id, "HeadlessPlace"));
  if (x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) {
    return errs::fail(errorf("sim: HeadlessPlace anchor (%d,%d) is outside %dx%d", x, y,
                             w.bounds.Width, w.bounds.Height));
  }
  if (w.entities[row].OffMap) {
    return errs::fail(errorf("sim: HeadlessPlace names off-map entity %d", id));
  }
  // On a copy: putting the unit back after a failed search can fail too, and a refusal must
  // leave it where it stood.
  World c = w;
  takeOffMap(c, row);
  if (placeNear(c, row, x, y)) {
    w = std::move(c);
    return {};
  }
  return errs::fail(
      errorf("sim: HeadlessPlace found no cell near (%d,%d) that fits entity %d", x, y, id));
}

Status HeadlessHeal(World& w, EntityID id) {
  VM_TRY(std::size_t row, rowOf(w, id, "HeadlessHeal"));
  const Entity& e = w.entities[row];
  if (!ordinaryHealth(e) || alreadyKilled(e)) {
    return errs::fail(errorf("sim: HeadlessHeal entity %d at %d/%d is not a restorative target", id,
                             e.HP, e.MaxHP));
  }
  return onCopy(w, [&](World& c) { return setHealth(c, row, c.entities[row].MaxHP); });
}

Status HeadlessDamage(World& w, EntityID id, std::int32_t amount) {
  VM_TRY(std::size_t row, rowOf(w, id, "HeadlessDamage"));
  const Entity& e = w.entities[row];
  if (amount <= 0 || !ordinaryHealth(e) || alreadyKilled(e)) {
    return errs::fail(
        errorf("sim: HeadlessDamage of %d on entity %d at %d/%d is not an ordinary wound", amount,
               id, e.HP, e.MaxHP));
  }
  const std::int64_t health = std::int64_t{e.HP} - amount;
  return onCopy(w, [&](World& c) { return setHealth(c, row, health); });
}

Result<std::int32_t> CheatKillPlayer(World& w, std::uint32_t slot) {
  return onCopy(w, [&](World& c) -> Result<std::int32_t> {
    std::int32_t set = 0;
    const std::size_t n = c.entities.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (c.entities[i].Owner != slot) continue;
      VM_CHECK(setUnitProperty(c, i, 6, -50));
      ++set;
    }
    return set;
  });
}

}  // namespace vellmark::sim
