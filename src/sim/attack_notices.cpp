// Attack notices and the step's record of physical blows.
#include "sim/combat.h"
#include "sim/movement_services.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {
constexpr std::uint8_t kDefendingEscort = 8;
constexpr std::uint8_t kFollowingEscort = 17;
}  // namespace

// The world keeps no game-form actor orders yet, so every notice lives on its unit.
void rememberAttacker(World& w, std::size_t a, std::size_t v) {
  const Entity& attacker = w.entities[a];
  const auto cell = static_cast<std::uint16_t>((static_cast<std::uint32_t>(attacker.Y) << 8) |
                                               (static_cast<std::uint32_t>(attacker.X) & 0xFF));
  Entity& victim = w.entities[v];
  if (victim.ActorState == kDefendingEscort || victim.ActorState == kFollowingEscort) {
    victim.EscortTurnPending = true;
  }
  victim.attackNotice = AttackNotice{.Cell = cell, .Scans = 0};
}

void stampAttackNotices(const World& w, std::vector<std::uint8_t>& plane,
                        std::span<const std::size_t> units, bool advance) {
  for (std::size_t u : units) {
    if (u >= w.entities.size()) continue;
    const Entity& e = w.entities[u];
    if (!computerControlledUnit(w, u) || !Alive(e) || e.OffMap) continue;
    const AttackNotice n = e.attackNotice;
    if (n.Cell == 0) continue;
    const std::int32_t x = n.Cell & 0xFF;
    const std::int32_t y = n.Cell >> 8;
    if (x < w.bounds.Width && y < w.bounds.Height) {
      const std::size_t i = static_cast<std::size_t>(x) +
                            static_cast<std::size_t>(w.bounds.Width) * static_cast<std::size_t>(y);
      if (i < plane.size()) ++plane[i];
    }
    // Ageing notices changes the world; the planes of this topic never age them.
    (void)advance;
  }
}

void reportPhysicalBlow(World& w, std::size_t v, const Entity& before) {
  if (w.damageObservation == nullptr || before.MaxHP <= 0) return;
  if (before.HP < kBlowCutoff && !before.Undying) return;
  const Entity& now = w.entities[v];
  if (Dead(before) && now.HP < kBlowCutoff) return;
  w.damageObservation->events.push_back({before.ID, before.HP, now.HP});
}

}  // namespace vellmark::sim
