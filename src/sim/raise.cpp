#include "sim/raise.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/castspell.h"
#include "sim/deadpool.h"
#include "sim/death.h"
#include "sim/facing.h"
#include "sim/source.h"
#include "sim/spellformula.h"
#include "sim/summons.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::int32_t kRaisedHealth = -10001;
constexpr DecayStage kRaisedDecay = 5;
// Identities are 32-bit: the next one must lie below this.
constexpr std::uint64_t kIdentitySpace = std::uint64_t{1} << 32;

constexpr CorpseRaiseKind kDefaultKinds[] = {{.stage = 2}};
constexpr CorpseRaiseKind kControlSpiritKinds[] = {
    {.stage = 2, .name = "F_Zombie.1", .body = 1, .fullHealth = true},
    {.stage = 3, .name = "F_Skeleton.1", .body = 2},
    {.stage = 4, .name = "Ghost"},
};

const CorpseRaiseProfile kDefaultProfile{.kinds = kDefaultKinds,
                                         .prefer = true,
                                         .healthFloor = 1,
                                         .creation = {.inherited = true, .transient = true}};
const CorpseRaiseProfile kControlSpiritProfile{
    .kinds = kControlSpiritKinds,
    .excludeUndead = true,
    .healthFloor = 0,
    .creation = {.transient = true, .suppressRewards = true, .pooled = true},
    .placementSpread = 0};

}  // namespace

const CorpseRaiseProfile& corpseRaiseProfile(const World& w) {
  if (!worldSpellRow(w).armRows) return kDefaultProfile;
  const std::uint16_t arm = packageTables().named.controlSpirit;
  for (const auto& r : w.spells) {
    if (ArmID(r) == arm && armRow(arm).second.raise != nullptr) return kControlSpiritProfile;
  }
  return kDefaultProfile;
}

std::optional<CorpseRaiseKind> raiseKindOf(const CorpseRaiseProfile& profile, const Entity& e) {
  if (Alive(e)) return std::nullopt;
  if (profile.excludeUndead && e.TypeID >= 82 && e.TypeID <= 98) return std::nullopt;
  for (const auto& k : profile.kinds) {
    if (k.stage == e.Decay) return k;
  }
  return std::nullopt;
}

bool bonesCorpse(const Entity& e) {
  return !Alive(e) && e.Decay == 2;
}

std::optional<SpellCreature> raiseTemplate(const World& w, const Entity& corpse) {
  const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
  if (profile.prefer) {
    if (!w.ghost.Raisable()) return std::nullopt;
    return SpellCreature{.Actor = NewActor(w.ghost, ActorPlacement{})};
  }
  const auto kind = raiseKindOf(profile, corpse);
  if (!kind) return std::nullopt;
  const SpellCreature* creature = spellCreatureNamed(w, kind->name);
  if (creature == nullptr) return std::nullopt;
  return *creature;
}

bool hasRaiseTemplate(const World& w, std::size_t corpse) {
  return raiseTemplate(w, w.entities[corpse]).has_value();
}

std::optional<Entity> raisedGhost(World& w, std::size_t caster, std::size_t corpse, EntityID id,
                                  bool from_template) {
  const Entity& dead = w.entities[corpse];
  const auto made = raiseTemplate(w, dead);
  if (!made) return std::nullopt;
  const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
  const CorpseRaiseKind kind = raiseKindOf(profile, dead).value_or(CorpseRaiseKind{});
  const Entity& src = from_template ? made->Actor : dead;
  Entity u = made->Actor;
  u.ID = id;
  u.X = dead.X;
  u.Y = dead.Y;
  u.Owner = w.entities[caster].Owner;
  if (profile.creation.inherited) u.Group = w.entities[caster].Group;
  u.MaxHP = kind.fullHealth ? src.MaxHP : std::max(src.MaxHP / 2, profile.healthFloor);
  u.HP = u.MaxHP;
  u.ToHit = src.ToHit;
  u.Defence = src.Defence;
  u.Reaction = src.Reaction / 2 + 1;
  u.Mind = src.Mind;
  u.Spirit = src.Spirit;
  SourceActor& record = u.ActorLoad.Source;
  if (kind.body != 0) {
    std::uint32_t b = src.ActorLoad.Source.Class != 0 ? src.ActorLoad.Source.Stats[kSourceBody]
                                                      : src.NativeBasis.Body;
    if (kind.body == 2) b = b / 2 + 1;
    if (record.Class != 0) {
      record.Stats[kSourceBody] = static_cast<std::uint16_t>(b);
    } else {
      u.NativeBasis.Body = static_cast<std::uint16_t>(b);
      u.NativeBasis.BodyPresent = true;
      u.NativeBasis.BodyKnown = true;
    }
  }
  u.GainsXP = false;
  u.summonKey = 0;
  if (record.Class != 0) {
    record.Stats[kSourceReaction] = exact::wrapUint16(u.Reaction);
    record.Stats[kSourceMind] = exact::wrapUint16(u.Mind);
    record.Stats[kSourceSpirit] = exact::wrapUint16(u.Spirit);
    record.Stats[kSourceHealth] = exact::wrapUint16(u.HP);
    record.Stats[kSourceHealthMax] = exact::wrapUint16(u.MaxHP);
    record.Attack.ToHit = exact::wrapUint16(u.ToHit);
    record.Defence.Defence = exact::wrapUint16(u.Defence);
  }
  if (u.Reach == 0) u.Reach = 1;
  if (u.TokenSize == 0) u.TokenSize = 1;
  if (profile.creation.inherited) {
    const auto facing = static_cast<std::uint8_t>(constructorFacingDraw(w.rng, id) + 64);
    u.Facing = facing;
    u.DesiredFacing = facing;
  }
  u.ActorState = 11;
  u.Retreat = RetreatContinuation{};
  u.PostX = u.X;
  u.PostY = u.Y;
  return u;
}

std::int64_t controlSpiritCorpseAt(const World& w, std::int32_t x, std::int32_t y,
                                   std::int64_t hint) {
  const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
  const auto n = static_cast<std::int64_t>(w.entities.size());
  if (profile.prefer && hint >= 0 && hint < n) {
    const Entity& h = w.entities[static_cast<std::size_t>(hint)];
    if (bonesCorpse(h) && h.X == x && h.Y == y) return hint;
  }
  const std::vector<std::size_t> corpses = corpseList(w);
  for (const auto& kind : profile.kinds) {
    for (std::size_t i : corpses) {
      const Entity& e = w.entities[i];
      const auto k = raiseKindOf(profile, e);
      if (k && e.Decay == kind.stage && e.X == x && e.Y == y) return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

Result<bool> raiseControlSpirit(World& w, std::size_t caster, std::size_t hint) {
  const Entity& h = w.entities[hint];
  const std::int64_t found = controlSpiritCorpseAt(w, h.X, h.Y, static_cast<std::int64_t>(hint));
  if (found < 0) return false;
  const auto corpse = static_cast<std::size_t>(found);
  const std::uint64_t next = creationFloor(w);
  if (next >= kIdentitySpace) return false;
  const auto id = static_cast<EntityID>(next);
  const std::optional<Entity> from_corpse = raisedGhost(w, caster, corpse, id, false);
  if (!from_corpse) return false;
  const std::optional<Entity> from_template = raisedGhost(w, caster, corpse, id, true);

  // The corpse is consumed on a copy: when the raised unit cannot be made, the body stays.
  const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
  const EntityID caster_id = w.entities[caster].ID;
  const Entity body = w.entities[corpse];
  World trial = w;
  Entity& consumed = trial.entities[corpse];
  consumed.HP = kRaisedHealth;
  if (consumed.ActorLoad.Source.Class != 0) {
    consumed.ActorLoad.Source.Stats[kSourceHealth] = exact::wrapUint16(kRaisedHealth);
  }
  consumed.Decay = kRaisedDecay;
  const EntityID gone[] = {body.ID};
  VM_TRY(const bool removed, remove(trial, gone));
  if (!removed) return false;
  const CellChooser choose = profile.placementSpread
                                 ? secondPlacement(body.X, body.Y, *profile.placementSpread)
                                 : CellChooser([x = body.X, y = body.Y](const World&, std::size_t) {
                                     return std::optional<Cell>(Cell{x, y});
                                   });
  const ActorCreationProfile creation = poolCreation(trial, profile.creation);
  const Entity& record = creation.reuse == body.ID ? *from_template : *from_corpse;
  const auto made = raiseTemplate(trial, body);
  const std::int64_t c = indexOfEntity(trial.entities, caster_id);
  if (!made || c < 0) return false;
  const Entity& anchor = trial.entities[static_cast<std::size_t>(c)];
  const auto raised = createActor(trial, made->Pack, anchor.X, anchor.Y, choose, true, record,
                                  made->Worn, creation);
  if (!raised) {
    w.rng = trial.rng;
    return false;
  }
  w = std::move(trial);
  w.burst.raised = *raised;
  if (!made->Name.empty() && w.castObservation != nullptr) {
    w.castObservation->createdActors.push_back(CreatedActor{.ID = *raised, .Name = made->Name});
  }
  return true;
}

Result<bool> queueControlSpirit(World& w, std::size_t caster, std::size_t hint) {
  if (caster >= w.entities.size() || hint >= w.entities.size()) return false;
  if (creationFloor(w) >= kIdentitySpace) return false;
  const std::int32_t x = w.entities[hint].X;
  const std::int32_t y = w.entities[hint].Y;
  const std::int64_t corpse = controlSpiritCorpseAt(w, x, y, static_cast<std::int64_t>(hint));
  if (corpse < 0 || !hasRaiseTemplate(w, static_cast<std::size_t>(corpse))) return false;
  // A cell queues no more raises than it holds bodies that rise.
  const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
  const auto bodies = std::ranges::count_if(w.entities, [&](const Entity& e) {
    return e.X == x && e.Y == y && raiseKindOf(profile, e).has_value();
  });
  const auto queued = std::ranges::count_if(
      w.burst.raises, [&](const ControlSpiritRaise& r) { return r.X == x && r.Y == y; });
  if (queued >= bodies) return false;
  w.burst.raises.push_back({.Caster = w.entities[caster].ID, .X = x, .Y = y});
  return true;
}

Status drainControlSpirit(World& w) {
  if (w.burst.raises.empty()) return {};
  const std::vector<ControlSpiritRaise> raises = std::move(w.burst.raises);
  w.burst.raises.clear();
  for (const ControlSpiritRaise& r : raises) {
    const std::int64_t c = indexOfEntity(w.entities, r.Caster);
    if (c < 0) continue;
    const std::int64_t corpse = controlSpiritCorpseAt(w, r.X, r.Y, -1);
    if (corpse < 0) continue;
    w.burst.raised = 0;
    VM_TRY(const bool raised,
           raiseControlSpirit(w, static_cast<std::size_t>(c), static_cast<std::size_t>(corpse)));
    if (!raised) continue;
    const std::uint16_t spell = controlSpiritSpell(w);
    const std::int64_t made = indexOfEntity(w.entities, w.burst.raised);
    const std::int64_t again = indexOfEntity(w.entities, r.Caster);
    if (again >= 0) spellMark(w.entities[static_cast<std::size_t>(again)], spell);
    if (made >= 0) spellMark(w.entities[static_cast<std::size_t>(made)], spell);
  }
  return {};
}

std::uint16_t controlSpiritSpell(const World& w) {
  const std::uint16_t arm = packageTables().named.controlSpirit;
  const auto it =
      std::ranges::find_if(w.spells, [&](const SpellRule& r) { return ArmID(r) == arm; });
  return it != w.spells.end() ? it->ID : arm;
}

}  // namespace vellmark::sim
