// Decoding a whole form into a world, the memo of proven forms and the save-form gate.
#include <openssl/sha.h>

#include <algorithm>
#include <mutex>

#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/deadpool.h"
#include "sim/death.h"
#include "sim/groups.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

// The digests of the last forms that passed every check when decoded into an empty world,
// the most recently used first.
class ProvenFormMemo {
 public:
  bool has(const FormDigest& d) {
    std::lock_guard lock(mu_);
    return touch(d);
  }
  void add(const FormDigest& d) {
    std::lock_guard lock(mu_);
    if (touch(d)) return;
    if (count_ < kSlots) ++count_;
    std::move_backward(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(count_ - 1),
                       slots_.begin() + static_cast<std::ptrdiff_t>(count_));
    slots_[0] = d;
  }

 private:
  static constexpr std::size_t kSlots = 16;
  bool touch(const FormDigest& d) {
    for (std::size_t i = 0; i < count_; ++i) {
      if (slots_[i] != d) continue;
      std::move_backward(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(i),
                         slots_.begin() + static_cast<std::ptrdiff_t>(i + 1));
      slots_[0] = d;
      return true;
    }
    return false;
  }
  std::mutex mu_;
  std::size_t count_ = 0;
  std::array<FormDigest, kSlots> slots_{};
};

ProvenFormMemo& memo() {
  static ProvenFormMemo m;
  return m;
}

}  // namespace

bool provenFormHas(const FormDigest& d) {
  return memo().has(d);
}
void provenFormAdd(const FormDigest& d) {
  memo().add(d);
}

bool isZeroWorld(const World& w) {
  const World zero;
  return w.tick == 0 && !w.hasSessionClock && w.fullTick == 0 && w.turnSteps.empty() &&
         !w.turnStepScope && w.damageObservation == nullptr && w.castObservation == nullptr &&
         !w.equipmentClass && w.rng.state == 0 && !w.rng.original && !w.rng.scripted &&
         w.rules.Params() == zero.rules.Params() && w.game.dialect == zero.game.dialect &&
         !w.formGame && w.build == zero.build && !w.safeMode && !w.smoothRegen && !w.sourceDerive &&
         !w.rowArms && w.straightCone == zero.straightCone && w.bounds == zero.bounds &&
         w.mode == 0 && w.grid.empty() && w.cost.empty() && w.height.empty() &&
         !w.savedCellPlanes && w.scorchedCells.empty() && !w.areaCostLive && w.cellTails.empty() &&
         w.relations.cells.empty() && w.purses == zero.purses && w.formations == zero.formations &&
         w.autoHealing == zero.autoHealing && w.autoCastSetting == zero.autoCastSetting &&
         w.entities.empty() && w.routes.empty() && w.carried.empty() && w.equipment.empty() &&
         w.entityIDFloor == 0 && !w.actorTraversal && w.movers.empty() && w.cellRecords.empty() &&
         !w.savedMotion && w.groups.empty() && !w.savedGroups && w.engageDrew.empty() &&
         w.sacks.empty() && w.itemWeights.empty() && !w.savedObjects && w.spells.empty() &&
         w.casts.empty() && w.bookCasts.empty() && w.deliveries.empty() && w.scrollCasts.empty() &&
         w.effects.empty() && w.attached.empty() && w.buildingCasters.empty() &&
         w.authoredBuildingCasters.empty() && w.savedSpellEffects.empty() &&
         w.savedProjectiles == SavedProjectiles{} && !w.savedWorldEffects && !w.savedSpellGraph &&
         !w.effectOrder && !w.effectWalking && w.burst == zero.burst && !w.script && !w.kes2 &&
         w.registers == zero.registers && w.latches == zero.latches && w.won == 0 && w.lost == 0 &&
         w.outcome == 0 && w.scriptVars.empty() && w.scriptResults.empty() && w.latchTail.empty() &&
         w.scriptCells.empty() && w.rawSessionHead == zero.rawSessionHead &&
         w.rawSessionMid == zero.rawSessionMid && w.structures.empty() &&
         w.structureSlots.empty() && !w.hasSavedStructures && w.savedStructures.empty() &&
         w.savedStructureCells.empty() && w.structureUses.empty() && !w.visits &&
         w.visitors.empty() && w.originalDead.empty() && w.currentTerminalActors.empty() &&
         w.removedNativeBases.empty() && w.passiveBodies.empty() && w.runtimeOrphans.empty() &&
         w.savedCellRecords.empty() && w.savedDiaries.empty() &&
         w.loadedRecord == zero.loadedRecord;
}

std::optional<FormDigest> formDigest(const World& w, ByteSpan form) {
  if (form.empty() || formWrapperOf(form[0]) == nullptr || !isZeroWorld(w)) return std::nullopt;
  FormDigest d;
  SHA256(form.data(), form.size(), d.data());
  return d;
}

namespace {

// Completes the removal of a body an older teardown left: its cells' area costs, its group and
// registry records let go, a dead rank past the highest when the game keeps a dead list, and no
// effects attached to it.
Status finishLegacyTeardown(World& w, std::size_t index) {
  VM_CHECK(releaseAtTeardown(w, index));
  VM_CHECK(detachSavedMember(w, w.entities[index].ID));
  rankDead(w, index);
  const EntityID id = w.entities[index].ID;
  std::erase_if(w.attached, [&](const AttachedEffect& fx) { return fx.Target == id; });
  return {};
}

}  // namespace

Status UnmarshalBinary(World& w, ByteSpan form) {
  const std::optional<FormDigest> digest = formDigest(w, form);
  const bool proven = digest && provenFormHas(*digest);
  // The decoders read only the receiver's carried inputs and replace all the rest, so only
  // those are copied: a receiver holding a large world is not copied on every section.
  World scratch;
  CopyCarriedInputs(scratch, w);
  scratch.rowArms = w.rowArms;
  scratch.formGame = w.formGame;
  VM_CHECK(unmarshalForm(scratch, form, proven));
  std::vector<std::size_t> teardowns;
  for (std::size_t i = 0; i < scratch.entities.size(); ++i) {
    Entity& e = scratch.entities[i];
    if (e.deadRank != 0 && !e.CorpseDecayed && e.Decay < 2) {
      return errs::fail("sim: dead rank on an undecayed body");
    }
    if (!e.CorpseDecayed && e.Decay == 1 && e.HP == -10 && e.Dwell == 0 && e.SuppressCorpseLoot &&
        e.GoldChance == 0 && e.TreasureMin == 0 && e.TreasureMax == -1 &&
        e.DeathItem == DeathItemRoll{}) {
      e.CorpseDecayed = true;
      teardowns.push_back(i);
    }
  }
  VM_CHECK(constructCarriers(scratch, !scratch.hasSessionClock));
  for (std::size_t i : teardowns) VM_CHECK(finishLegacyTeardown(scratch, i));
  if (digest && !proven) provenFormAdd(*digest);
  w = std::move(scratch);
  return {};
}

Status CheckSaveForm(ByteSpan form) {
  if (form.empty()) return errs::fail("sim: byte form is empty");
  const std::uint8_t v = form[0];
  if (v == kOlderCoreVersion || v == kCoreVersion) return {};
  if (formWrapperOf(v) != nullptr) {
    World w;
    return UnmarshalBinary(w, form);
  }
  if (v < kOlderCoreVersion) {
    return errs::fail(
        errorf("this save is too old to open: format %d. This build reads %d and later", v,
               kOlderCoreVersion));
  }
  return errs::fail(errorf("this save is newer than this build: format %d", v));
}

}  // namespace vellmark::sim
