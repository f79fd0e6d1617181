// Building a world from a unit list and a setup record.
#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/cellplanes.h"
#include "sim/cellrecords.h"
#include "sim/identities.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

void clearTurn(Entity& e) {
  e.DesiredFacing = e.Facing;
  e.TurnRemaining = 0;
  e.TurnTotal = 0;
  e.TurnState = {};
}

void clearMoveGoal(Entity& e) {
  e.TargetX = 0;
  e.TargetY = 0;
  e.HasTarget = false;
  e.Stall = 0;
  e.Walk = {};
  e.EscortOrder = 0;
}

void clearTransit(Entity& e) {
  e.Transit = 0;
  e.TransitTotal = 0;
  e.Stride = {};
}

// The pending order, the pending attack target and the active attack.
void clearOrders(Entity& e) {
  e.PendingOrder = {};
  e.PendingAttackTarget = 0;
  e.PendingAttackTargetKind = 0;
  e.HasPendingAttackTarget = false;
  e.AttackTarget = 0;
  e.AttackTargetKind = 0;
  e.HasAttackTarget = false;
  e.AcquirePursuit = false;
  e.PursuitIdle = false;
  e.AttackPhase = 0;
  e.AttackCountdown = 0;
  e.FlightRun = {};
}

Status normaliseUnit(Entity& e) {
  constexpr std::uint8_t kGuard = 11;
  e.ActorState = kGuard;
  e.Retreat = {};
  e.PostX = e.X;
  e.PostY = e.Y;
  if (patrolFault(e)) {
    e.PatrolHeadX = e.PatrolHeadY = e.PatrolTailX = e.PatrolTailY = 0;
    e.PatrolLeg = 0;
    e.EscortTarget = 0;
    e.HasEscortTarget = false;
    e.EscortRange = 0;
    e.EscortOrder = 0;
    e.EscortTurnPending = false;
    e.ActorState = kGuard;
  }
  if (e.Reach == 0) e.Reach = 1;
  if (e.HealthHundredths > 99) e.HealthHundredths = 0;
  if (e.ManaHundredths > 99) e.ManaHundredths = 0;
  if (e.TurnRemaining == 0) {
    e.DesiredFacing = e.Facing;
    e.TurnTotal = 0;
  }
  if (Alive(e)) {
    e.Decay = 0;
    e.CorpseDecayed = false;
    e.Dwell = 0;
    e.deadRank = 0;
  } else {
    clearTurn(e);
    clearMoveGoal(e);
    clearTransit(e);
    e.GroupSpeed = 0;
    clearOrders(e);
    e.CastWait = 0;
    if (e.Decay == 0) {
      e.Decay = 1;
      e.Dwell = static_cast<std::uint16_t>(exact::clamp<std::int32_t>(e.DyingTime, 0, 65535));
      e.CorpseDecayed = false;
    }
    if (e.Decay >= 2) e.CorpseDecayed = true;
  }
  if (!(e.Decay == 1 && !e.CorpseDecayed)) e.Dwell = 0;
  auto wrapUnit = [&](const Error& err) {
    return errs::fail(errorf("sim: entity %d: %w", e.ID, err));
  };
  if (auto err = decayFault(e)) return wrapUnit(*err);
  if (!e.HasTarget) {
    e.TargetX = 0;
    e.TargetY = 0;
    e.Stall = 0;
  }
  if (!e.HasAttackTarget || (e.AttackTargetKind == 0 && e.AttackTarget == e.ID)) clearOrders(e);
  for (auto fault : {attackFault, turnFault, transitFault, strideFault}) {
    if (auto err = fault(e)) return wrapUnit(*err);
  }
  if (auto err = experienceSlotFault(e.XPSlot)) return wrapUnit(*err);
  if (auto err = validateSpellbook(e.KnownSpells, e.Book)) return wrapUnit(*err);
  if (auto err = secondaryDamageFault(e.SecondaryDamage.Base, e.SecondaryDamage.Spread,
                                      e.SecondaryDamage.Selector)) {
    return wrapUnit(*err);
  }
  return {};
}

Status checkUnitBounds(const Entity& e, const Entity* previous) {
  for (int i = 0; i < 4; ++i) {
    if (e.PotionStats[i] < 0 || e.PotionStats[i] > 100 || e.PotionHeadroom[i] < 0 ||
        e.PotionHeadroom[i] > 100) {
      return errs::fail(errorf("sim: invalid potion state for entity %d", e.ID));
    }
  }
  if (previous != nullptr && previous->ID == e.ID) {
    return errs::fail(errorf("sim: duplicate entity id %d", e.ID));
  }
  constexpr int kStallLimit = 16;
  if (e.Stall >= kStallLimit) {
    return errs::fail(
        errorf("sim: entity %d has stall count %d, the limit is %d", e.ID, e.Stall, kStallLimit));
  }
  if (e.Domain > 2) {
    return errs::fail(
        errorf("sim: entity %d is in movement domain %d, which is not defined", e.ID, e.Domain));
  }
  return {};
}

// Orders that name units or bodies the list no longer holds are dropped.
void settleTargets(std::vector<Entity>& units) {
  for (Entity& e : units) {
    if (e.HasAttackTarget && e.AttackTargetKind == 0) {
      const std::int64_t t = indexOfEntity(units, e.AttackTarget);
      if (t < 0) {
        clearOrders(e);
      } else {
        const Entity& target = units[static_cast<std::size_t>(t)];
        if (target.HP <= -10 && !target.Undying) {
          clearOrders(e);
          clearMoveGoal(e);
        }
      }
    }
    if (e.HasKillCredit && indexOfEntity(units, e.KillCreditSource) < 0) {
      e.KillCreditSource = 0;
      e.HasKillCredit = false;
    }
  }
}

}  // namespace

namespace detail {

Result<World> newWorld(std::uint64_t seed, std::int32_t width, std::int32_t height, Mode mode,
                       std::span<const Entity> given, ScriptRef script, WorldSetup setup) {
  if (mode > 1) return errs::fail(errorf("sim: routing mode %d is not defined", mode));
  if (auto err = ghostTemplateFault(setup.Ghost)) {
    return errs::fail(errorf("sim: ghost template: %w", *err));
  }
  Terrain& terrain = setup.Terrain;
  if (terrain.BaseFault) {
    return errs::fail(errorf("sim: installed terrain planes: %w", *terrain.BaseFault));
  }
  World w;
  VM_TRY(w.grid, newGrid(width, height, terrain.Block, std::nullopt));
  VM_TRY(w.cost, newPlane(width, height, terrain.Cost, 8, "cost"));
  VM_TRY(w.height, newPlane(width, height, terrain.Height, 0, "height"));
  VM_TRY(w.sacks, normaliseSacks(width, height, std::move(setup.Sacks)));
  VM_TRY(w.spells, normaliseSpells(std::move(setup.Spells)));

  std::vector<Entity> units(given.begin(), given.end());
  std::stable_sort(units.begin(), units.end(),
                   [](const Entity& a, const Entity& b) { return a.ID < b.ID; });
  for (std::size_t i = 0; i < units.size(); ++i) {
    VM_CHECK(checkUnitBounds(units[i], i > 0 ? &units[i - 1] : nullptr));
    VM_CHECK(normaliseUnit(units[i]));
  }
  settleTargets(units);

  VM_TRY(w.structures, sortedStructures(std::move(setup.Structures)));
  VM_TRY(Holdings holdings, normaliseHoldings(units, setup.Stock));
  if (auto st = normaliseWeaponSources(units, holdings.equipment); !st) {
    return errs::fail(errorf("sim: %w", st.error()));
  }
  VM_TRY(w.relations, NewRelations(setup.Relations));
  w.routes.assign(units.size(), {});
  VM_TRY(w.groups, freezeGroups(units));

  w.rng.state = seed;
  w.bounds = {width, height};
  w.mode = mode;
  w.entities = std::move(units);
  w.carried = std::move(holdings.carried);
  w.equipment = std::move(holdings.equipment);
  w.ghost = setup.Ghost;
  w.script = std::move(script);
  rebuildStructureSlots(w);
  if (auto err = pendingAttackFault(w)) return errs::fail(*err);
  for (Entity& e : w.entities) {
    if (!e.HasAttackTarget || e.AttackTargetKind != 1) continue;
    const std::int64_t s = indexOfStructure(w.structures, e.AttackTarget);
    if (s < 0 || !canAttackStructure(w, e, w.structures[static_cast<std::size_t>(s)])) {
      clearOrders(e);
      clearMoveGoal(e);
    }
  }
  w.formations.fill(2);

  initializeKES2Script(w);
  if (w.script && w.game.dropsEmptyScript && w.script->Empty()) {
    w.script.reset();
  }
  VM_CHECK(constructCarriers(w, !w.hasSessionClock));
  fitScriptState(w);
  if (w.game.scriptSeed.value != 0) {
    setRegisterAt(w, static_cast<std::uint32_t>(w.game.scriptSeed.seedRegister),
                  w.game.scriptSeed.value);
  }
  presetRegisters(w);
  reserveObservableEntityIDs(w);
  for (std::size_t i = 0; i < w.entities.size(); ++i) recomputeLoad(w, i);
  for (const Stock& s : setup.Stock) {
    if (s.LoadState) VM_CHECK(RestoreActorLoad(w, s.ID, *s.LoadState));
  }
  if (terrain.Base) {
    if (auto st = ConstructSavedCellPlanes(w, terrain.Base, terrain.Overlay, false, {}); !st) {
      return errs::fail(gofmt::errorf("sim: cell planes: %w", st.error()));
    }
  } else if (terrain.StartSlots) {
    VM_CHECK(occupyMissionStartCells(w));
  }
  return w;
}

}  // namespace detail

Result<World> NewStructuredWorld(std::uint64_t seed, std::int32_t width, std::int32_t height,
                                 Mode mode, std::span<const Entity> units, ScriptRef script,
                                 WorldSetup setup) {
  return detail::newWorld(seed, width, height, mode, units, std::move(script), std::move(setup));
}

Result<World> NewStockedSpelledWorld(std::uint64_t seed, std::int32_t width, std::int32_t height,
                                     Mode mode, std::span<const Entity> units, ScriptRef script,
                                     Terrain terrain, std::vector<std::uint8_t> relations,
                                     std::vector<Sack> sacks, std::vector<Stock> stock,
                                     std::vector<SpellRule> spells) {
  WorldSetup setup;
  setup.Terrain = std::move(terrain);
  setup.Relations = std::move(relations);
  setup.Sacks = std::move(sacks);
  setup.Stock = std::move(stock);
  setup.Spells = std::move(spells);
  return detail::newWorld(seed, width, height, mode, units, std::move(script), std::move(setup));
}

}  // namespace vellmark::sim
