// Attack notices and the step's record of damage: a struck unit remembers the cell it was struck
// from (on its game-form order when it has one), the AI sight of its side looks there until the
// notice fades, and the step report lists every loss of health and every physical blow.
#include "sim/combat.h"
#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/strikewindow.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kDefendingEscort = 8;
constexpr std::uint8_t kFollowingEscort = 17;
// A notice fades once it has been counted more often than this.
constexpr std::int8_t kNoticeScans = 20;

AttackNotice orderNotice(const SavedActorOrder& o) {
  return {static_cast<std::uint16_t>(o.Raw[raw::kNoticeCell] | o.Raw[raw::kNoticeCell + 1] << 8),
          o.Raw[raw::kNoticeScans]};
}

void setOrderNotice(SavedActorOrder& o, AttackNotice n) {
  o.Raw[raw::kNoticeCell] = static_cast<std::uint8_t>(n.Cell & 0xFF);
  o.Raw[raw::kNoticeCell + 1] = static_cast<std::uint8_t>(n.Cell >> 8);
  o.Raw[raw::kNoticeScans] = n.Scans;
}

// The units whose notices the plane counts: computer-controlled, standing and on the map, with
// a notice.
bool noticeCounts(const World& w, std::size_t u, AttackNotice& n) {
  if (u >= w.entities.size()) return false;
  const Entity& e = w.entities[u];
  if (!computerControlledUnit(w, u) || !Alive(e) || e.OffMap) return false;
  const SavedActorOrder* o = savedOrder(w, e.ID);
  n = o != nullptr ? orderNotice(*o) : e.attackNotice;
  return n.Cell != 0;
}

}  // namespace

void rememberAttacker(World& w, std::size_t a, std::size_t v) {
  const Entity& attacker = w.entities[a];
  const auto cell = static_cast<std::uint16_t>((static_cast<std::uint32_t>(attacker.Y) << 8) |
                                               (static_cast<std::uint32_t>(attacker.X) & 0xFF));
  Entity& victim = w.entities[v];
  if (victim.ActorState == kDefendingEscort || victim.ActorState == kFollowingEscort) {
    victim.EscortTurnPending = true;
  }
  SavedActorOrder* o = savedOrder(w, victim.ID);
  if (o == nullptr) {
    victim.attackNotice = AttackNotice{.Cell = cell, .Scans = 0};
    return;
  }
  setOrderNotice(*o, {cell, 0});
  victim.attackNotice = AttackNotice{};
  o->Raw[kAlarmByte] = 1;
  if (w.game.groupRoute.recordsBlows) recordBlow(w, a, v, *o);
}

void stampAttackNotices(const World& w, std::vector<std::uint8_t>& plane,
                        std::span<const std::size_t> units) {
  for (std::size_t u : units) {
    AttackNotice n;
    if (!noticeCounts(w, u, n)) continue;
    const std::int32_t x = n.Cell & 0xFF;
    const std::int32_t y = n.Cell >> 8;
    if (x < w.bounds.Width && y < w.bounds.Height) {
      const std::size_t i = static_cast<std::size_t>(x) +
                            static_cast<std::size_t>(w.bounds.Width) * static_cast<std::size_t>(y);
      if (i < plane.size()) ++plane[i];
    }
  }
}

void ageAttackNotices(World& w, std::span<const std::size_t> units) {
  for (std::size_t u : units) {
    AttackNotice n;
    if (!noticeCounts(w, u, n)) continue;
    ++n.Scans;
    if (static_cast<std::int8_t>(n.Scans) > kNoticeScans) n.Cell = 0;
    Entity& e = w.entities[u];
    if (SavedActorOrder* o = savedOrder(w, e.ID)) {
      setOrderNotice(*o, n);
      e.attackNotice = AttackNotice{};
    } else {
      e.attackNotice = n;
    }
  }
}

void stampAttackNotices(World& w, std::vector<std::uint8_t>& plane,
                        std::span<const std::size_t> units, bool advance) {
  stampAttackNotices(std::as_const(w), plane, units);
  // Each unit ages only its own notice, so counting all first and ageing after is the same as
  // doing both unit by unit.
  if (advance) ageAttackNotices(w, units);
}

// The unit's maximum health and undying mark are the same before and after a loss of health.
void observeLoss(World& w, std::size_t index, std::int32_t before_hp) {
  const Entity& e = w.entities[index];
  if (w.damageObservation == nullptr || e.MaxHP <= 0) return;
  if (before_hp < kBlowCutoff && !e.Undying) return;
  if (before_hp <= e.HP) return;
  w.damageObservation->events.push_back({e.ID, before_hp, e.HP});
}

void reportPhysicalBlow(World& w, std::size_t v, const Entity& before) {
  if (w.damageObservation == nullptr || before.MaxHP <= 0) return;
  if (before.HP < kBlowCutoff && !before.Undying) return;
  const Entity& now = w.entities[v];
  if (Dead(before) && now.HP < kBlowCutoff) return;
  w.damageObservation->events.push_back({before.ID, before.HP, now.HP});
}

}  // namespace vellmark::sim
