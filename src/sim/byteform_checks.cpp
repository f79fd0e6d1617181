// The writer's checks: a world that fails one is refused before anything is written.
#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/cellplanes.h"
#include "sim/clock.h"
#include "sim/effectorder.h"
#include "sim/effectpass.h"
#include "sim/groupform.h"
#include "sim/items_registry.h"
#include "sim/motionimport.h"
#include "sim/movers.h"
#include "sim/nativebasis.h"
#include "sim/orders.h"
#include "sim/passivebody.h"
#include "sim/players.h"
#include "sim/resumestate.h"
#include "sim/retreat.h"
#include "sim/scriptbinary.h"
#include "sim/source.h"
#include "sim/sourceequip.h"
#include "sim/speedword.h"
#include "sim/spellgraph.h"
#include "sim/structureuse.h"
#include "sim/terminalactors.h"
#include "sim/training.h"

namespace vellmark::sim::detail {

using gofmt::errorf;

namespace {

// Whether the unit's cast or pending attack names a unit the world no longer holds.
bool hasMissingTargetCast(const World& w, const Entity& e) {
  auto missing = [&](EntityID id) { return indexOfEntity(w.entities, id) < 0; };
  if (e.HasPendingAttackTarget && e.PendingAttackTargetKind == 0 &&
      missing(e.PendingAttackTarget)) {
    return true;
  }
  for (const BookCast& b : w.bookCasts) {
    if (b.Caster == e.ID && !b.AtCell && missing(b.Target)) return true;
  }
  for (const ScrollCast& s : w.scrollCasts) {
    if (s.Caster == e.ID && !s.AtCell && missing(s.Target)) return true;
  }
  return false;
}

std::optional<Error> bodyReferenceFault(const Entity& e) {
  const bool refs = e.BodyReferences != std::array<std::uint32_t, 3>{};
  if (refs && (Alive(e) || Dying(e)))
    return errorf("sim: body references on living actor %d", e.ID);
  return std::nullopt;
}

std::optional<Error> nativeItemsFault(const World& w) {
  std::optional<Error> fault;
  eachItem(w, [&](std::uint32_t, const ItemInstance& item) {
    if (fault || !item.NativeRecord) return;
    if (item.Code == 0 || item.ObjectID != 0 || item.NativeRecord->Class > 3 ||
        item.NativeRecord->Token.T1C != 0) {
      fault = Error("sim: native Item record has no unregistered item owner");
    }
  });
  return fault;
}

std::optional<Error> itemWeightsFault(const World& w) {
  std::optional<Error> fault;
  eachItem(w, [&](std::uint32_t ordinal, const ItemInstance& item) {
    if (fault) return;
    if (auto err = itemWeightFault(item.Code, item.WeightPresent, item.Weight)) {
      fault = errorf("sim: item %d: %w", ordinal, *err);
    }
  });
  return fault;
}

}  // namespace

bool admitsSpellID(const World& w, std::uint16_t id) {
  return firstSpellRow(w.spells, id) != nullptr;
}

namespace {

// State that only sections or blocks of unbuilt topics carry; the form would lose it.
std::optional<Error> unbuiltStateFault(const World& w) {
  auto holds = [](bool held, std::string_view what) -> std::optional<Error> {
    if (held) return notAvailable(what);
    return std::nullopt;
  };
  std::optional<Error> err;
  auto first = [&](std::optional<Error> e) {
    if (!err && e) err = std::move(e);
  };
  first(holds(moversUncarried(w), "the mover section"));
  return err;
}

}  // namespace

std::optional<Error> marshalFault(const World& w) {
  for (const Entity& e : w.entities) {
    if (Alive(e) && hasMissingTargetCast(w, e)) {
      return errorf("sim: actor %d retains an unresolved cast target", e.ID);
    }
    if (auto err = escortResidueFault(e)) return err;
    if (auto err = bodyReferenceFault(e)) return err;
  }
  if (auto err = structureUseFault(w)) return err;
  if (auto err = nativeItemsFault(w)) return err;
  if (auto err = nativeBasisFault(w)) return err;
  if (auto err = nativeClassFault(w)) return err;
  for (const Entity& e : w.entities) {
    if (e.AdmittedBookSpell != 0 && !admitsSpellID(w, e.AdmittedBookSpell)) {
      return Error("invalid admitted book selection");
    }
  }
  if (auto err = nativeTrainingFault(w)) return err;
  if (auto err = pendingOrderFault(w)) return err;
  if (auto err = pendingAttackFault(w)) return err;
  if (auto err = savedMotionFault(w)) return err;
  if (auto err = savedCellPlaneStateFault(w)) return err;
  for (const Entity& e : w.entities) {
    if (heldOrder(e).Kind == 0) continue;
    if (auto err = heldOrderFault(e)) return err;
  }
  if (auto err = currentPlayersFault(w)) return err;
  if (auto err = carriedResumeStateFault(w)) return err;
  if (auto err = worldEffectOrderFault(w)) return err;
  if (auto err = savedSpellGraphFault(w, true)) return err;
  if (auto err = savedWorldEffectsFault(w)) return err;
  if (auto err = savedGroupsFault(w.savedGroups, w.entities, w.originalDead)) return err;
  if (auto err = scriptFormFault(w)) return err;
  if (w.entityIDFloor > (std::uint64_t{1} << 32)) {
    return Error("sim: entity identity floor exceeds namespace");
  }
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (!d.Source.MaxHPPresent && d.Source.MaxHP != 0) {
      return Error("sim: absent original dead maximum health carries state");
    }
  }
  if (auto err = currentTerminalActorsFault(w)) return err;
  if (auto err = passiveBodiesFault(w)) return err;
  for (const CurrentTerminalActor& t : w.currentTerminalActors) {
    if (indexOfEntity(w.entities, t.ID) >= 0) {
      return errorf("sim: current terminal actor %d collides with a live entity", t.ID);
    }
    for (const OriginalDeadRecord& d : w.originalDead) {
      if (d.ID == t.ID) {
        return errorf("sim: current terminal actor %d collides with a retained dead actor", t.ID);
      }
    }
  }
  if (!w.hasSavedStructures && (!w.savedStructures.empty() || !w.savedStructureCells.empty())) {
    return Error("sim: absent saved structure mode carries state");
  }
  if (auto err = sessionClockFault(w)) return err;
  if (auto err = tacticalFault(w)) return err;
  if (auto err = kes2ScriptStateFault(w)) return err;
  for (const Entity& e : w.entities) {
    if (!e.ActionClock.Known && e.ActionClock.End != 0) {
      return Error("sim: absent action clock carries a deadline");
    }
  }
  if (auto err = sourceBindingsFault(w.entities)) return err;
  if (auto err = sourceEquipmentFault(w)) return err;
  if (auto err = itemWeightsFault(w)) return err;
  if (auto err = validateSavedObjects(w)) return err;
  if (auto size = savedObjectsBinarySize(w); !size) return size.error();
  for (const Entity& e : w.entities) {
    const FlightRun& f = e.FlightRun;
    const bool flight_ok = f.Active ? (f.Kind == 1 || f.Kind == 3) && f.Phase <= 5
                                    : f.Kind == 0 && f.Phase == 0 && f.Elapsed == 0;
    if (!flight_ok) return Error("sim: invalid flight release run");
    for (auto fault : {turnFault, strideFault}) {
      if (auto err = fault(e)) return errorf("sim: entity %d: %w", e.ID, *err);
    }
    // Its text names the entity already.
    if (auto err = speedModifierFault(e)) return err;
  }
  if (auto err = spellDeliveryFault(w)) return err;
  return unbuiltStateFault(w);
}

}  // namespace vellmark::sim::detail
