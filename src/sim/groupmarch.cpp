// Group commands of players and the engine, and the formation march.
#include "sim/groupmarch.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/attack.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/groupservices.h"
#include "sim/groupwords.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/playercommands.h"
#include "sim/routecore.h"
#include "sim/structureuse.h"
#include "sim/tick.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::chebyshev;

namespace {

constexpr std::uint8_t kMoveOrder = 4;
constexpr std::uint8_t kSwarmOrder = 5;
constexpr std::uint8_t kFastest = 250;
constexpr std::int32_t kGathered = 2;

std::int32_t clampAxis(std::int64_t v, std::int32_t side) {
  if (v < 0 || side < 1) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(v, side - 1));
}

// A unit's offset from the centre as the march carries it: a signed byte.
std::int32_t offsetByte(std::int32_t from, std::int32_t centre) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(from) -
                                                            static_cast<std::uint32_t>(centre)));
}

}  // namespace

MapCell clampToMap(const World& w, std::int64_t x, std::int64_t y) {
  return {clampAxis(x, w.bounds.Width), clampAxis(y, w.bounds.Height)};
}

std::uint8_t FormationMode(const World& w, std::uint32_t slot) {
  if (slot >= w.formations.size()) return 2;
  return w.formations[slot];
}

bool modeInFormation(std::uint8_t mode, std::span<const Entity> units,
                     std::span<const std::size_t> rows, std::int32_t cx, std::int32_t cy) {
  if (mode == 0) return false;
  if (mode != 2) return true;
  return std::all_of(rows.begin(), rows.end(), [&](std::size_t r) {
    return chebyshev(units[r].X, units[r].Y, cx, cy) <= kGathered;
  });
}

std::uint8_t groupMinSpeed(std::span<const Entity> units, std::span<const std::size_t> rows) {
  std::int32_t speed = kFastest;
  for (std::size_t r : rows) speed = std::min(speed, aloneSpeed(units[r]));
  return static_cast<std::uint8_t>(speed);
}

std::uint8_t groupRateTerm(const World& w, EntityID id) {
  const auto g = savedGroupOf(w, id);
  return g ? w.savedGroups->Groups[*g].AI[ai::kSpeed] : 0;
}

Status commandGroup(World& w, std::span<const std::size_t> units, std::uint8_t order,
                    std::int32_t x, std::int32_t y) {
  for (std::size_t r : units) {
    cancelStructureUse(w, w.entities[r].ID);
    noteActorMotionOrder(w, w.entities[r].ID);
  }
  return commandSavedGroup(w, units, order, x, y);
}

// A living unit's move order puts it in a group of its own; that command cannot fail for it.
void commandGroupMove(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const std::size_t one[] = {row};
  (void)commandGroup(w, one, kMoveOrder, x, y);
  syncSavedDestination(w, row);
}

Status commandPatrol(World& w, std::span<const std::size_t> rows, std::int32_t x, std::int32_t y) {
  VM_CHECK(commandSavedGroup(w, rows, 0, x, y));
  return setSavedPatrol(w, rows, x, y);
}

Status issueGroupDestination(World& w, std::span<const std::size_t> rows, std::int32_t x,
                             std::int32_t y) {
  std::optional<std::size_t> group;
  if (!rows.empty() && w.savedGroups && w.savedGroups->FormationsPresent) {
    group = savedGroupOf(w, w.entities[rows.front()].ID);
  }
  return issueSavedGroupDestination(w, group, rows, x, y);
}

Status issueSavedGroupDestination(World& w, std::optional<std::size_t> group,
                                  std::span<const std::size_t> rows, std::int32_t x,
                                  std::int32_t y) {
  if (!rows.empty()) {
    const auto centre = groupCentroid(w.entities, rows, 0);
    const std::int32_t cx = centre ? centre->x : 0, cy = centre ? centre->y : 0;
    std::optional<std::uint8_t> mode;
    if (w.savedGroups && w.savedGroups->FormationsPresent) {
      if (group && w.savedGroups->Groups[*group].OwnerID != 0) {
        const std::uint32_t owner = w.savedGroups->Groups[*group].OwnerID;
        for (const SavedPlayerFormation& f : w.savedGroups->Formations) {
          if (f.PlayerID == owner) {
            mode = f.Mode;
            break;
          }
        }
      }
    } else {
      mode = FormationMode(w, w.entities[rows.front()].Owner);
    }
    if (mode) {
      const bool marching = modeInFormation(*mode, w.entities, rows, cx, cy);
      const std::uint8_t speed = marching ? groupMinSpeed(w.entities, rows) : 0;
      for (std::size_t row : rows) {
        const std::uint8_t state = w.entities[row].ActorState;
        if (state == 8 || state == 17) VM_CHECK(clearEscort(w, row));
        w.entities[row].GroupSpeed = 0;
        clearAttackBetweenCycles(w, row);
        std::int64_t gx = x, gy = y;
        if (marching) {
          Entity& e = w.entities[row];
          e.GroupSpeed = speed;
          if (const auto held = savedGroupOf(w, e.ID)) {
            setGroupWords(w, *held, {}, {.mask = words::kSpeed, .speed = speed});
          }
          gx += offsetByte(e.X, cx);
          gy += offsetByte(e.Y, cy);
        }
        const MapCell goal = clampToMap(w, gx, gy);
        const Entity& e = w.entities[row];
        if (!e.HasTarget || e.TargetX != goal.x || e.TargetY != goal.y) w.routes[row].clear();
        cancelTurnForTargetChange(w, row, goal.x, goal.y);
        Entity& m = w.entities[row];
        m.TargetX = goal.x;
        m.TargetY = goal.y;
        m.HasTarget = true;
      }
    }
  }
  for (std::size_t row : rows) syncSavedDestination(w, row);
  return {};
}

Status applyGroupOrder(World& w, const Command& c, std::span<const std::size_t> units) {
  switch (c.Kind) {
    case kCommandGroupDefend:
      return commandDefend(w, units, exact::wrapUint32(c.X));
    case 7:
      return commandStance(w, units, c.X);
    case 8:
      return commandPatrol(w, units, c.X, c.Y);
    case 3:
    case 9: {
      VM_CHECK(commandGroup(w, units, c.Kind == 3 ? kMoveOrder : kSwarmOrder, c.X, c.Y));
      for (std::size_t r : units) {
        if (SavedActorOrder* o = savedOrder(w, w.entities[r].ID)) o->stoodDown = false;
      }
      return issueGroupDestination(w, units, c.X, c.Y);
    }
    default:
      return {};
  }
}

}  // namespace vellmark::sim
