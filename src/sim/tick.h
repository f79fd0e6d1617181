// The tick: one call advances a mission world by one tick. It applies the commands issued since
// the last tick in list order, runs every phase in its fixed order (later phases see what
// earlier ones did), and reports the events of the tick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/items.h"
#include "sim/scripttrace.h"
#include "sim/source.h"
#include "sim/structures.h"

namespace vellmark::sim {

struct World;

// One order from outside the simulation.
struct Command {
  std::uint8_t Kind = 0;
  EntityID Entity = 0;
  std::uint32_t Player = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint32_t Group = 0;
  std::uint16_t Spell = 0;
  bool operator==(const Command&) const = default;
};

// Command kinds the world core names.
inline constexpr std::uint8_t kCommandMove = 0;
inline constexpr std::uint8_t kCommandFell = 1;
inline constexpr std::uint8_t kCommandDamage = 2;
inline constexpr std::uint8_t kCommandFellToCorpse = 16;
inline constexpr std::uint8_t kCommandGroupDefend = 18;
inline constexpr std::uint8_t kCommandPickUp = 24;
inline constexpr std::uint8_t kLastCommandKind = 74;

// The group-defend command: every member of the group escorts the defended unit.
Command GroupDefend(EntityID entity, EntityID defended, std::uint32_t group);

// The events of a tick. Records that later topics fill carry the fields the world core knows.
struct CellPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const CellPoint&) const = default;
};
// A spell admitted, released or carried by a weapon.
struct CastEvent {
  bool Produced = false;
  std::vector<std::uint16_t> Records;
  EntityID Caster = 0;
  EntityID Target = 0;  // 0 for a cast at a cell
  bool AtCell = false;
  std::uint16_t Spell = 0;
  std::uint8_t School = 0;
  std::uint32_t Owner = 0;
  std::uint32_t TargetOwner = 0;
  std::int32_t FromX = 0;
  std::int32_t FromY = 0;
  std::int32_t ToX = 0;
  std::int32_t ToY = 0;
  std::int32_t HealthRestored = 0;
  bool Weapon = false;
  bool Rider = false;  // a weapon spell whose carrier has no mana
  std::vector<CellPoint> Victims;
  std::uint8_t Facing = 0;
  bool operator==(const CastEvent&) const = default;
};
struct ScriptCastEvent {
  bool Produced = false;
  std::vector<std::uint16_t> Records;
  std::uint16_t Spell = 0;
  std::int32_t FromX = 0;
  std::int32_t FromY = 0;
  std::int32_t ToX = 0;
  std::int32_t ToY = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> Victims;  // prismatic victims' cells
  bool operator==(const ScriptCastEvent&) const = default;
};
struct AreaPaint {
  bool Produced = false;
  std::uint16_t Spell = 0;
  std::uint32_t Owner = 0;
  std::vector<CellPoint> Cells;
  bool operator==(const AreaPaint&) const = default;
};
struct DamageEvent {
  EntityID Target = 0;
  std::int32_t BeforeHP = 0;
  std::int32_t AfterHP = 0;
  bool operator==(const DamageEvent&) const = default;
};
// A unit moved in one jump: by a cell teleport or a script's move of a cell's occupants.
struct Relocation {
  EntityID Caster = 0;
  std::uint32_t Owner = 0;
  std::int32_t FromX = 0;
  std::int32_t FromY = 0;
  std::int32_t ToX = 0;
  std::int32_t ToY = 0;
  bool operator==(const Relocation&) const = default;
};
// A unit a summon or a raise made, with the name of the creature it was made from.
struct CreatedActor {
  EntityID ID = 0;
  std::string Name;
  bool operator==(const CreatedActor&) const = default;
};
// A projectile's identity, picture and fine point before its first step.
struct FlightStart {
  std::uint16_t ID = 0;
  std::int32_t Picture = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const FlightStart&) const = default;
};
struct ProjectilePhase {
  std::uint16_t ID = 0;
  std::int32_t Picture = 0;
  std::int32_t ActionPhase = 0;
  std::uint32_t Owner = 0;
  std::int32_t CellX = 0;
  std::int32_t CellY = 0;
  bool operator==(const ProjectilePhase&) const = default;
};
// A projectile's mark landed on a unit.
struct ProjectileMark {
  EntityID Target = 0;
  std::int32_t Picture = 0;
  SourceBinding Binding;
  bool operator==(const ProjectileMark&) const = default;
};
struct PurseCredit {
  std::uint32_t Player = 0;
  std::uint32_t Before = 0;
  std::uint32_t After = 0;
  bool operator==(const PurseCredit&) const = default;
};
// What one unit gained from a pickup: its carried stacks before and after.
struct ItemGrant {
  EntityID Holder = 0;
  std::vector<ItemStack> Before;
  std::vector<ItemStack> After;
  bool operator==(const ItemGrant&) const = default;
};
struct BuildingVisit {
  EntityID Unit = 0;
  std::uint32_t Structure = 0;
  std::uint8_t Class = 0;
  std::int64_t Town = 0;
  bool operator==(const BuildingVisit&) const = default;
};

// What a step retried or kept without an event of its own, counted for the report.
struct StepDiagnostics {
  // Bodies left on the map this tick because their loot found no free cell.
  std::uint32_t lootWaiting = 0;
  // Bodies kept in the world because their game-form objects could not be retired.
  std::uint32_t unretiredBodies = 0;
  bool operator==(const StepDiagnostics&) const = default;
};

// A unit whose crossing could not take its game-form cell slots at (X, Y), and why: it holds
// none until it next takes cells.
struct SlotLoss {
  EntityID Entity = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::string Issue;
  bool operator==(const SlotLoss&) const = default;
};

// The step's event collector.
struct CastObservation {
  std::vector<std::int32_t> scriptMessages;
  std::vector<CastEvent> casts;
  std::vector<ScriptCastEvent> scriptCasts;
  std::vector<AreaPaint> paints;
  std::vector<DamageEvent> damages;
  std::vector<Relocation> relocations;
  std::vector<CreatedActor> createdActors;
  std::vector<EntityID> held;
  std::vector<FlightStart> flightStarts;
  std::vector<ProjectilePhase> projectilePhases;
  std::vector<ProjectileMark> projectileMarks;
  std::vector<PurseCredit> purseCredits;
  std::vector<ItemGrant> itemGrants;
  std::vector<StructureUse> shopUses;
  std::vector<BuildingVisit> visits;
  StepDiagnostics diagnostics;
  std::vector<SlotLoss> slotLosses;
};

// The damage seen during a step, handed to the observer's damages at its end.
struct DamageObservation {
  std::vector<DamageEvent> events;
};

// What StepReported hands back: the tick after the step and this step's events.
struct StepReport {
  std::uint64_t Tick = 0;
  std::vector<std::int32_t> scriptMessages;
  std::vector<CastEvent> casts;
  std::vector<ScriptCastEvent> scriptCasts;
  std::vector<AreaPaint> paints;
  std::vector<DamageEvent> damages;
  std::vector<Relocation> relocations;
  std::vector<CreatedActor> createdActors;
  std::vector<FlightStart> flightStarts;
  std::vector<ProjectilePhase> projectilePhases;
  std::vector<ProjectileMark> projectileMarks;
  std::vector<PurseCredit> purseCredits;
  std::vector<ItemGrant> itemGrants;
  std::vector<StructureUse> shopUses;
  std::vector<BuildingVisit> visits;
  StepDiagnostics diagnostics;
  std::vector<SlotLoss> slotLosses;
};

// The group pass's trace of a scenario run.
struct WithdrawalDecision;
struct GroupTrace {
  std::vector<std::string> lines;
  // When set, collects the withdrawal decisions of the native withdrawal pass.
  std::vector<WithdrawalDecision>* withdrawals = nullptr;
};

// Steps the world with a fresh observer and returns the tick and the 14 event lists.
Result<StepReport> StepReported(World& w, const std::vector<Command>& commands);
// The step itself. It refuses, changing nothing, a world holding a unit whose source record
// needs the source derivation the world lacks.
Status stepWorld(World& w, const std::vector<Command>& commands, ScriptTrace* trace,
                 CastObservation* observer, GroupTrace* group_trace);
// Empties the turn-step set and closes its scope.
void endTurnSubTick(World& w);

}  // namespace vellmark::sim
