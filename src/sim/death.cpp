#include "sim/death.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "exact/exact.h"
#include "sim/areacost.h"
#include "sim/attack.h"
#include "sim/bookcasts.h"
#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/deadpool.h"
#include "sim/deathroll.h"
#include "sim/diary.h"
#include "sim/effectlist.h"
#include "sim/groups.h"
#include "sim/groupservices.h"
#include "sim/motions.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/movement_services.h"
#include "sim/movers.h"
#include "sim/nativebasis.h"
#include "sim/notyet.h"
#include "sim/occupancy.h"
#include "sim/originaldead.h"
#include "sim/passivebody.h"
#include "sim/projectiles.h"
#include "sim/scripts.h"
#include "sim/source.h"
#include "sim/sourceequip.h"
#include "sim/spells.h"
#include "sim/strikewindow.h"
#include "sim/structureuse.h"
#include "sim/terminalregistry.h"
#include "sim/tick.h"
#include "sim/traversal.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

namespace {

constexpr std::uint8_t kEngage = 3;
constexpr std::uint8_t kGuard = 11;
constexpr std::uint8_t kStanding = 12;
constexpr std::int32_t kUndyingFloor = -32768;
constexpr std::int32_t kSummonedHealth = -10000;
constexpr std::int32_t kFlyerHealth = -1000;

// The source record mirrors the health in its ninth stat word and the defence in its first
// defence word.
void mirrorHealth(Entity& e) {
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = exact::wrapUint16(e.HP);
}
void mirrorDefence(Entity& e) {
  if (e.ActorLoad.Source.Class == 0) return;
  e.ActorLoad.Source.Defence.Defence = exact::wrapUint16(e.Defence);
}

std::uint16_t dwellOf(std::int32_t dying_time) {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(dying_time, 0, 65535));
}

void startDying(Entity& e) {
  e.Decay = 1;
  e.Dwell = dwellOf(e.DyingTime);
  e.Defence >>= 1;
  mirrorDefence(e);
}

void clearLoot(Entity& e) {
  e.SuppressCorpseLoot = true;
  e.GoldChance = 0;
  e.TreasureMin = 0;
  e.TreasureMax = -1;
  e.DeathItem = DeathItemRoll{};
}

// Second-game heroes whose bodies may be raised stop sinking at -61.
constexpr std::int32_t kHeroFloor = -61;
bool heroFloored(const World& w, const Entity& e) {
  return w.game.decay.heroFloor && e.TypeID >= 33 && e.TypeID <= 36 && w.build.HeroBodyRaise;
}

struct DecayLadder {
  Status (*before)(World&);
  bool (*body)(const Entity&);
  void (*step)(World&, Entity&);
  void (*teardown)(World&, Entity&);
};

Status sessionDecayBefore(World&) {
  return {};
}
Status nativeDecayBefore(World& w) {
  return decayHeldDead(w, w.tick % 32 == 12);
}
bool sessionDecayBody(const Entity& e) {
  return e.Decay == 1 && !e.CorpseDecayed;
}
bool nativeDecayBody(const Entity& e) {
  return e.Decay != 0;
}
void sessionDecayStep(World&, Entity&) {}
void nativeDecayStep(World& w, Entity& e) {
  const bool floored = heroFloored(w, e);
  if (floored && e.HP < kHeroFloor && e.HP >= kSummonedHealth) {
    e.HP = kHeroFloor;
    mirrorHealth(e);
  }
  if (w.tick % 32 == 12 && e.HP <= -10 && e.HP > std::numeric_limits<std::int32_t>::min()) {
    if (floored && e.HP <= kHeroFloor) return;
    if (e.Undying && e.HP <= kUndyingFloor) return;
    --e.HP;
    mirrorHealth(e);
  }
}
void sessionDecayTeardown(World& w, Entity& e) {
  if (w.fullTick % 2 == 0) decaySessionHealth(e);
}
void nativeDecayTeardown(World&, Entity&) {}

constexpr DecayLadder kDecayLadders[2] = {
    {sessionDecayBefore, sessionDecayBody, sessionDecayStep, sessionDecayTeardown},
    {nativeDecayBefore, nativeDecayBody, nativeDecayStep, nativeDecayTeardown},
};

bool wornEmpty(const World& w, std::size_t index) {
  if (index >= w.equipment.size()) return true;
  for (const ItemInstance& i : w.equipment[index]) {
    if (!(i == ItemInstance{})) return false;
  }
  return true;
}

bool carriesNothing(const World& w, std::size_t index) {
  return index >= w.carried.size() || w.carried[index].empty();
}

}  // namespace

// The cells under a body get their area costs back when it goes.
Status releaseAtTeardown(World& w, std::size_t index) {
  const Entity& e = w.entities[index];
  if (e.OffMap) return {};
  const std::int32_t size = footprintSize(e);
  std::vector<Cell> cells;
  for (std::int32_t y = e.Y; y < e.Y + size; ++y) {
    for (std::int32_t x = e.X; x < e.X + size; ++x) cells.push_back({x, y});
  }
  return recomputeAreaCosts(w, cells);
}

DecayStage decayStageOf(std::int64_t health) {
  if (health < -600) return 5;
  if (health < -40) return 4;
  if (health < -20) return 3;
  if (health < -10) return 2;
  return 1;
}

bool readyForTeardown(const Entity& e) {
  return !e.CorpseDecayed && e.Decay == 1 && e.Dwell == 0 && e.HP <= -10 && !e.Undying;
}

void decaySessionHealth(Entity& e) {
  if (e.CurrentProfileBasis == 1) {
    e.HP = exact::wrapInt16(std::int64_t{e.HP} - 1);
  } else if (e.HP < 0 && e.HP > std::numeric_limits<std::int32_t>::min() &&
             !(e.Undying && e.HP <= kUndyingFloor)) {
    --e.HP;
  }
  mirrorHealth(e);
}

Status detachTerminalRegistry(World& w, EntityID id, bool decaying) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return {};
  const Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (Alive(e) || !(terminalRegistryActor(e) || (decaying && e.Decay != 0))) return {};
  // A world without game-form cell or motion records has nothing to clear.
  if (w.savedCellRecords.empty() && !w.savedMotion && w.cellRecords.empty()) return {};
  clearTerminalRegistry(w, {id}, {e.SourceBinding.Identity});
  return {};
}
void stopTargetOrder(World& w, std::size_t index) {
  clearActiveAttack(w.entities[index]);
  if (w.entities[index].HeldOrder.Kind == 2) w.entities[index].HeldOrder = HeldOrder{};
  clearOrder(w, index);
  Entity& e = w.entities[index];
  clearTurn(e);
  if (e.ActorState == kEngage || e.ActorState == 13 || e.ActorState == 14) {
    e.ActorState = kStanding;
    e.PostX = e.X;
    e.PostY = e.Y;
  }
  if (SavedActorOrder* o = savedOrder(w, e.ID)) {
    o->Authored = true;
    o->RepairStage = 0;
    o->EscortTarget = 0;
    o->EscortBound = false;
    o->State = e.ActorState;
    o->Raw[raw::kPhase] = 0;
    o->Raw[raw::kPost] = static_cast<std::uint8_t>(e.PostX);
    o->Raw[raw::kPost + 1] = static_cast<std::uint8_t>(e.PostY);
    o->Raw[raw::kReach] = e.Reach;
    setRawWord(*o, raw::kClaim, 1);
  }
}

namespace {

// A book cast at the body whose spell no longer takes it. The second game keeps heals on it.
Result<bool> bookCastLost(const World& w, std::size_t body, std::uint16_t spell) {
  const SpellRule* rule = firstSpellRow(w.spells, spell);
  if (rule == nullptr) {
    VM_TRY(const bool takes, spellIDTargetable(w, body, spell));
    return !takes;
  }
  if (w.game.castPay != 0 && rule->Restorative) return false;
  VM_TRY(const bool takes, spellTargetable(w, body, *rule));
  return !takes;
}

// Drops the book and script casts at the body that its death made pointless, in order, and
// stands the casters that were still approaching it unless their approach pursues.
Status dropCastsAtBody(World& w, std::size_t body) {
  const EntityID id = w.entities[body].ID;
  std::vector<BookCast> kept;
  std::vector<EntityID> approaching;
  kept.reserve(w.bookCasts.size());
  for (const BookCast& b : w.bookCasts) {
    bool lost = false;
    if (!b.AtCell && b.Target == id) {
      VM_TRY(lost, bookCastLost(w, body, b.Spell));
    }
    if (!lost) {
      kept.push_back(b);
    } else if (b.Phase == bookApproach) {
      approaching.push_back(b.Caster);
    }
  }
  w.bookCasts = std::move(kept);
  for (EntityID caster : approaching) {
    const std::int64_t c = indexOfEntity(w.entities, caster);
    if (c < 0 || castApproachPursues(w, w.entities[static_cast<std::size_t>(c)])) continue;
    VM_CHECK(standCaster(w, static_cast<std::size_t>(c)));
  }
  std::vector<detail::ScriptCast> casts;
  casts.reserve(w.casts.size());
  for (const detail::ScriptCast& c : w.casts) {
    bool takes = true;
    if (c.AtUnit && c.Target == id) {
      VM_TRY(takes, spellIDTargetable(w, body, c.Spell));
    }
    if (takes) casts.push_back(c);
  }
  w.casts = std::move(casts);
  return {};
}

}  // namespace

Status clearInvalidTargetReferences(World& w, EntityID victim) {
  const std::int64_t v = indexOfEntity(w.entities, victim);
  if (v < 0) return {};
  const Entity& ve = w.entities[static_cast<std::size_t>(v)];
  const bool dead = ve.HP <= -10 && !ve.Undying;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    Entity& e = w.entities[i];
    if (!dead) break;
    if (e.HasPendingAttackTarget && e.PendingAttackTargetKind == 0 &&
        e.PendingAttackTarget == victim) {
      e.PendingAttackTarget = 0;
      e.HasPendingAttackTarget = false;
    }
    if (!(e.HasAttackTarget && e.AttackTargetKind == 0 && e.AttackTarget == victim)) continue;
    clearActiveAttack(e);
    clearOrder(w, i);
    const Entity& now = w.entities[i];
    const bool cast_row = now.PendingOrder.Kind == 4 || now.PendingOrder.Kind == 5;
    if (!w.game.nativeTargetOrders && Alive(now) && !now.HasAttackTarget &&
        !now.HasPendingAttackTarget && !cast_row) {
      stopTargetOrder(w, i);
    }
  }
  VM_CHECK(dropCastsAtBody(w, static_cast<std::size_t>(v)));
  return {};
}

Status normaliseTargetReferences(World& w) {
  for (std::size_t i = 0, n = w.entities.size(); i < n; ++i) {
    if (!Alive(w.entities[i])) VM_CHECK(clearInvalidTargetReferences(w, w.entities[i].ID));
  }
  return {};
}

Status clearFelledActions(World& w, std::size_t index) {
  w.entities[index].Retreat = RetreatContinuation{};
  cancelStructureUse(w, w.entities[index].ID);
  invalidateActorMotion(w, w.entities[index].ID, "native death supersedes original movement");
  clearTurn(w.entities[index]);
  clearOrder(w, index);
  Entity& e = w.entities[index];
  clearTransit(e);
  e.GroupSpeed = 0;
  clearAllOrders(e);
  VM_CHECK(clearActorCast(w, index));
  Entity& m = w.entities[index];
  m.ActorState = kGuard;
  m.PatrolHeadX = m.PatrolHeadY = m.PatrolTailX = m.PatrolTailY = 0;
  m.PatrolLeg = 0;
  return clearEscort(w, index);
}

namespace {

void dropWornWeaponSpell(Entity& e) {
  if (e.WeaponSpellSource != 1) return;
  e.WeaponSpell = 0;
  e.WeaponSpellLevel = 0;
  e.WeaponSpellSource = 0;
}

// A weapon its definition marks unsuitable stays on a body whose record binds it.
bool keptWeapon(const ItemInstance& weapon) {
  const SourceEquipment& se = weapon.SourceEquipment;
  return se.Class == 1 && se.Definition.Present && se.Definition.Suitable == 0;
}

// The loot of a unit whose items carry no object identity, inside its load change.
Result<bool> plainTerminalLoot(World& w, std::size_t index, const LootCell& cell) {
  const LoadBefore before = beginLoadMutation(w, index);
  Entity& e = w.entities[index];
  if (w.carried.size() < w.entities.size()) w.carried.resize(w.entities.size());
  if (w.equipment.size() < w.entities.size()) w.equipment.resize(w.entities.size());
  if (e.SuppressCorpseLoot || e.SuppressRewards) {
    e.Purse = 0;
    w.carried[index].clear();
    w.equipment[index] = WornSlots{};
    dropWornWeaponSpell(e);
    if (cell.found) {
      const DeathLoot loot = deathRoll(w, index);
      std::vector<ItemInstance> drop;
      if (loot.present && !deathSackRefuses(w, cell.x, cell.y)) drop.push_back(loot.item);
      if (loot.gold != 0 || !drop.empty()) {
        VM_CHECK(pourSack(w, cell.x, cell.y, static_cast<std::uint32_t>(loot.gold), drop));
      }
    }
  } else if (cell.found) {
    const DeathLoot loot = deathRoll(w, index);
    Entity& m = w.entities[index];
    const std::uint32_t gold = m.Purse + static_cast<std::uint32_t>(loot.gold);
    m.Purse = 0;
    if (gold != 0 || loot.present || !carriesNothing(w, index) || !wornEmpty(w, index)) {
      std::vector<ItemInstance> drop = expandItems(w.carried[index]);
      WornSlots& worn = w.equipment[index];
      if (!Empty(worn[1])) drop.push_back(std::exchange(worn[1], ItemInstance{}));
      if (!Empty(worn[0]) && !keptWeapon(worn[0])) {
        WorldWornHolder holder{w, index};
        auto [off, ok] = TakeOffWorn(holder, 1, w.equipment[index][0]);
        if (!ok) return false;
        w.equipment[index][0] = ItemInstance{};
        drop.push_back(std::move(off));
      }
      for (std::size_t k = 2; k < kWornSlots; ++k) {
        ItemInstance& item = w.equipment[index][k];
        if (!Empty(item)) drop.push_back(std::exchange(item, ItemInstance{}));
      }
      if (loot.present) drop.push_back(loot.item);
      const bool accepts = !deathSackRefuses(w, cell.x, cell.y);
      if (!accepts) drop.clear();
      if (gold != 0 || !drop.empty()) {
        VM_CHECK(pourSack(w, cell.x, cell.y, gold, drop));
      }
      if (Empty(w.equipment[index][0])) dropWornWeaponSpell(w.entities[index]);
      w.carried[index].clear();
    }
  }
  ActorLoad& load = w.entities[index].ActorLoad;
  if (load.Present && carriesNothing(w, index)) {
    load.ContainerPresent = true;
    load.InsertIndex = 10000;
  }
  return finishLoadMutation(w, index, before);
}

}  // namespace

Result<bool> dropTerminalLoot(World& w, std::size_t index) {
  const LootCell cell = terminalLootCell(w, index);
  if (!cell.found && hasTerminalLoot(w, index)) return false;
  if (w.entities[index].ActorLoad.Source.Class != 0) {
    SourceMutation m = sourceMutationCopy(w, index);
    if (!sourceTerminalLoot(m.world(), index, cell.x, cell.y, cell.found)) return false;
    if (m.world().savedObjects && validateSavedObjects(m.world())) return false;
    m.commit(w);
    return true;
  }
  // The loot of a refused drop is drawn again on the next pass, so a refusal changes nothing.
  World c = w;
  if (w.savedObjects && detail::holdsRegistered(w, index)) {
    if (!terminalSavedNative(c, index, cell.x, cell.y, cell.found) || validateSavedObjects(c)) {
      return false;
    }
  } else {
    VM_TRY(bool dropped, plainTerminalLoot(c, index, cell));
    if (!dropped) return false;
  }
  w = std::move(c);
  return true;
}

Status clearFelled(World& w, std::size_t index) {
  if (Alive(w.entities[index])) return {};
  if (w.entities[index].summonKey != 0) {
    w.entities[index].summonKey = 0;
    w.entities[index].HP = kSummonedHealth;
    mirrorHealth(w.entities[index]);
  }
  VM_CHECK(clearFelledActions(w, index));
  if (w.entities[index].Decay == 0) {
    const Entity& e = w.entities[index];
    if (SavedActorMotion* m = motionFor(w, e.ID)) {
      // The game's record of a felled unit lies on the unit's own cell.
      const auto cell = static_cast<std::uint16_t>(static_cast<std::uint32_t>(e.X) |
                                                   static_cast<std::uint32_t>(e.Y) << 8);
      m->Position.Cell = m->Position.PackedCell = cell;
    }
    startDying(w.entities[index]);
  }
  if (readyForTeardown(w.entities[index])) {
    const DecayStage s = decayStageOf(w.entities[index].HP);
    if (s < 5) {
      VM_TRY(bool dropped, dropTerminalLoot(w, index));
      if (dropped) {
        Entity& e = w.entities[index];
        e.CorpseDecayed = true;
        if (decayStageOf(e.HP) == 1) clearLoot(e);
        e.Decay = s;
        VM_CHECK(detachSavedMember(w, w.entities[index].ID));
        rankDead(w, index);
      }
    }
  }
  return clearInvalidTargetReferences(w, w.entities[index].ID);
}

Status restoreAfterHealthGain(World& w, std::size_t index, std::int32_t health_before) {
  Entity& e = w.entities[index];
  if (health_before > 0 || e.HP <= 0 || e.Decay == 0) return {};
  e.Decay = 0;
  e.CorpseDecayed = false;
  e.Dwell = 0;
  e.deadRank = 0;
  e.Defence = exact::mulWrap32(e.Defence, 2);
  mirrorDefence(e);
  // A held order of kind 1 ends with the death it waited on; held orders keep no kind yet.
  return {};
}

void PrepareAuthoredBody(Entity& e) {
  if (e.MaxHP <= 0 || e.HP > 0 || e.Decay != 0) return;
  startDying(e);
}

namespace {

// Removes the decayed bodies; those kept because their game-form objects could not be retired
// are tried again on the next pass and counted.
Status removeDecayed(World& w, std::span<const EntityID> removal, StepDiagnostics* diagnostics) {
  if (removal.empty()) return {};
  VM_TRY(bool all, remove(w, removal));
  if (!all && diagnostics != nullptr) {
    for (EntityID id : removal) diagnostics->unretiredBodies += indexOfEntity(w.entities, id) >= 0;
  }
  return {};
}

}  // namespace

Status decayPass(World& w, StepDiagnostics* diagnostics) {
  const DecayLadder& ladder = kDecayLadders[w.game.decayWalk == 1 ? 1 : 0];
  VM_CHECK(ladder.before(w));
  std::vector<EntityID> removal;
  std::vector<EntityID> expiry;
  for (std::size_t i = 0, n = w.entities.size(); i < n; ++i) {
    const std::int32_t h = w.entities[i].HP;
    const DecayStage k = w.entities[i].Decay;
    if (!ladder.body(w.entities[i])) continue;
    const bool targetable = OrdinaryTargetable(w.entities[i]);
    const bool registry = terminalRegistryActor(w.entities[i]);
    {
      Entity& e = w.entities[i];
      if (e.Dwell > 0) {
        if (--e.Dwell > 0) continue;
        clearAllOrders(e);
        if (e.Domain != 0) {
          e.HP = kFlyerHealth;
          mirrorHealth(e);
        }
      }
    }
    ladder.step(w, w.entities[i]);
    if (readyForTeardown(w.entities[i])) {
      VM_TRY(bool dropped, dropTerminalLoot(w, i));
      // A body whose loot finds no cell waits for a later pass.
      if (!dropped) {
        if (diagnostics != nullptr) ++diagnostics->lootWaiting;
        continue;
      }
      Entity& e = w.entities[i];
      ladder.teardown(w, e);
      e.CorpseDecayed = true;
      if (decayStageOf(e.HP) == 1) clearLoot(e);
    }
    const EntityID id = w.entities[i].ID;
    const DecayStage d = decayStageOf(w.entities[i].HP);
    if (d == 5) {
      if (h >= 0) recordDiaryKill(w, w.entities[i]);
      if (!registry) VM_CHECK(releaseAtTeardown(w, i));
      removal.push_back(id);
      expiry.push_back(id);
    } else {
      Entity& e = w.entities[i];
      if (e.Decay < d) e.Decay = d;
      if (!registry && (e.CorpseDecayed || e.Decay >= 2)) {
        VM_CHECK(releaseAtTeardown(w, i));
        expiry.push_back(id);
        VM_CHECK(detachSavedMember(w, w.entities[i].ID));
        rankDead(w, i);
      }
    }
    const Entity& now = w.entities[i];
    if (targetable && now.HP <= -10 && !now.Undying) {
      VM_CHECK(clearInvalidTargetReferences(w, id));
    }
    if (now.HP != h || now.Decay != k) VM_CHECK(updateOriginalDead(w, w.entities[i]));
  }
  for (EntityID id : expiry) VM_CHECK(expireBodyAttachments(w, id));
  return removeDecayed(w, removal, diagnostics);
}

Status decaySessionActors(World& w, std::uint32_t, std::uint32_t full_cycles,
                          StepDiagnostics* diagnostics) {
  const bool even = full_cycles % 2 == 0;
  VM_CHECK(decayHeldDead(w, even));
  std::vector<EntityID> removal;
  for (std::size_t i = 0, n = w.entities.size(); i < n; ++i) {
    Entity& e = w.entities[i];
    const std::int32_t h = e.HP;
    const DecayStage k = e.Decay;
    if (terminalRegistryActor(e)) {
      if (even) decaySessionHealth(e);
      const DecayStage s = decayStageOf(e.HP);
      if (s < 5) {
        e.Decay = std::max(e.Decay, s);
      } else {
        removal.push_back(e.ID);
      }
      if (e.HP != h || e.Decay != k) VM_CHECK(updateOriginalDead(w, e));
      continue;
    }
    if (full_cycles % 4 != 0) continue;
    const std::int64_t health = e.CurrentProfileBasis == 1 ? exact::wrapInt16(e.HP) : e.HP;
    if (!(health < 0 && !e.Undying)) continue;
    const bool targetable = OrdinaryTargetable(e);
    decaySessionHealth(e);
    if (e.Decay == 0 || e.HP > 0) VM_CHECK(clearFelled(w, i));
    const Entity& now = w.entities[i];
    if (targetable && now.HP <= -10 && !now.Undying) {
      VM_CHECK(clearInvalidTargetReferences(w, now.ID));
    }
  }
  return removeDecayed(w, removal, diagnostics);
}

Result<bool> remove(World& w, std::span<const EntityID> ids) {
  bool all = true;
  std::vector<EntityID> gone;
  for (EntityID id : ids) {
    if (indexOfEntity(w.entities, id) < 0) continue;
    if (std::find(gone.begin(), gone.end(), id) != gone.end()) continue;
    // A unit whose registry objects cannot be retired stays for a later pass.
    if (!retireRemovedActorObjects(w, id)) {
      all = false;
      continue;
    }
    detachSavedProjectileTargets(w, id);
    unlinkActorTraversal(w, id);
    invalidateActorMotion(w, id, "native actor removal supersedes original movement");
    VM_CHECK(detachTerminalRegistry(w, id, true));
    VM_CHECK(detachSavedMember(w, id));
    forgetSavedActor(w, id);
    gone.push_back(id);
  }
  std::sort(gone.begin(), gone.end());
  std::size_t out = 0;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (std::binary_search(gone.begin(), gone.end(), e.ID)) {
      w.entityIDFloor = std::max<std::uint64_t>(w.entityIDFloor, std::uint64_t{e.ID} + 1);
      retireOriginalDead(w, i);
      retainRemovedNativeBasis(w, e);
      retainPassiveBody(w, i);
      continue;
    }
    if (out != i) {
      w.entities[out] = std::move(w.entities[i]);
      if (i < w.routes.size()) w.routes[out] = std::move(w.routes[i]);
      if (i < w.carried.size()) w.carried[out] = std::move(w.carried[i]);
      if (i < w.equipment.size()) w.equipment[out] = std::move(w.equipment[i]);
    }
    ++out;
  }
  const std::size_t removed = w.entities.size() - out;
  w.entities.resize(out);
  if (w.routes.size() >= out + removed) w.routes.resize(out);
  if (w.carried.size() >= out + removed) w.carried.resize(out);
  if (w.equipment.size() >= out + removed) w.equipment.resize(out);
  dropMovers(w);
  for (Entity& e : w.entities) {
    if (e.HasPendingAttackTarget && e.PendingAttackTargetKind == 0 &&
        indexOfEntity(w.entities, e.PendingAttackTarget) < 0) {
      e.PendingAttackTarget = 0;
      e.PendingAttackTargetKind = 0;
      e.HasPendingAttackTarget = false;
    }
    if (e.HasAttackTarget && e.AttackTargetKind == 0 &&
        indexOfEntity(w.entities, e.AttackTarget) < 0) {
      clearActiveAttack(e);
    }
    if (e.HasKillCredit && indexOfEntity(w.entities, e.KillCreditSource) < 0) {
      e.KillCreditSource = 0;
      e.HasKillCredit = false;
    }
  }
  return all;
}

}  // namespace vellmark::sim
