#include "sim/flights.h"

#include <algorithm>
#include <limits>

#include "exact/exact.h"
#include "sim/attack.h"
#include "sim/combat.h"
#include "sim/effectpass.h"
#include "sim/fireball.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/spellarms.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// Spell s flies as picture s * 2 + 8 and bursts as s * 2 + 9.
std::int32_t flightPicture(std::uint16_t spell) {
  return std::int32_t{spell} * 2 + 8;
}
std::int32_t burstPicture(std::uint16_t spell) {
  return std::int32_t{spell} * 2 + 9;
}

const FlightPicture& pictureOf(const World& w, std::int32_t picture) {
  static const FlightPicture none;
  if (!w.flightInputs) return none;
  auto it = w.flightInputs->Pictures.find(picture);
  return it == w.flightInputs->Pictures.end() ? none : it->second;
}

std::int32_t cellCentre(std::int32_t cell) {
  return exact::wrapInt32(std::int64_t{cell} * 256 + 128);
}

// The first index of the shoot-offset pair for a facing's eighth of a turn, turned half round.
std::size_t offsetPair(std::uint8_t facing) {
  return static_cast<std::size_t>(2 * ((facing / 32 + 4) % 8));
}

// A hook that reports the projectile about to take the next identity as a flight start.
PreMoveHook flightStartHook(const World& w, CastObservation& rec, std::int32_t picture) {
  const std::uint16_t id = w.savedProjectiles.FreeIndex;
  return [&rec, id, picture](std::int32_t x, std::int32_t y) {
    rec.flightStarts.push_back(FlightStart{.ID = id, .Picture = picture, .X = x, .Y = y});
  };
}

bool releaseProfile(const World& w, std::uint8_t release) {
  return w.flightInputs && w.flightInputs->Profile.Release == release;
}

// Produces the caller's events in a recorder of their own and hands them back marked.
template <class Event>
Released releaseEvents(World& w, std::vector<Event>& events,
                       std::vector<Event> CastObservation::*list) {
  if (!w.flightInputs) return {};
  CastObservation rec;
  rec.*list = std::move(events);
  produceEvents(w, rec);
  events = std::move(rec.*list);
  return {std::move(rec.flightStarts), std::move(rec.projectileMarks)};
}

}  // namespace

void SetFlightInputs(World& w, std::map<std::int32_t, FlightPicture> pictures,
                     std::map<std::int32_t, FlightClass> classes, FlightClassRule class_rule,
                     std::uint8_t release, bool start_from_moved_caster, bool shots_need_art) {
  w.flightInputs = FlightInputs{.Pictures = std::move(pictures),
                                .Classes = std::move(classes),
                                .ClassRule = std::move(class_rule),
                                .Profile = {release, start_from_moved_caster, shots_need_art}};
  const std::uint16_t arm = packageTables().named.burst;
  SetBurstPhases(w, arm == kNoSpellArm ? 0 : pictureOf(w, fireBallBurstPicture()).Phases);
}

bool HasFlightInputs(const World& w) {
  return w.flightInputs.has_value();
}

bool SetClientClass(World& w, EntityID id, std::int32_t cls) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return false;
  Entity& e = w.entities[static_cast<std::size_t>(i)];
  if (e.ClientClassFixed) return false;
  e.Class = cls;
  return true;
}

FlightClass flightClass(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0 || !w.flightInputs) return {};
  const Entity& e = w.entities[static_cast<std::size_t>(i)];
  const std::int32_t cls = w.flightInputs->ClassRule ? w.flightInputs->ClassRule(e) : e.Class;
  auto it = w.flightInputs->Classes.find(cls);
  return it == w.flightInputs->Classes.end() ? FlightClass{} : it->second;
}

std::pair<std::int32_t, std::int32_t> castOffset(const FlightClass& c, std::uint8_t facing,
                                                 bool second) {
  const std::size_t i = offsetPair(facing);
  std::int64_t dx = 0;
  std::int64_t dy = 0;
  if (c.ShootOffset.size() >= i + 2 && !second) {
    dx = (std::int64_t{c.ShootOffset[i]} - c.CenterX) * 8;
    dy = (std::int64_t{c.ShootOffset[i + 1]} - c.CenterY) * 8;
  } else {
    dx = std::int64_t{c.SelectionWidth / 2} - c.CenterX;
    dy = std::int64_t{c.SelectionHeight / 2} - c.CenterY;
  }
  const std::int64_t tile = (std::int64_t{std::max(c.TileSize, 1)} - 1) * 128;
  return {exact::wrapInt32(dx + tile), exact::wrapInt32(dy + tile)};
}

std::int32_t segments(const FlightPicture& p, std::int32_t dx, std::int32_t dy) {
  if (p.LifeDivisor <= 0) return p.LifePhases ? std::int32_t{p.Phases} : p.LifeTicks;
  const auto r = exact::isqrt(static_cast<std::uint64_t>(std::int64_t{dx} * dx) +
                              static_cast<std::uint64_t>(std::int64_t{dy} * dy));
  const std::int32_t n = exact::wrapInt32(exact::wrapInt32(static_cast<std::int64_t>(r) * 256) /
                                          std::int64_t{p.LifeDivisor});
  return std::max(n, 1);
}

std::tuple<std::int32_t, std::int32_t, bool> ProjectilePoint(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return {0, 0, false};
  const auto [x, y] = savedProjectileTargetPoint(w, w.entities[static_cast<std::size_t>(i)]);
  return {x, y, true};
}

std::pair<std::uint16_t, bool> ReleaseCast(World& w, const CastRecord& r) {
  if (r.Picture < 0 || r.Segments < 0) return {0, false};
  SavedProjectile p{.X = r.X,
                    .Y = r.Y,
                    .Picture = r.Picture,
                    .Action = 1,
                    .ActionX = r.AimX,
                    .ActionY = r.AimY,
                    .ActionSegments = r.Segments};
  SavedProjectileDriver d{.Phases = r.Phases, .Owner = r.Owner};
  if (r.HasTarget) {
    const std::int64_t t = indexOfEntity(w.entities, r.Target);
    if (t < 0) return {0, false};
    const Entity& target = w.entities[static_cast<std::size_t>(t)];
    const std::uint32_t identity =
        target.SourceBinding.RuntimeID != 0 ? target.SourceBinding.RuntimeID : target.ID;
    if (identity == 0) return {0, false};
    p.ActionTarget = exact::wrapInt32(identity);
    std::tie(p.ActionX, p.ActionY) = projectileAimPoint(w, target);
    d.Target = target.ID;
    d.HasTarget = true;
  }
  if (r.Client) {
    p.ActionPhase = -1;
  } else {
    p.Dir = p.ActionDir = r.Dir & 15;
    const std::int64_t c = indexOfEntity(w.entities, r.Caster);
    if (r.HasTarget && c >= 0) {
      const auto [cx, cy] = projectileAimPoint(w, w.entities[static_cast<std::size_t>(c)]);
      p.ActionDir = ProjectileDirection(exact::wrapInt32(std::int64_t{p.ActionX} - cx),
                                        exact::wrapInt32(std::int64_t{p.ActionY} - cy));
    }
  }
  const std::uint16_t id = w.savedProjectiles.FreeIndex;
  const std::size_t at = insertProjectile(w, d, p);
  const MarkHook receivers[] = {r.Mark};
  driveNewRecord(w, at, 1, r.PreMove, receivers);
  return {id, true};
}

std::pair<std::uint16_t, bool> ReleaseAreaBurst(World& w, std::int32_t x, std::int32_t y,
                                                std::int32_t picture, std::int32_t segments,
                                                std::uint16_t phases, std::uint32_t owner) {
  if (picture < 0 || segments < 0) return {0, false};
  const std::uint16_t id = w.savedProjectiles.FreeIndex;
  const std::size_t at = insertBurstRecord(w, x, y, picture, segments, phases, owner);
  driveNewRecord(w, at, 1, nullptr, {});
  return {id, true};
}

void produceCast(World& w, CastEvent& e, CastObservation& rec) {
  e.Produced = true;
  if (e.Rider) return;
  const std::int32_t picture = flightPicture(e.Spell);
  const FlightPicture pic = pictureOf(w, picture);
  const FlightClass cls = flightClass(w, e.Caster);
  std::int32_t sx = cellCentre(e.FromX);
  std::int32_t sy = cellCentre(e.FromY);
  const std::int64_t ci = indexOfEntity(w.entities, e.Caster);
  if (ci >= 0) {
    const Entity& c = w.entities[static_cast<std::size_t>(ci)];
    const bool moved = c.X != e.FromX || c.Y != e.FromY;
    if (!(pic.SecondRecord && !w.flightInputs->Profile.StartFromMovedCaster && moved)) {
      std::tie(sx, sy) = savedProjectileTargetPoint(w, c);
    }
  }
  const auto [ox, oy] = castOffset(cls, e.Facing, pic.SecondRecord);
  const std::int32_t dx = exact::wrapInt32(std::int64_t{e.ToX} - e.FromX);
  const std::int32_t dy = exact::wrapInt32(std::int64_t{e.ToY} - e.FromY);
  CastRecord r{.Caster = e.Caster,
               .Picture = picture,
               .Phases = pic.Phases,
               .X = exact::addWrap32(sx, ox),
               .Y = exact::addWrap32(sy, oy),
               .AimX = cellCentre(e.ToX),
               .AimY = cellCentre(e.ToY),
               .Dir = ProjectileDirection(dx, dy),
               .Segments = pic.UnitLife == 1 ? 0 : segments(pic, dx, dy),
               .Owner = e.Owner};
  // Inside a step the projectile stepping records its marks in the step's recorder itself.
  if (w.castObservation == nullptr) {
    r.Mark = [&rec](const ProjectileMark& m) { rec.projectileMarks.push_back(m); };
  }
  if (!e.AtCell && pic.Homes) {
    const std::int64_t t = indexOfEntity(w.entities, e.Target);
    r.Target = e.Target;
    r.HasTarget = e.Target != 0 ||
                  (t >= 0 && w.entities[static_cast<std::size_t>(t)].SourceBinding.RuntimeID != 0);
  }
  r.PreMove = flightStartHook(w, rec, picture);
  if (auto [id, ok] = ReleaseCast(w, r); ok) e.Records.push_back(id);
  if (!pic.SecondRecord) return;
  r.X = exact::wrapInt32(std::int64_t{r.AimX} + cls.SelectionWidth / 2 - cls.CenterX);
  r.Y = exact::wrapInt32(std::int64_t{r.AimY} + cls.SelectionHeight / 2 - cls.CenterY);
  r.PreMove = flightStartHook(w, rec, picture);
  if (auto [id, ok] = ReleaseCast(w, r); ok) e.Records.push_back(id);
}

void produceScriptCast(World& w, ScriptCastEvent& e, CastObservation& rec) {
  e.Produced = true;
  const std::int32_t picture = flightPicture(e.Spell);
  const FlightPicture pic = pictureOf(w, picture);
  const int row = spellArmRow(SpellArmOf(w, e.Spell));
  const std::uint8_t form =
      row < 0 ? 0 : packageTables().spellArms[static_cast<std::size_t>(row)].form;
  std::int32_t n = 0;
  if (form == 1) {
    n = 5;
  } else if (form == 2) {
    n = segments(pic, 0, 0);
  } else {
    return;
  }
  CastRecord r{.Picture = picture,
               .Phases = pic.Phases,
               .X = cellCentre(e.FromX),
               .Y = cellCentre(e.FromY),
               .AimX = cellCentre(e.ToX),
               .AimY = cellCentre(e.ToY),
               .Client = true,
               .Segments = n};
  r.PreMove = flightStartHook(w, rec, picture);
  if (auto [id, ok] = ReleaseCast(w, r); ok) e.Records.push_back(id);
}

void produceAreaBursts(World& w, AreaPaint& e, CastObservation&) {
  e.Produced = true;
  const std::int32_t picture = burstPicture(e.Spell);
  const FlightPicture pic = pictureOf(w, picture);
  if (!pic.Present) return;
  for (const CellPoint& c : e.Cells) {
    ReleaseAreaBurst(w, c.X, c.Y, picture, pic.CellLife, pic.Phases, e.Owner);
  }
}

void produceEvents(World& w, CastObservation& rec) {
  for (std::size_t i = 0; i < rec.scriptCasts.size(); ++i) {
    if (!rec.scriptCasts[i].Produced) produceScriptCast(w, rec.scriptCasts[i], rec);
  }
  for (std::size_t i = 0; i < rec.casts.size(); ++i) {
    if (!rec.casts[i].Produced) produceCast(w, rec.casts[i], rec);
  }
  for (std::size_t i = 0; i < rec.paints.size(); ++i) {
    if (!rec.paints[i].Produced) produceAreaBursts(w, rec.paints[i], rec);
  }
}

std::optional<std::int64_t> WindUpElapsed(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return std::nullopt;
  const Entity& e = w.entities[static_cast<std::size_t>(i)];
  if ((e.AttackPhase != 1 && e.AttackPhase != 3) || !e.ActionClock.Known) return std::nullopt;
  const std::int64_t total = std::int64_t{effectiveCharge(w, e)} + std::max(e.AttackRelax, 0);
  const std::int64_t remaining =
      exact::wrapInt32(std::int64_t{e.ActionClock.End} - static_cast<std::int64_t>(w.tick));
  const std::int64_t elapsed = total - remaining;
  if (elapsed < 0 || elapsed > total) return std::nullopt;
  return elapsed;
}

bool shotInReach(const World& w, const Entity& e) {
  if (e.AttackTargetKind == 0) {
    const std::int64_t t = indexOfEntity(w.entities, e.AttackTarget);
    return t >= 0 && strikeDistance(e, w.entities[static_cast<std::size_t>(t)]) <= e.Reach;
  }
  if (e.AttackTargetKind == 1) {
    const std::int64_t s = indexOfStructure(w.structures, e.AttackTarget);
    return s >= 0 && InStructureReach(e, w.structures[static_cast<std::size_t>(s)]);
  }
  return false;
}

void releaseShot(World& w, CastObservation& rec, const Entity& e, const FlightClass& c) {
  const std::size_t i = offsetPair(e.Facing);
  std::int32_t ox = 0;
  std::int32_t oy = 0;
  if (c.ShootOffset.size() >= i + 2) {
    ox = exact::wrapInt32((std::int64_t{c.ShootOffset[i]} - c.CenterX) * 8);
    oy = exact::wrapInt32((std::int64_t{c.ShootOffset[i + 1]} - c.CenterY) * 8);
  }
  const std::uint16_t phases = pictureOf(w, c.Projectile).Phases;
  const std::int64_t late = c.ShootDelay == 0 ? 1 : 0;
  ReleaseUnitShot(w, e.ID, c.Projectile, phases, ox, oy, late,
                  flightStartHook(w, rec, c.Projectile));
}

Status prepareFlightRuns(World& w) {
  if (!releaseProfile(w, 0)) return {};
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const FlightClass c = flightClass(w, w.entities[i].ID);
    Entity& e = w.entities[i];
    if (c.Projectile <= 0 || e.Reach < 2) {
      e.FlightRun = {};
    } else if (!e.FlightRun.Active && (e.AttackPhase == 1 || e.AttackPhase == 3)) {
      const auto elapsed = WindUpElapsed(w, e.ID);
      e.FlightRun = {true, e.AttackPhase, e.AttackPhase,
                     elapsed ? static_cast<std::uint32_t>(*elapsed) : 1u};
    }
  }
  return {};
}

void produceUnitShots(World& w, CastObservation& rec) {
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    const FlightClass c = flightClass(w, w.entities[i].ID);
    if (c.Projectile <= 0 || w.entities[i].Reach < 2) {
      w.entities[i].FlightRun = {};
      continue;
    }
    if (stoneCursed(w, i)) continue;
    Entity& e = w.entities[i];
    if (!Alive(e) || e.TurnRemaining != 0 || !e.HasAttackTarget) {
      e.FlightRun = {};
      continue;
    }
    const std::uint8_t ph = e.AttackPhase;
    const bool winding = ph == 1 || ph == 3;
    FlightRun& run = e.FlightRun;
    if (winding && ph != run.Phase) {
      run = {true, ph, ph, 0};
    } else if (run.Active) {
      if (run.Elapsed != std::numeric_limits<std::uint32_t>::max()) ++run.Elapsed;
    } else if (winding) {
      const auto elapsed = WindUpElapsed(w, e.ID);
      run = {true, ph, ph, elapsed ? static_cast<std::uint32_t>(*elapsed) : 1u};
    } else {
      run = {};
    }
    if (run.Active) run.Phase = ph;
    const auto due = static_cast<std::uint32_t>(std::max(c.ShootDelay - 1, 0));
    if (run.Active && run.Kind == 1 && run.Elapsed == due && shotInReach(w, e)) {
      releaseShot(w, rec, e, c);
    }
  }
}

Status produceFlights(World& w, CastObservation* observer) {
  if (!releaseProfile(w, 0) || observer == nullptr) return {};
  produceEvents(w, *observer);
  produceUnitShots(w, *observer);
  return {};
}

Released ReleaseCasts(World& w, std::vector<CastEvent>& casts) {
  return releaseEvents(w, casts, &CastObservation::casts);
}

Released ReleaseScriptCasts(World& w, std::vector<ScriptCastEvent>& casts) {
  return releaseEvents(w, casts, &CastObservation::scriptCasts);
}

void ReleaseAreaPaints(World& w, std::vector<AreaPaint>& paints) {
  releaseEvents(w, paints, &CastObservation::paints);
}

Released ReleaseClientShots(World& w, const ShotClock& clock) {
  if (!releaseProfile(w, 1) || !clock) return {};
  CastObservation rec;
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (stoneCursed(w, i) || !Alive(e) || !e.HasAttackTarget || e.Reach <= 1) continue;
    const std::optional<std::int32_t> frame = clock(e.ID);
    if (!frame) continue;
    const FlightClass c = flightClass(w, e.ID);
    if (c.Projectile <= 0) continue;
    if (w.flightInputs->Profile.ShotsNeedArt && !pictureOf(w, c.Projectile).Drawn) continue;
    if (*frame == std::max(c.ShootDelay - 1, 0) && shotInReach(w, e)) releaseShot(w, rec, e, c);
  }
  return {std::move(rec.flightStarts), {}};
}

}  // namespace vellmark::sim
