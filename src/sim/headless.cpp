#include "sim/headless.h"

#include <algorithm>
#include <limits>

#include "gofmt/gofmt.h"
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

}  // namespace

Status HeadlessDamage(World& w, EntityID id, std::int32_t amount) {
  const std::int64_t found = indexOfEntity(w.entities, id);
  if (found < 0) {
    return errs::fail(
        errorf("sim: HeadlessDamage names entity %d, which this world does not hold", id));
  }
  const auto row = static_cast<std::size_t>(found);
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
