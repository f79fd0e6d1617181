// Effect payloads in the game's save terms: the code table, the payload rules and landing a
// frozen payload on one unit.
#include "sim/effectpayload.h"

#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/death.h"
#include "sim/scripts.h"
#include "sim/spellarms.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spells.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

struct CodeKind {
  std::uint8_t code;
  std::uint8_t kind;
};
constexpr std::array<CodeKind, 13> kCodes{{{6, 1},
                                           {17, 2},
                                           {19, 3},
                                           {16, 4},
                                           {21, 5},
                                           {22, 6},
                                           {23, 7},
                                           {24, 8},
                                           {39, 9},
                                           {40, 10},
                                           {38, 11},
                                           {8, 12},
                                           {11, 13}}};

void spellMarkOn(World& w, std::int64_t row, const SpellRule& rule) {
  if (row < 0 || static_cast<std::size_t>(row) >= w.entities.size()) return;
  Entity& e = w.entities[static_cast<std::size_t>(row)];
  e.SpellFX = 4;
  e.SpellFXSpell = rule.ID <= 255 ? static_cast<std::uint8_t>(rule.ID) : 0;
}

}  // namespace

std::uint8_t gameEffectCode(std::uint8_t kind) {
  for (const CodeKind& c : kCodes) {
    if (c.kind == kind) return c.code;
  }
  return 0;
}

std::uint8_t effectKindOfCode(std::uint8_t code) {
  for (const CodeKind& c : kCodes) {
    if (c.code == code) return c.kind;
  }
  return 0;
}

PayloadEffect savedAreaPayload(const std::optional<SavedEffect>& payload) {
  if (!payload || payload->Class != kPlainEffectClass || payload->E3D > 7) return {};
  const std::uint8_t kind = effectKindOfCode(payload->E3C);
  return {.Kind = kind,
          .Mode = payload->E3D,
          .Ok = kind != 0 && payload->E0C >= 1 && payload->E0C <= 29};
}

bool SavedAreaPayloadSupported(const std::optional<SavedEffect>& payload) {
  if (payload && payload->Class == kDirectDamageClass) {
    const auto& b = payload->DirectDamage;
    return std::all_of(b.begin(), b.begin() + 19, [](std::uint8_t v) { return v == 0; }) &&
           b[21] < 6;
  }
  return savedAreaPayload(payload).Ok;
}

std::optional<Error> savedEffectClassFault(const SavedEffect& payload) {
  if (payload.Class == kDirectDamageClass) return std::nullopt;
  if (payload.Class == kPlainEffectClass) {
    const auto& b = payload.DirectDamage;
    if (std::any_of(b.begin(), b.end(), [](std::uint8_t v) { return v != 0; })) {
      return Error("sim: carried Effect carries nonzero direct-damage bytes");
    }
    return std::nullopt;
  }
  return gofmt::errorf("sim: invalid carried Effect class %q", payload.Class);
}

Status applyFrozenPoint(World& w, std::int64_t caster, std::int64_t target,
                        const std::optional<SavedEffect>& payload, const SpellRule& rule) {
  if (target < 0 || static_cast<std::size_t>(target) >= w.entities.size() || !payload) return {};
  const auto t = static_cast<std::size_t>(target);
  VM_TRY(const bool targetable, spellTargetable(w, t, rule));
  if (!targetable) return {};
  const bool in_list = caster >= 0 && static_cast<std::size_t>(caster) < w.entities.size();
  if (payload->Class == kDirectDamageClass && SavedAreaPayloadSupported(payload)) {
    SpellRule hit = rule;
    hit.Delivery = 1;
    hit.Damaging = true;
    hit.Restorative = false;
    hit.DamageMin = payload->DirectDamage[19];
    hit.DamageMax = std::int32_t{payload->DirectDamage[19]} + payload->DirectDamage[20];
    hit.School = payload->DirectDamage[21];
    VM_TRY(const bool landed, ordinaryEffect(w, in_list ? caster : -1, target, 0, hit));
    if (landed) spellMarkOn(w, target, rule);
    return {};
  }
  const PayloadEffect effect = savedAreaPayload(payload);
  if (!effect.Ok) return {};
  bool landed = false;
  if (effect.Mode != 0) {
    const EntityID by = in_list ? w.entities[static_cast<std::size_t>(caster)].ID : 0xFFFFFFFFu;
    VM_TRY(landed, attachEffect(w, w.entities[t].ID, by, effect.Kind,
                                static_cast<std::int16_t>(payload->E40 & 0xFFFF),
                                static_cast<std::uint16_t>(payload->E40 >> 16), effect.Mode, rule));
  } else {
    VM_TRY(landed,
           landEffectDelta(w, t, effect.Kind, static_cast<std::int32_t>(payload->E40), rule));
    if (landed) VM_CHECK(clearFelled(w, t));
  }
  if (!landed) return {};
  VM_CHECK(pointAttribution(w, in_list ? caster : -1, target, rule));
  spellMarkOn(w, target, rule);
  return {};
}

}  // namespace vellmark::sim
