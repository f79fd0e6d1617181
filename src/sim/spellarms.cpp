#include "sim/spellarms.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/perception.h"
#include "sim/spelldeliveries.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The second game's catalogue arms of spells 1..29 (index 0 unused).
constexpr std::array<std::uint16_t, 30> kSecondGameArms{
    kNoSpellArm, 1,           2,  3,  5,  kNoSpellArm, 8,  21, 10, 9, 13,    14, 15, 16, 17,
    12,          kNoSpellArm, 19, 20, 22, 23,          24, 25, 26, 6, 65534, 11, 18, 27, 28};

constexpr std::uint8_t kSightKind = 3;

bool hasSourceRecord(const Entity& e) {
  return e.ActorLoad.Source.Class != 0;
}

}  // namespace

std::uint16_t SpellArmOf(const World& w, std::uint32_t spell) {
  const SpellRule* r = firstSpellRow(w.spells, spell);
  return r != nullptr ? ArmID(*r) : static_cast<std::uint16_t>(spell);
}

void AssignSecondGameArms(std::vector<SpellRule>& spells) {
  for (auto& r : spells) {
    r.Arm = r.ID >= 1 && r.ID <= 29 ? kSecondGameArms[r.ID] : kNoSpellArm;
  }
}

bool HasEffectArm(const World& w, EntityID unit, std::uint16_t arm) {
  std::uint16_t spell = arm;
  if (worldSpellRow(w).armRows && !w.spells.empty()) spell = armSpell(w, arm).value_or(kNoSpellArm);
  return effectIndex(w, unit, spell).second;
}

bool spellIDTakesBody(const World& w, std::int64_t spell) {
  if (spell < 0 || spell > 65535) return false;
  const SpellRule* r = firstSpellRow(w.spells, spell);
  return armRow(r != nullptr ? ArmID(*r) : static_cast<std::uint16_t>(spell)).controlSpirit;
}

bool autoCastArmAdmits(const World& w, std::uint16_t arm, const Entity& target) {
  if (!armRow(arm).sparesMages) return true;
  if (target.Humanoid && target.MaxMana > 0) return false;
  const auto& spared = w.game.spareMageTypes;
  return std::find(spared.begin(), spared.end(), target.TypeID) == spared.end();
}

std::pair<std::uint8_t, std::int32_t> SpellCaptionOf(const SpellRule& rule,
                                                     const SpellCharacteristics& c) {
  const SpellArm& arm = armRowOf(rule);
  const std::uint8_t kind = arm.caption;
  if (kind == 0) return {0, 0};
  if (kind == 6) {
    if (rule.Rays != 0) return {kind, rule.Rays};
    return {kind, std::clamp(c.Power / 20 + 2, 0, 7)};
  }
  std::int32_t v = 0;
  if (c.HasMagnitude) {
    v = kind == 3 ? -c.Magnitude : c.Magnitude;
  } else {
    if (arm.ownScaled) {
      v = c.Power * 4 / 5 + 20;
    } else if (arm.magnitude != nullptr) {
      v = arm.magnitude(0, c.Power);
    }
    if (arm.captionNegate) v = -v;
  }
  if (kind == 2) v = std::min(v, 100);
  return {kind, v};
}

std::int32_t landingMagnitude(const World& w, std::size_t unit, std::uint8_t kind,
                              std::int32_t magnitude, const SpellRule& rule) {
  const SpellArm& arm = armRowOf(rule);
  if (arm.sightClass != 0 && kind == kSightKind) {
    const bool lowered = w.entities[unit].Humanoid == (arm.sightClass == 2);
    magnitude = lowered ? -std::abs(magnitude) : 0;
  }
  return sourceSightCut(w, unit, kind, magnitude, rule);
}

std::int32_t sourceSightCut(const World& w, std::size_t unit, std::uint8_t kind,
                            std::int32_t magnitude, const SpellRule& rule) {
  const Entity& e = w.entities[unit];
  if (kind != kSightKind || magnitude >= 0 || !hasSourceRecord(e)) return magnitude;
  std::int64_t floor = e.ScanRange;
  auto [at, found] = effectIndex(w, e.ID, rule.ID);
  if (found) {
    const AttachedEffect& a = w.attached[at];
    if (a.Kind == kSightKind && (a.Mode & 2) == 0 && a.Magnitude < 0) {
      floor = e.ScanRange - std::int64_t{a.Magnitude};
    }
  }
  return static_cast<std::int32_t>(std::max<std::int64_t>(magnitude, -floor));
}

Result<bool> landEffectDelta(World& w, std::size_t unit, std::uint8_t kind, std::int32_t magnitude,
                             const SpellRule& rule) {
  const std::int32_t m = landingMagnitude(w, unit, kind, magnitude, rule);
  auto applied = applyEffectDelta(w, unit, kind, m, rule);
  if (!applied) return applied;
  return *applied || !hasSourceRecord(w.entities[unit]);
}

bool blankEffectRowOf(bool arm_rows, const std::vector<SpellRule>& spells, std::uint16_t spell) {
  const SpellRule* r = firstSpellRow(spells, spell);
  if (r == nullptr || !arm_rows) return false;
  return armRowOf(*r).second.blankCurse && r->EffectKind == 0;
}

bool blankEffectRow(const World& w, std::uint16_t spell) {
  return blankEffectRowOf(worldSpellRow(w).armRows, w.spells, spell);
}

}  // namespace vellmark::sim
