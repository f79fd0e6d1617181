#include "sim/headlessops.h"

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/lifestate.h"
#include "sim/presence.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::int32_t kKilledHealth = -10;

Result<std::size_t> rowOf(const World& w, EntityID id, std::string_view op) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) {
    return errs::fail(
        gofmt::sprintf("sim: %s names entity %d, which this world does not hold", op, id));
  }
  return static_cast<std::size_t>(i);
}

void setHealth(Entity& e, std::int32_t hp) {
  e.HP = hp;
  // The game-form record mirrors the health in its ninth stat word.
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = exact::wrapUint16(hp);
}

// Whether the kill set the health.
Result<bool> kill(Entity& e) {
  if (e.MaxHP <= 0) {
    return errs::fail(
        gofmt::sprintf("sim: HeadlessKill entity %d has no ordinary health system", e.ID));
  }
  if (e.HP < kBlowCutoff && !e.Undying) return false;
  setHealth(e, kKilledHealth);
  return true;
}

}  // namespace

Status HeadlessKill(World& w, EntityID id) {
  VM_TRY(std::size_t i, rowOf(w, id, "HeadlessKill"));
  VM_TRY(bool set, kill(w.entities[i]));
  (void)set;
  return {};
}

Result<std::int64_t> HeadlessKillPlayer(World& w, std::uint32_t player) {
  bool owns = false;
  for (const Entity& e : w.entities) owns = owns || e.Owner == player;
  if (!owns) {
    return errs::fail(gofmt::sprintf(
        "sim: HeadlessKillPlayer names player %d, which owns no entity in this world", player));
  }
  // Refusals come before any change, so a refused call leaves the world as it was.
  for (const Entity& e : w.entities) {
    if (e.Owner == player && e.MaxHP <= 0) {
      return errs::fail(
          gofmt::sprintf("sim: HeadlessKill entity %d has no ordinary health system", e.ID));
    }
  }
  std::int64_t killed = 0;
  for (Entity& e : w.entities) {
    if (e.Owner != player) continue;
    VM_TRY(bool set, kill(e));
    killed += set ? 1 : 0;
  }
  return killed;
}

Status HeadlessPlace(World& w, EntityID id, std::int32_t x, std::int32_t y) {
  VM_TRY(std::size_t i, rowOf(w, id, "HeadlessPlace"));
  if (x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) {
    return errs::fail(gofmt::sprintf("sim: HeadlessPlace anchor (%d,%d) is outside %dx%d", x, y,
                                     w.bounds.Width, w.bounds.Height));
  }
  if (w.entities[i].OffMap) {
    return errs::fail(gofmt::sprintf("sim: HeadlessPlace names off-map entity %d", id));
  }
  const std::int32_t old_x = w.entities[i].X;
  const std::int32_t old_y = w.entities[i].Y;
  takeOffMap(w, i);
  std::optional<Cell> cell = nearestOpenCell(w, i, x, y);
  if (cell && placeAt(w, i, cell->X, cell->Y)) return {};
  placeAt(w, i, old_x, old_y);
  return errs::fail(gofmt::sprintf(
      "sim: HeadlessPlace found no cell near (%d,%d) that fits entity %d", x, y, id));
}

Status HeadlessHeal(World& w, EntityID id) {
  VM_TRY(std::size_t i, rowOf(w, id, "HeadlessHeal"));
  Entity& e = w.entities[i];
  const bool target = (e.MaxHP > 0 && e.HP >= kBlowCutoff) || e.Undying;
  if (!target) {
    return errs::fail(gofmt::sprintf(
        "sim: HeadlessHeal entity %d at %d/%d is not a restorative target", id, e.HP, e.MaxHP));
  }
  setHealth(e, e.MaxHP);
  return {};
}

bool ScriptLatched(const World& w, std::int32_t latch) {
  if (latch < 0) return false;
  const auto n = static_cast<std::size_t>(latch);
  if (n < w.latches.size()) return w.latches[n] != 0;
  const std::size_t tail = n - w.latches.size();
  return tail < w.latchTail.size() && w.latchTail[tail] != 0;
}

std::pair<std::vector<ItemStack>, bool> CarriedStacks(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return {{}, false};
  const auto row = static_cast<std::size_t>(i);
  if (row >= w.carried.size()) return {{}, true};
  return {w.carried[row], true};
}

Result<int> PickUpSackUnderfoot(World&, EntityID) {
  return errs::fail(Error(ErrSackPickupNotBuilt));
}

}  // namespace vellmark::sim
