// Target choice: the six rankings by which a unit picks among candidate victims.
#include <algorithm>

#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/facing.h"
#include "sim/targets.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

std::int32_t layerClass(const Entity& e) {
  return e.Domain == 1 ? 2 : (e.Domain == 2 ? 3 : 1);
}

std::int32_t facingDifference(const World& w, std::size_t chooser, std::size_t c) {
  const std::int32_t h = headingBetween(w, chooser, c) & 0xFF;
  const std::int32_t f = w.entities[chooser].Facing;
  return std::min((h - f) & 0xFF, (f - h) & 0xFF);
}

}  // namespace

Result<std::int64_t> chooseTarget(World& w, std::size_t chooser,
                                  std::span<const std::size_t> candidates, std::uint8_t mode,
                                  TargetRanking ranking) {
  std::int64_t best = kNoEngagement;
  std::int64_t result = -1;
  for (std::size_t c : candidates) {
    if (c == chooser || c >= w.entities.size()) continue;
    std::int64_t d = 0;
    bool later = false;
    switch (ranking) {
      case 0:
        d = candidateCost(w, chooser, c, mode);
        break;
      case 1:
        d = facingDifference(w, chooser, c);
        later = true;
        break;
      case 2:
      case 4: {
        if (ranking == 2 && candidateCost(w, chooser, c, 1) == kNoEngagement) continue;
        std::int64_t e = targetEdgeDistance(w.entities[chooser], w.entities[c]) & 0xFF;
        if (ranking == 2 && layerClass(w.entities[c]) == 3 &&
            layerClass(w.entities[chooser]) != 3) {
          ++e;
        }
        VM_TRY(std::int32_t range, attackRange(w, chooser));
        if (range < e) continue;
        d = e * 256 + facingDifference(w, chooser, c);
        later = true;
        break;
      }
      case 3: {
        if (candidateCost(w, chooser, c, 0) == kNoEngagement) continue;
        d = targetEdgeDistance(w.entities[chooser], w.entities[c]) & 0xFF;
        if (result >= 0) {
          const bool best_air = layerClass(w.entities[static_cast<std::size_t>(result)]) == 3;
          const bool air = layerClass(w.entities[c]) == 3;
          if (air && !best_air) {
            best = d;
            result = static_cast<std::int64_t>(c);
            continue;
          }
          if (!air && best_air) continue;
        }
        break;
      }
      case 5: {
        VM_TRY(bool ordered, orderAttack(w, chooser, w.entities[c].ID));
        (void)ordered;
        if (w.entities[chooser].HasAttackTarget) return static_cast<std::int64_t>(c);
        continue;
      }
      default:
        d = 0;
        break;
    }
    if (d < best || (later && d == best)) {
      best = d;
      result = static_cast<std::int64_t>(c);
    }
  }
  return result;
}

}  // namespace vellmark::sim
