#include "sim/experience.h"

#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

bool countsAsMage(const Entity& e) {
  if (e.ActorLoad.Source.Class == 2) return !e.ActorLoad.Source.Fighter;
  return e.MaxMana > 0;
}

void resolveDamageAttribution(World& w, std::size_t a, std::size_t v, std::int32_t slot) {
  if (a >= w.entities.size() || v >= w.entities.size()) return;
  const Entity& attacker = w.entities[a];
  if (attacker.TypeID == 0) return;
  Entity& victim = w.entities[v];
  if (attacker.Owner == 0) {
    victim.KillCreditSource = 0;
    victim.HasKillCredit = false;
    return;
  }
  victim.KillCreditSource = attacker.ID;
  victim.HasKillCredit = true;
  victim.KillCreditSpell = static_cast<std::int8_t>(countsAsMage(attacker) ? slot : 0);
}

Result<bool> awardSkill(World& w, std::size_t unit, std::int32_t, std::int64_t,
                        std::optional<std::size_t>) {
  const Entity& e = w.entities[unit];
  // Only human kinds that gain experience are awarded anything.
  if (!e.GainsXP || e.TypeID < 33 || e.TypeID > 63) return false;
  return errs::fail(detail::notAvailable("skill awards"));
}

}  // namespace vellmark::sim
