#include "sim/experience.h"

#include <algorithm>
#include <vector>

#include "gofmt/gofmt.h"
#include "sim/combat.h"
#include "sim/diary.h"
#include "sim/skills.h"
#include "sim/world.h"

namespace vellmark::sim {

bool countsAsMage(const Entity& e) {
  if (e.ActorLoad.Source.Class == 2) return !e.ActorLoad.Source.Fighter;
  if (e.NativeClass.Present) return !e.NativeClass.Fighter;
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

std::int64_t victimWorth(const Entity& e) {
  if (!e.Humanoid && e.ActorLoad.Source.Class != 2) return e.XPValue;
  std::int64_t sum = 0;
  for (std::size_t i = 1; i <= 5; ++i) sum += e.SkillXP[i];
  return sum / 100;
}

void countVictimKind(World& w, std::size_t k, std::size_t v) {
  const std::int64_t cap = w.game.skillAward.victimKinds;
  const Entity& killer = w.entities[k];
  if (cap <= 0 || !killer.GainsXP || killer.TypeID < 33 || killer.TypeID > 63) return;
  const std::uint32_t kind = w.entities[v].KindWord;
  VictimKindList& list = w.entities[k].victimKinds;
  const std::size_t n = std::min<std::size_t>(list.n, kVictimKinds);
  for (std::size_t i = 0; i < n; ++i) {
    if (list.entries[i].Kind == kind) {
      ++list.entries[i].count;
      return;
    }
  }
  std::size_t at = n;
  if (static_cast<std::int64_t>(n) >= cap || n == kVictimKinds) {
    std::move(list.entries.begin() + 1, list.entries.begin() + static_cast<std::ptrdiff_t>(n),
              list.entries.begin());
    list.entries[n - 1] = VictimKind{};
    at = n - 1;
  }
  list.entries[at] = VictimKind{.Kind = kind, .count = 0};
  list.n = static_cast<std::uint8_t>(at + 1);
}

Result<VictimKindList> victimKindListOf(std::span<const VictimKindCount> items) {
  if (items.size() > kVictimKinds) {
    return errs::fail(gofmt::errorf("sim: a victim kind list holds %d entries", items.size()));
  }
  VictimKindList list;
  for (const VictimKindCount& item : items) {
    if (item.Kind > 0xFFFF) continue;
    for (std::size_t j = 0; j < list.n; ++j) {
      if (list.entries[j].Kind == item.Kind) {
        return errs::fail(gofmt::errorf("sim: a victim kind list holds kind %d twice", item.Kind));
      }
    }
    list.entries[list.n++] = VictimKind{.Kind = item.Kind, .count = item.Count};
  }
  return list;
}

Status processKillCredit(World& w, std::size_t v) {
  const Entity& victim = w.entities[v];
  if (victim.Owner == 0 || !victim.HasKillCredit) return {};
  const std::int64_t found = indexOfEntity(w.entities, victim.KillCreditSource);
  if (found < 0) return {};
  const auto k = static_cast<std::size_t>(found);
  const Entity& killer = w.entities[k];
  const SkillAwardProfile& p = w.game.skillAward;
  if (p.standingKiller && killer.HP < 0) return {};
  const bool mage = countsAsMage(killer);
  const std::int8_t spell = victim.KillCreditSpell;
  if (p.spellNeedsMage && !mage && spell != 0) return {};
  std::int32_t school = 0;
  if (mage && spell != 0) {
    if (spell < 0) return {};
    const SpellRule* rule = firstSpellRow(w.spells, spell);
    if (rule == nullptr) return {};
    school = rule->School;
  }
  VM_TRY(bool rose, awardSkill(w, k, school, victimWorth(victim) / 2, v));
  (void)rose;
  countVictimKind(w, k, v);
  return {};
}

Status processNewKillCredits(World& w, std::vector<EntityID>& start_of_tick) {
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (!Dead(e)) continue;
    const auto at = std::lower_bound(start_of_tick.begin(), start_of_tick.end(), e.ID);
    if (at == start_of_tick.end() || *at != e.ID) continue;
    recordDiaryKill(w, w.entities[i]);
    VM_CHECK(processKillCredit(w, i));
    start_of_tick.erase(std::lower_bound(start_of_tick.begin(), start_of_tick.end(), e.ID));
  }
  return {};
}

}  // namespace vellmark::sim
