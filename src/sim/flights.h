// Flights: the tick's casts, script casts and area paints, and the shots of ranged units, turned
// into projectiles in the game's own form, with what the renderer needs of each new one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/effects.h"
#include "sim/ids.h"
#include "sim/projectiles.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct CastEvent;
struct ScriptCastEvent;
struct AreaPaint;
struct CastObservation;
struct FlightStart;
struct ProjectileMark;

// What ReleaseCast takes: one projectile to make.
struct CastRecord {
  EntityID Caster = 0;
  std::int32_t Picture = 0;
  std::uint16_t Phases = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  EntityID Target = 0;
  bool HasTarget = false;
  std::int32_t AimX = 0;
  std::int32_t AimY = 0;
  std::int32_t Dir = 0;
  // A script cast's record: no direction, action phase -1.
  bool Client = false;
  std::int32_t Segments = 0;
  std::uint32_t Owner = 0;
  PreMoveHook PreMove;
  MarkHook Mark;
};

// What the release operations hand the front end.
struct Released {
  std::vector<FlightStart> FlightStarts;
  std::vector<ProjectileMark> ProjectileMarks;
};

// The front end's frame of a unit's shot animation; none when it draws none.
using ShotClock = std::function<std::optional<std::int32_t>(EntityID)>;

void SetFlightInputs(World& w, std::map<std::int32_t, FlightPicture> pictures,
                     std::map<std::int32_t, FlightClass> classes, FlightClassRule class_rule,
                     std::uint8_t release, bool start_from_moved_caster, bool shots_need_art);
bool HasFlightInputs(const World& w);
// Sets the unit's class; false when there is no such unit or its class is fixed.
bool SetClientClass(World& w, EntityID id, std::int32_t cls);

// The flight class of a unit; the zero class when there is no such unit.
FlightClass flightClass(const World& w, EntityID id);
// Where a cast leaves a unit of the class facing `facing`, in fine units.
std::pair<std::int32_t, std::int32_t> castOffset(const FlightClass& c, std::uint8_t facing,
                                                 bool second);
// The segments of a flight across (dx, dy) cells.
std::int32_t segments(const FlightPicture& p, std::int32_t dx, std::int32_t dy);

void produceCast(World& w, CastEvent& e, CastObservation& rec);
void produceScriptCast(World& w, ScriptCastEvent& e, CastObservation& rec);
void produceAreaBursts(World& w, AreaPaint& e, CastObservation& rec);
// Every unproduced script cast, then cast, then paint of the recorder.
void produceEvents(World& w, CastObservation& rec);

// Makes one projectile and steps it once; the identity, or false when it cannot be made.
std::pair<std::uint16_t, bool> ReleaseCast(World& w, const CastRecord& r);
std::pair<std::uint16_t, bool> ReleaseAreaBurst(World& w, std::int32_t x, std::int32_t y,
                                                std::int32_t picture, std::int32_t segments,
                                                std::uint16_t phases, std::uint32_t owner);
// The unit's fine point as projectiles leave it.
std::tuple<std::int32_t, std::int32_t, bool> ProjectilePoint(const World& w, EntityID id);

void produceUnitShots(World& w, CastObservation& rec);
// The ticks of the unit's attack wind-up already gone, when its clock tells.
std::optional<std::int64_t> WindUpElapsed(const World& w, EntityID id);
bool shotInReach(const World& w, const Entity& e);
void releaseShot(World& w, CastObservation& rec, const Entity& e, const FlightClass& c);

// The release operations of the front end, after a step; they write `Produced` and `Records`
// into the caller's events.
Released ReleaseCasts(World& w, std::vector<CastEvent>& casts);
Released ReleaseScriptCasts(World& w, std::vector<ScriptCastEvent>& casts);
void ReleaseAreaPaints(World& w, std::vector<AreaPaint>& paints);
Released ReleaseClientShots(World& w, const ShotClock& clock);

// The byte form's section of units with an active flight run or a fixed class.
Result<Bytes> appendFlightRuns(const World& w, Bytes form);
Status unmarshalFlightRuns(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
