// Death, decay and removal: a unit that loses its last health is felled, lies dying through the
// decay stages while its health sinks, drops its loot when its body is torn down, and leaves the
// world when the body has decayed completely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct StepDiagnostics;

// The decay stage of a body at `health`: 1 to 4, and 5 for removal.
DecayStage decayStageOf(std::int64_t health);

// Fells a unit that is no longer alive; nothing for a living unit.
Status clearFelled(World& w, std::size_t index);
// Ends everything a felled unit was doing.
Status clearFelledActions(World& w, std::size_t index);
// The per-tick decay of bodies; `diagnostics`, when given, counts the bodies it had to keep.
Status decayPass(World& w, StepDiagnostics* diagnostics = nullptr);
// The first game's body decay at phase 12; `diagnostics`, when given, counts the bodies it had
// to keep.
Status decaySessionActors(World& w, std::uint32_t sub_tick, std::uint32_t full_cycles,
                          StepDiagnostics* diagnostics = nullptr);
// One health point of decay.
void decaySessionHealth(Entity& e);
bool readyForTeardown(const Entity& e);
// Gives the cells under a body that goes their area costs back.
Status releaseAtTeardown(World& w, std::size_t index);
// Drops the body's loot; false when the teardown must wait.
Result<bool> dropTerminalLoot(World& w, std::size_t index);
// Revives a dying unit whose health rose above 0.
Status restoreAfterHealthGain(World& w, std::size_t index, std::int32_t health_before);
// Makes a unit placed dead a dying body.
void PrepareAuthoredBody(Entity& e);
// Removes the units and every reference to them; false when some could not be removed.
Result<bool> remove(World& w, std::span<const EntityID> ids);
// Clears references to a unit that died: attacks on it, and casts aimed at it.
Status clearInvalidTargetReferences(World& w, EntityID victim);
// Clears the references to every unit that is not alive, after a world is decoded.
Status normaliseTargetReferences(World& w);
// Lets a unit that left play go from the terminal registry; `decaying` when it leaves the world.
Status detachTerminalRegistry(World& w, EntityID id, bool decaying);
// Ends the unit's attack, its walk and its turn, and parks it at its post when engaged.
void stopTargetOrder(World& w, std::size_t index);

}  // namespace vellmark::sim

namespace vellmark::sim {

// Where a torn-down body's loot goes: its own cell when that is ground, else the nearest free
// cell ring by ring.
struct LootCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool found = false;
};
bool hasTerminalLoot(const World& w, std::size_t index);
LootCell terminalLootCell(const World& w, std::size_t index);
bool terminalLootGround(const World& w, std::int32_t x, std::int32_t y);
bool terminalLootFree(const World& w, std::size_t index, std::int32_t x, std::int32_t y);

}  // namespace vellmark::sim
