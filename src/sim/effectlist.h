// The world's attached effects: one record per unit and spell, kept sorted by target then spell.
// Attaching lands the effect's change on the unit, removing takes it back, and the per-tick step
// counts them down and applies continuous effects (poison) every eighth tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "errs/errs.h"
#include "sim/effects.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SpellRule;

// The mode bits of an attached or item effect.
inline constexpr std::uint8_t kEffectLasting = 1;
inline constexpr std::uint8_t kEffectContinuous = 2;
// An effect with more ticks left than this never counts down.
inline constexpr std::uint16_t kEffectFrozenAbove = 9600;

// The exported copy of an attached effect.
using ActiveEffect = AttachedEffect;

// What landing a change on a unit did: the change its statistic took, and whether the kind
// applies at all.
struct EffectChange {
  std::int32_t change = 0;
  bool applied = false;
  friend bool operator==(const EffectChange&, const EffectChange&) = default;
};

// Lands kind and magnitude on a copy of the unit; no world state is touched.
EffectChange effectLanding(std::uint8_t kind, std::int32_t magnitude, Entity& unit);
// Lands a one-time change on the unit at the index and reports it.
Result<EffectChange> effectDeltaReported(World& w, std::size_t unit, std::uint8_t kind,
                                         std::int32_t magnitude);

bool HasEffectSpell(const World& w, EntityID id, std::uint16_t spell);
std::vector<ActiveEffect> ActiveEffects(const World& w);
// Whether the player's units fail to perceive the unit through its invisibility.
bool InvisibleTo(const World& w, EntityID id, std::uint32_t player);
// The spell that carries a spell arm: the first rule of that arm where spell rows use arms
// (65535 when none has it), else the arm itself.
std::uint16_t spellOfArm(const World& w, std::uint16_t arm);

// The hooks of the shared attach procedure. Positions index the attached list of the world the
// transaction runs on.
struct AttachHooks {
  std::function<Result<bool>(World&, std::size_t)> unapply;
  std::function<Result<bool>(World&, std::size_t)> remove;
  std::function<Result<bool>(World&, std::size_t)> apply;
  std::function<bool(std::uint8_t, std::int32_t)> admit;  // may be empty
  std::function<void(World&)> markNative;                 // may be empty
  // The world to finish on once the change is made.
  std::function<World&(World&, bool changed)> commit;
  bool zeroAbsentCaster = true;
};

Result<bool> attachEffectTransaction(World& w, std::size_t unit, EntityID caster,
                                     std::uint8_t kind, std::int32_t magnitude,
                                     std::uint16_t duration, std::uint8_t mode,
                                     const SpellRule& rule, const AttachHooks& hooks);

// Lands the attached effect at the position on its unit; `poison` takes the poison path.
Status applyAttachedAt(World& w, std::size_t at, std::size_t unit, bool poison);
// Takes the effect at the position back off its unit (continuous effects are never taken back).
Status unapplyAttachedAt(World& w, std::size_t at, std::size_t unit);
// Removes the effect at the position, taking its change back; false when its game-form actor
// refused the change and nothing was removed.
Result<bool> removeAttachedAt(World& w, std::size_t at);
// Removes every effect of the unit, passing over any whose removal fails.
Status expireBodyAttachments(World& w, EntityID id);
// One application of a poison effect on its unit.
Status applyPoisonAttachment(World& w, std::size_t at, std::size_t unit);
// The poisoner's experience for a loss; clears a caster found gone or dead.
Status awardPoisonTick(World& w, std::size_t at, std::size_t victim, std::int64_t loss);
// Sets or clears the spell's bit of the unit's game-form effect mask.
void setNativeAttachedEffectMask(World& w, EntityID id, std::uint16_t spell, bool on);
// Attaches through the unit's game-form actor record, on a copy adopted only on success.
Result<bool> attachSourceEffect(World& w, std::size_t unit, EntityID caster, std::uint8_t kind,
                                std::int32_t magnitude, std::uint16_t duration, std::uint8_t mode,
                                const SpellRule& rule);
// Whether the attachment of a spell of that arm with that mode is a poison attachment.
bool poisonAttachment(std::uint16_t arm, std::uint8_t mode);

}  // namespace vellmark::sim
