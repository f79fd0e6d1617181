// Potions: which carried items count as potions, drinking one, the consumption of one carried
// unit, the potion headroom and the one potion effect a unit may hold.
#include <algorithm>
#include <utility>

#include "exact/exact.h"
#include "sim/death.h"
#include "sim/effectlist.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/lifestate.h"
#include "sim/notyet.h"
#include "sim/perception.h"
#include "sim/spelldeliveries.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::itemRefused;
using detail::mirrorSourceStat;
using detail::refusalIsNoChange;
using detail::rowOf;

namespace {

constexpr std::int32_t kPotionCeiling = 100;

bool timedMode(std::uint8_t mode) {
  return (mode & 3) != 0;
}

// The attached kind of a timed potion effect, 0 for none.
std::uint8_t attachedKindOf(std::uint8_t item_kind) {
  switch (item_kind) {
    case 8:
      return 12;
    case 11:
      return 13;
    case 16:
      return 4;
    default:
      return 0;
  }
}

std::uint8_t itemKindOf(std::uint8_t attached_kind) {
  switch (attached_kind) {
    case 12:
      return 8;
    case 13:
      return 11;
    case 4:
      return 16;
    default:
      return 0;
  }
}

std::int64_t statisticOf(std::uint8_t kind) {
  switch (kind) {
    case 2:
      return 0;
    case 4:
      return 1;
    case 3:
      return 2;
    case 5:
      return 3;
    default:
      return -1;
  }
}

std::int32_t raised(std::int32_t value, std::int32_t amount, std::int32_t maximum, bool undying) {
  std::int64_t v = std::min<std::int64_t>(maximum, std::int64_t{value} + amount);
  v = std::max<std::int64_t>(v, INT32_MIN);
  if (undying && v < detail::kUndyingFloor) v = detail::kUndyingFloor;
  return static_cast<std::int32_t>(v);
}

// Removes the potion effect at `at`, taking its change back off the unit unless it only ran
// its time (mode 2).
Status removePotionAt(World& w, std::size_t at) {
  const AttachedEffect fx = w.attached[at];
  w.attached.erase(w.attached.begin() + static_cast<std::ptrdiff_t>(at));
  if (fx.Mode == 2) return {};
  const std::int64_t row = indexOfEntity(w.entities, fx.Target);
  if (row < 0) return {};
  VM_TRY(bool applied,
         applyEffectDelta(w, static_cast<std::size_t>(row), fx.Kind, -fx.Magnitude, SpellRule{}));
  (void)applied;
  return {};
}

void applyInstant(World& w, std::size_t row, std::uint8_t kind, std::int32_t amount) {
  Entity& e = w.entities[row];
  if (const std::int64_t i = statisticOf(kind); i >= 0) {
    const auto s = static_cast<std::size_t>(i);
    std::int32_t g = std::min(e.PotionHeadroom[s], amount);
    g = std::min(kPotionCeiling - e.PotionStats[s], g);
    e.PotionStats[s] += g;
    e.PotionHeadroom[s] -= g;
    if (s == 0 && e.NativeBasis.BodyPresent && e.NativeBasis.BodyKnown) {
      e.NativeBasis.Body = static_cast<std::uint16_t>(e.NativeBasis.Body + g);
    }
  } else if (kind == kEffectHealth) {
    e.HP = raised(e.HP, amount, e.MaxHP, e.Undying);
    mirrorSourceStat(e, detail::kHealthStat, e.HP);
  } else if (kind == kEffectMana && e.MaxMana > 0) {
    e.Mana = raised(e.Mana, amount, e.MaxMana, e.Undying);
    mirrorSourceStat(e, detail::kManaStat, e.Mana);
  }
}

}  // namespace

bool UsablePotion(const ItemInstance& item) {
  if (item.Kind != kKindPotion || item.Price < 0) return false;
  if (item.Effects.empty() || item.Effects.size() > 64) return false;
  return std::ranges::all_of(item.Effects, [](const ItemEffect& fx) {
    if (timedMode(fx.Mode)) {
      return (fx.Mode == 1 || fx.Mode == 2) && attachedKindOf(fx.Kind) != 0 &&
             (fx.Operand >> 16) != 0;
    }
    if (fx.Mode != 0 && fx.Mode != 8) return false;
    if (fx.Kind == kEffectHealth || fx.Kind == kEffectMana) return true;
    const auto amount = static_cast<std::int32_t>(fx.Operand);
    return statisticOf(fx.Kind) >= 0 && amount >= 0 && amount <= kPotionCeiling;
  });
}

Result<bool> consumeCarriedUnit(World& w, std::size_t row, std::int64_t stack) {
  if (row >= w.entities.size() || stack < 0 || row >= w.carried.size() ||
      stack >= static_cast<std::int64_t>(w.carried[row].size())) {
    return false;
  }
  const auto at = static_cast<std::size_t>(stack);
  if (w.carried[row][at].Count == 0) return false;
  const bool on_copy = w.savedObjects || w.entities[row].ActorLoad.Source.Class != 0;
  Status st = commitOrKeep(w, on_copy, [&](World& c) -> Status {
    const LoadBefore before = beginLoadMutation(c, row);
    if (!spendCarriedUnit(c, row, at)) return errs::fail(itemRefused());
    if (!finishLoadMutation(c, row, before)) return errs::fail(itemRefused());
    if (c.savedObjects && validateSavedObjects(c)) return errs::fail(itemRefused());
    return {};
  });
  if (!st && errs::is(st.error(), detail::ErrItemRefused)) return false;
  if (!st) return errs::fail(std::move(st.error()));
  return true;
}

Status attachPotionEffect(World& w, EntityID id, std::uint8_t item_kind, std::uint8_t mode,
                          std::uint32_t operand) {
  std::uint8_t kind = attachedKindOf(item_kind);
  const auto magnitude = static_cast<std::int32_t>(static_cast<std::int16_t>(operand & 0xFFFF));
  const auto duration = static_cast<std::uint16_t>(operand >> 16);
  auto [at, found] = effectIndex(w, id, 0);
  if (found) {
    if (mode == 2) {
      w.attached[at].Remaining = duration;
      return {};
    }
    kind = w.attached[at].Kind;
    mode = w.attached[at].Mode;
    VM_CHECK(removePotionAt(w, at));
  }
  w.attached.insert(
      w.attached.begin() + static_cast<std::ptrdiff_t>(at),
      AttachedEffect{
          .Target = id, .Kind = kind, .Mode = mode, .Magnitude = magnitude, .Remaining = duration});
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return {};
  VM_TRY(bool applied,
         applyEffectDelta(w, static_cast<std::size_t>(row), kind, magnitude, SpellRule{}));
  (void)applied;
  return {};
}

Result<bool> attachSourcePotionEffect(World& w, std::size_t row, std::uint8_t item_kind,
                                      std::uint8_t mode, std::uint32_t operand) {
  std::uint8_t kind = attachedKindOf(item_kind);
  const auto magnitude = static_cast<std::int32_t>(static_cast<std::int16_t>(operand & 0xFFFF));
  const auto duration = static_cast<std::uint16_t>(operand >> 16);
  const EntityID id = w.entities[row].ID;
  auto [at, found] = effectIndex(w, id, 0);
  if (found) {
    if (mode == 2) {
      w.attached[at].Remaining = duration;
      return true;
    }
    const AttachedEffect old = w.attached[at];
    kind = old.Kind;
    mode = old.Mode;
    // The old change leaves through the record, which the list's own removal would not touch.
    if (old.Mode != 2) {
      VM_TRY(
          const EffectChange back,
          sourceEffectIn(w, row, old.Kind, exact::wrapInt32(-std::int64_t{old.Magnitude}), false));
      if (!back.applied) return false;
    }
    w.attached.erase(w.attached.begin() + static_cast<std::ptrdiff_t>(at));
  }
  VM_TRY(const EffectChange change, sourceEffectIn(w, row, kind, magnitude, false));
  if (!change.applied) return false;
  const std::int32_t kept = kind == 4 && mode != 2 ? change.change : magnitude;
  w.attached.insert(
      w.attached.begin() + static_cast<std::ptrdiff_t>(at),
      AttachedEffect{
          .Target = id, .Kind = kind, .Mode = mode, .Magnitude = kept, .Remaining = duration});
  return true;
}

Result<bool> applyPotion(World& w, std::size_t row, std::int64_t stack, const ItemInstance& item) {
  const bool source2 = w.entities[row].ActorLoad.Source.Class == 2;
  for (const ItemEffect& fx : item.Effects) {
    if (timedMode(fx.Mode)) {
      if (source2) {
        VM_TRY(const bool ok, attachSourcePotionEffect(w, row, fx.Kind, fx.Mode, fx.Operand));
        if (!ok) return false;
      } else {
        VM_CHECK(attachPotionEffect(w, w.entities[row].ID, fx.Kind, fx.Mode, fx.Operand));
      }
    } else if (source2) {
      if (!sourcePotion(w, row, fx.Kind, static_cast<std::int32_t>(fx.Operand))) return false;
    } else {
      applyInstant(w, row, fx.Kind, static_cast<std::int32_t>(fx.Operand));
    }
  }
  return consumeCarriedUnit(w, row, stack);
}

Result<bool> usePotion(World& w, std::size_t row, std::int64_t stack) {
  if (row >= w.entities.size()) return false;
  const Entity& e = w.entities[row];
  if (!Living(e) || e.OffMap || stack < 0 || row >= w.carried.size() ||
      stack >= static_cast<std::int64_t>(w.carried[row].size())) {
    return false;
  }
  const ItemStack& s = w.carried[row][static_cast<std::size_t>(stack)];
  if (s.Count == 0) return false;
  const ItemInstance potion = Instance(s);
  if (!UsablePotion(potion) || !sourceMutationReady(w, row)) return false;
  // A unit with a game-form record can fail its consumption after the effects landed, and a
  // timed effect can fail after it was listed: the whole drink then runs on a copy, so no
  // potion is drunk for free and no effect is left half attached.
  const bool timed =
      std::ranges::any_of(potion.Effects, [](const ItemEffect& fx) { return timedMode(fx.Mode); });
  const bool on_copy = w.savedObjects || e.ActorLoad.Source.Class != 0 || timed;
  Status st = commitOrKeep(w, on_copy, [&](World& c) -> Status {
    VM_TRY(bool ok, applyPotion(c, row, stack, potion));
    if (!ok) return errs::fail(itemRefused());
    if (c.savedObjects && validateSavedObjects(c)) return errs::fail(itemRefused());
    return {};
  });
  if (!st && errs::is(st.error(), detail::ErrItemRefused)) return false;
  if (!st) return errs::fail(std::move(st.error()));
  VM_CHECK(clearFelled(w, row));
  return true;
}

Result<bool> UseCarriedPotion(World& w, EntityID id, std::int64_t stack) {
  const auto row = rowOf(w, id);
  if (!row) return false;
  return usePotion(w, *row, stack);
}

bool SetPotionHeadroom(World& w, EntityID id, const std::array<std::int32_t, 4>& headroom) {
  const auto row = rowOf(w, id);
  if (!row) return false;
  if (std::ranges::any_of(headroom, [](std::int32_t v) {
        return static_cast<std::uint32_t>(v) > static_cast<std::uint32_t>(kPotionCeiling);
      })) {
    return false;
  }
  w.entities[*row].PotionHeadroom = headroom;
  return true;
}

Result<bool> DropPotionEffect(World& w, EntityID id) {
  const auto [at, found] = effectIndex(w, id, 0);
  if (!found) return false;
  VM_CHECK(removePotionAt(w, at));
  return true;
}

PotionAttachment potionAttachment(const AttachedEffect& fx) {
  if (fx.Spell != 0 || fx.Remaining == 0 || fx.Magnitude < -32768 || fx.Magnitude > 32767) {
    return {};
  }
  const std::uint8_t item_kind = itemKindOf(fx.Kind);
  if (item_kind == 0) return {};
  const std::uint32_t operand =
      (std::uint32_t{fx.Remaining} << 16) | (static_cast<std::uint32_t>(fx.Magnitude) & 0xFFFF);
  const ItemInstance potion{.Kind = kKindPotion,
                            .Effects = {ItemEffect{item_kind, fx.Mode, operand}}};
  return {item_kind, fx.Mode, operand, UsablePotion(potion)};
}

Result<bool> RestorePotionEffect(World& w, EntityID id, const AttachedEffect& fx) {
  const PotionAttachment a = potionAttachment(fx);
  const auto row = rowOf(w, id);
  if (!a.ok || !row || !sourceMutationReady(w, *row)) return false;
  if (w.entities[*row].ActorLoad.Source.Class == 2) {
    SourceMutation m = sourceMutationCopy(w, *row);
    VM_TRY(const bool ok, attachSourcePotionEffect(m.world(), *row, a.itemKind, a.mode, a.operand));
    if (!ok) return false;
    m.commit(w);
    return true;
  }
  VM_CHECK(attachPotionEffect(w, id, a.itemKind, a.mode, a.operand));
  return true;
}

bool RestoreAppliedPotionEffect(World& w, EntityID id, const AttachedEffect& fx) {
  if (!potionAttachment(fx).ok || !rowOf(w, id)) return false;
  const auto [at, found] = effectIndex(w, id, 0);
  if (found) return false;
  AttachedEffect kept = fx;
  kept.Target = id;
  kept.Spell = 0;
  kept.Caster = 0;
  kept.HasCaster = false;
  w.attached.insert(w.attached.begin() + static_cast<std::ptrdiff_t>(at), kept);
  return true;
}

Result<bool> RestoreCarriedPotionEffect(World& w, EntityID id, const AttachedEffect& fx) {
  const auto row = rowOf(w, id);
  if (!row || w.entities[*row].ActorLoad.Source.Class != 0 || effectIndex(w, id, 0).second) {
    return false;
  }
  const NativeActorBasis saved = w.entities[*row].NativeBasis;
  VM_TRY(bool ok, RestorePotionEffect(w, id, fx));
  w.entities[*row].NativeBasis = saved;
  return ok;
}

void CopyPotionEffects(World& w, const World* other) {
  if (other == nullptr) return;
  for (const AttachedEffect& fx : other->attached) {
    if (fx.Spell != 0 || !rowOf(w, fx.Target)) continue;
    const auto [at, found] = effectIndex(w, fx.Target, 0);
    if (found) {
      w.attached[at] = fx;
    } else {
      w.attached.insert(w.attached.begin() + static_cast<std::ptrdiff_t>(at), fx);
    }
  }
}

std::pair<Entity, bool> ProjectPotionEffect(const AttachedEffect& fx, const Entity& unit) {
  if (!potionAttachment(fx).ok) return {Entity{}, false};
  Entity copy = unit;
  const bool ok = effectLanding(fx.Kind, fx.Magnitude, copy).applied;
  return {std::move(copy), ok};
}

}  // namespace vellmark::sim
