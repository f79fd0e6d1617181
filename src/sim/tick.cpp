#include "sim/tick.h"

#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/actionclock.h"
#include "sim/attack.h"
#include "sim/attackpass.h"
#include "sim/casting.h"
#include "sim/clock.h"
#include "sim/combat.h"
#include "sim/deadbodies_form.h"
#include "sim/death.h"
#include "sim/effectpass.h"
#include "sim/grouppass.h"
#include "sim/itempass.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/orders.h"
#include "sim/playercommands.h"
#include "sim/regen.h"
#include "sim/retreat.h"
#include "sim/savedstate.h"
#include "sim/scratch.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/structureuse.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

Command GroupDefend(EntityID entity, EntityID defended, std::uint32_t group) {
  return Command{.Kind = kCommandGroupDefend,
                 .Entity = entity,
                 .X = exact::wrapInt32(defended),
                 .Group = group};
}

namespace {

constexpr std::uint8_t kSourceNeedsDerivation = 2;
constexpr std::uint8_t kActorSupport = 23;
constexpr std::int32_t kUndyingFloor = -32768;

bool isGroupKind(std::uint8_t kind) {
  return kind == 3 || kind == 7 || kind == 8 || kind == 9 || kind == 18 || kind == 19;
}

// The scratch of one step, kept per thread so that a steady tick allocates nothing.
struct StepScratch {
  std::vector<EntityID> start_of_tick;  // ascending
  std::vector<char> handled;            // per command, made on first need
  std::vector<std::size_t> batch;
};
StepScratch& stepScratch() {
  thread_local StepScratch s;
  return s;
}

// Step 2: a unit whose source record needs the derivation the world lacks.
std::optional<Error> sourceGuard(const World& w) {
  if (w.sourceDerive) return std::nullopt;
  for (const auto& e : w.entities) {
    if (e.ActorLoad.Source.Class == kSourceNeedsDerivation) {
      return gofmt::errorf("sim: unit %d needs a source derivation the world lacks", e.ID);
    }
  }
  return std::nullopt;
}

// The game-form record mirrors the unit's health in its ninth stat word.
void mirrorHealth(Entity& e) {
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = exact::wrapUint16(e.HP);
}

// Kinds 1, 2 and 16: set the health, observe the loss, fell what is no longer alive.
Status applyHealthCommand(World& w, std::size_t i, const Command& c) {
  Entity& e = w.entities[i];
  const bool corpse = e.HP <= -10 && !e.Undying;
  std::int64_t hp = e.HP;
  switch (c.Kind) {
    case kCommandFell:
      if (Dead(e)) return {};
      hp = -1;
      break;
    case kCommandDamage:
      if (corpse || c.X < 1 || e.MaxHP < 1) return {};
      hp -= c.X;
      if (e.Undying) hp = std::max<std::int64_t>(hp, kUndyingFloor);
      break;
    case kCommandFellToCorpse:
      if (corpse) return {};
      hp = -10;
      break;
  }
  const std::int32_t before = e.HP;
  e.HP = exact::wrapInt32(hp);
  mirrorHealth(e);
  observeLoss(w, i, before);
  return clearFelled(w, i);
}

Status supportSync(World& w, std::size_t i) {
  if (w.entities[i].ActorState != kActorSupport) return {};
  const std::size_t one[] = {i};
  return commandSavedGroup(w, one, 0, 0, 0);
}

Status dropCasts(World& w, std::size_t i) {
  VM_TRY(bool cancelled, cancelScroll(w, i));
  (void)cancelled;
  return dropCastApproach(w, i);
}

Status applyMove(World& w, std::size_t i, const Command& c, bool pickup) {
  const Entity& e = w.entities[i];
  if (!Alive(e) || stoneCursed(w, i)) return {};
  VM_CHECK(dropCasts(w, i));
  attachMoveOrder(w, i, c.X, c.Y, pickup);
  if (pickup && c.Spell == 1) w.entities[i].PendingOrder.Collect = true;
  return supportSync(w, i);
}

// A group order: this command with every later one of the same kind and group tag.
Status applyGroupCommand(World& w, const std::vector<Command>& commands, std::size_t k,
                         StepScratch& s) {
  const Command& c = commands[k];
  if (s.handled.empty()) s.handled.assign(commands.size(), 0);
  if (c.Kind == 19) return retreatOrder(w, commands, k, s.handled);
  s.batch.clear();
  for (std::size_t j = k; j < commands.size(); ++j) {
    const Command& o = commands[j];
    if (o.Kind != c.Kind || o.Group != c.Group) continue;
    s.handled[j] = 1;
    const std::int64_t idx = indexOfEntity(w.entities, o.Entity);
    if (idx < 0) continue;
    const auto i = static_cast<std::size_t>(idx);
    const Entity& e = w.entities[i];
    if (!Alive(e) || stoneCursed(w, i)) continue;
    if (c.Kind == kCommandGroupDefend && (e.OffMap || e.Owner == 0)) continue;
    if (std::find(s.batch.begin(), s.batch.end(), i) != s.batch.end()) continue;
    s.batch.push_back(i);
  }
  if (c.Kind == 7) {
    const bool stance = c.X == 1 || c.X == 3 || (c.X == 19 && w.game.orders.supportOrder);
    if (!stance) return {};
  }
  if (c.Kind == 3 || c.Kind == 7 || c.Kind == 8 || c.Kind == 9) {
    for (std::size_t i : s.batch) VM_CHECK(dropCasts(w, i));
  }
  return applyGroupOrder(w, c, s.batch);
}

Status applyUnitCommand(World& w, std::size_t i, const Command& c,
                        const std::vector<Command>& commands, UnitSet& manual) {
  switch (c.Kind) {
    case kCommandMove:
      return applyMove(w, i, c, false);
    case kCommandFell:
    case kCommandDamage:
    case kCommandFellToCorpse:
      return applyHealthCommand(w, i, c);
    case 4:
    case 17:
      return applyAttackOrder(w, i, c, commands, manual);
    case 5:
    case 10:
    case 13:
    case 14:
    case 20:
    case 25:
      return applyItemCommand(w, i, c);
    case 6:
    case 12: {
      VM_TRY(bool started, beginManualCast(w, i, c));
      if (!started) return {};
      VM_CHECK(supportSync(w, i));
      manual.insert(c.Entity);
      return {};
    }
    case 11:
      w.entities[i].AutoSpell = c.X >= 1 && c.X <= 65535 ? static_cast<std::uint16_t>(c.X) : 0;
      return {};
    case 15:
      return readBook(w, i, c.X);
    case 21:
    case 22:
    case 23: {
      bool started = false;
      if (c.Kind == 23) {
        VM_TRY(started, beginStructureUse(w, i, exact::wrapUint32(c.X)));
      } else {
        VM_TRY(started, beginScroll(w, i, c));
      }
      if (!started) return {};
      VM_CHECK(dropCastApproach(w, i));
      VM_CHECK(supportSync(w, i));
      manual.insert(c.Entity);
      return {};
    }
    case kCommandPickUp:
      if (!sackAt(w, c.X, c.Y)) return {};
      return applyMove(w, i, c, true);
    case 73:
      return returnHero(w, i, c.X, c.Y);
    case 74:
      return leaveBuilding(w, i);
    default:
      return {};
  }
}

Status applyCommands(World& w, const std::vector<Command>& commands, StepScratch& s,
                     UnitSet& manual) {
  s.handled.clear();
  for (std::size_t k = 0; k < commands.size(); ++k) {
    if (!s.handled.empty() && s.handled[k]) continue;
    const Command& c = commands[k];
    switch (c.Kind) {
      case 35:
        VM_CHECK(applyPlayerDropGold(w, c));
        continue;
      case 70:
        VM_CHECK(applyPlayerParameter(w, c.Player, c.X, c.Y));
        continue;
      case 71:
        setRegisterAt(w, exact::wrapUint32(c.X), c.Y);
        continue;
      case 72:
        VM_CHECK(runScriptInstant(w, c.X));
        continue;
      default:
        break;
    }
    if (isGroupKind(c.Kind)) {
      VM_CHECK(applyGroupCommand(w, commands, k, s));
      continue;
    }
    if (c.Kind > kLastCommandKind) continue;
    const std::int64_t i = indexOfEntity(w.entities, c.Entity);
    if (i < 0) continue;
    VM_CHECK(applyUnitCommand(w, static_cast<std::size_t>(i), c, commands, manual));
  }
  return {};
}

// Whether a unit whose attack cycle just ended keeps its attack: a unit with somewhere else to
// be (a move goal or a structure it uses) drops it.
bool dropsEndedAttack(const World& w, std::size_t i) {
  const Entity& e = w.entities[i];
  return e.HasTarget || usesStructure(w, i);
}

// The attack pass. What pending orders, retreat continuations and the game-form order bytes add
// to it belongs to the orders topic; the attack cycle itself (advanceAttack) to combat.
Status attackPass(World& w, const std::optional<ActivityMask>& mask,
                  const std::vector<char>& retreat_ran, CastObservation* observer) {
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    settleIdleOrderProgress(w, i);
    const Entity& e = w.entities[i];
    // The mask holds the (owner, group) pairs that are active this tick.
    const bool active = e.CommandGroup != 0 || !mask || mask->contains({e.Owner, e.Group});
    if (!active) continue;
    if (!Alive(e)) {
      if (e.HasAttackTarget && !Dying(e)) VM_CHECK(clearAllOrders(w, i));
      continue;
    }
    if (e.OffMap || !e.HasAttackTarget || pendingOrderHoldsAttack(w, i)) continue;
    if (i < retreat_ran.size() && retreat_ran[i]) continue;
    if (admissionOrderState(w, i) == 5 || stoneCursed(w, i) || castHolds(w, i)) continue;
    const std::uint8_t phase_before = e.AttackPhase;
    VM_CHECK(advanceAttack(w, i, observer));
    if (i >= w.entities.size()) continue;
    VM_CHECK(afterAttackCycle(w, i, phase_before));
    if (phase_before == 0 || w.entities[i].AttackPhase != 0) continue;
    Entity& after = w.entities[i];
    if (after.HasAttackTarget) {
      const bool drops = dropsEndedAttack(w, i) || pendingOrderEndsAttack(w, i);
      if (drops && !castKeepsVictim(after)) clearActiveAttack(after);
    } else if (after.HasTarget && after.X == after.TargetX && after.Y == after.TargetY) {
      clearOrder(w, i);
    }
  }
  return {};
}

void repairStructures(World& w) {
  if (w.tick % 60 != 0) return;
  for (auto& s : w.structures) {
    if ((s.Kind == 15 || s.Kind == 16) && (s.Field42 & 0x8000) == 0 && s.Field42 < s.MaxHealth) {
      ++s.Field42;
    }
  }
}

void countDownSpellEffects(World& w) {
  for (auto& e : w.entities) {
    if (e.SpellFX == 0) {
      e.SpellFXSpell = 0;
      continue;
    }
    if (e.SpellFX-- == 1) e.SpellFXSpell = 0;
  }
}

Status stepPhases(World& w, const std::vector<Command>& commands, ScriptTrace* trace,
                  CastObservation* observer, GroupTrace* gt, StepScratch& s, ScratchHandle& route) {
  if (auto err = sourceGuard(w)) return errs::fail(std::move(*err));
  // 3.
  initializeActionClocks(w);
  VM_CHECK(prepareFlightRuns(w));
  VM_CHECK(takePendingOrders(w));
  // 4 and 7: the units not dead at the start of the tick, ascending.
  s.start_of_tick.clear();
  for (const auto& e : w.entities) {
    if (e.Undying) s.start_of_tick.push_back(e.ID);
  }
  // 5.
  VM_CHECK(clockBegin(w, trace, observer, gt));
  // 6.
  if (w.effects.empty() && w.areaCosts == AreaCosts{}) w.areaCostLive = true;
  VM_CHECK(openCostWindow(w));
  for (const auto& e : w.entities) {
    if (!Dead(e) && !e.Undying) s.start_of_tick.push_back(e.ID);
  }
  std::sort(s.start_of_tick.begin(), s.start_of_tick.end());
  // 8, 9.
  countDownSpellEffects(w);
  VM_CHECK(stepSavedWorldEffects(w, observer));
  VM_CHECK(stepAttachedEffects(w));
  VM_CHECK(stepScriptCasts(w, observer));
  advanceTurns(w);
  // 10.
  const UnitSet interrupted = manualActionInterruptions(w, commands);
  VM_TRY(UnitSet cast, stepBookCasts(w, observer, interrupted));
  VM_TRY(UnitSet scrolls, stepScrollCasts(w, observer, interrupted));
  cast.merge(scrolls);
  // 11, 12.
  UnitSet manual;
  VM_CHECK(applyCommands(w, commands, s, manual));
  UnitSet skip = cast;
  skip.insert(manual.begin(), manual.end());
  VM_CHECK(stepAutoCasts(w, skip));
  // 13.
  VM_CHECK(clockMiddle(w, trace, observer, gt));
  // 14 to 16.
  VM_CHECK(stepPickupCompletions(w));
  VM_TRY(std::vector<char> retreat_ran, stepRetreatExecutors(w));
  repairStructures(w);
  VM_CHECK(pruneStructureUses(w));
  VM_CHECK(takePendingAttacks(w));
  // 17 to 19.
  const std::optional<ActivityMask> mask =
      w.game.activityMask ? kes2ActivityMask(w) : std::optional<ActivityMask>{};
  route = tickRouteScratch(w);
  VM_CHECK(movementPass(w, *route));
  VM_CHECK(attackPass(w, mask, retreat_ran, observer));
  // 20 to 22.
  if (w.game.nativeRegen) VM_CHECK(regenPass(w));
  VM_CHECK(drainControlSpirit(w));
  VM_CHECK(processNewKillCredits(w, s.start_of_tick));
  VM_CHECK(decayPass(w, observer != nullptr ? &observer->diagnostics : nullptr));
  VM_CHECK(processNewKillCredits(w, s.start_of_tick));
  // 23.
  ageCastRecovery(w, cast);
  VM_CHECK(observeAdmissionFans(w, observer));
  VM_CHECK(settleCostWindow(w));
  VM_CHECK(syncAreaCosts(w));
  VM_CHECK(releaseHeldOrders(w));
  // 24: only dead units keep references to their body.
  for (auto& e : w.entities) e.BodyReferences = bodyReferences(e);
  // 25 to 27.
  clockEnd(w, trace);
  if (w.savedObjects) VM_CHECK(refreshSavedBookRoots(w));
  VM_CHECK(syncCurrentActionCarriers(w));
  VM_CHECK(presentAdmittedCasts(w, observer));
  return produceFlights(w, observer);
}

}  // namespace

void endTurnSubTick(World& w) {
  w.turnSteps.clear();
  w.turnStepScope = false;
}

Status stepWorld(World& w, const std::vector<Command>& commands, ScriptTrace* trace,
                 CastObservation* observer, GroupTrace* gt) {
  // 1.
  std::optional<CastObservation> own;
  if (observer == nullptr && w.flightInputs && w.flightInputs->Profile.Release == 0) {
    observer = &own.emplace();
  }
  w.turnSteps.clear();
  w.turnStepScope = true;
  w.castObservation = observer;
  DamageObservation damage;
  if (observer != nullptr) w.damageObservation = &damage;

  ScratchHandle route;
  const Status status = stepPhases(w, commands, trace, observer, gt, stepScratch(), route);

  // 28, also after a refusal.
  if (route) releaseRouteScratch(std::move(route));
  if (observer != nullptr) {
    observer->damages.insert(observer->damages.end(), damage.events.begin(), damage.events.end());
  }
  w.damageObservation = nullptr;
  w.castObservation = nullptr;
  endTurnSubTick(w);
  return status;
}

Result<StepReport> StepReported(World& w, const std::vector<Command>& commands) {
  CastObservation obs;
  VM_CHECK(stepWorld(w, commands, nullptr, &obs, nullptr));
  return StepReport{.Tick = w.tick,
                    .scriptMessages = std::move(obs.scriptMessages),
                    .casts = std::move(obs.casts),
                    .scriptCasts = std::move(obs.scriptCasts),
                    .paints = std::move(obs.paints),
                    .damages = std::move(obs.damages),
                    .relocations = std::move(obs.relocations),
                    .createdActors = std::move(obs.createdActors),
                    .flightStarts = std::move(obs.flightStarts),
                    .projectilePhases = std::move(obs.projectilePhases),
                    .projectileMarks = std::move(obs.projectileMarks),
                    .purseCredits = std::move(obs.purseCredits),
                    .itemGrants = std::move(obs.itemGrants),
                    .shopUses = std::move(obs.shopUses),
                    .visits = std::move(obs.visits),
                    .diagnostics = obs.diagnostics,
                    .slotLosses = std::move(obs.slotLosses)};
}

}  // namespace vellmark::sim
