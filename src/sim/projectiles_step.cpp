// Moving game-form projectiles: one step of a driver, the aim points of units, targets that
// leave the world, and the clearing of finished drivers.
#include <algorithm>
#include <array>

#include "exact/exact.h"
#include "sim/castevents.h"
#include "sim/effectorder.h"
#include "sim/motions.h"
#include "sim/projectiles.h"
#include "sim/stride.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// What a picture's row of the projectile table says about its steps.
struct ProjectileRow {
  bool mark = false;
  std::uint8_t movement = 0;
  std::uint8_t phase = 0;
};

struct PictureRow {
  std::int32_t picture;
  ProjectileRow row;
};

// The rows that differ from the all-zero row, per game.
constexpr PictureRow kFirstGameRows[] = {
    {20, {true, 0, 0}}, {30, {true, 0, 0}}, {51, {false, 0, 1}}, {60, {false, 2, 2}}};
constexpr PictureRow kSecondGameRows[] = {
    {16, {false, 1, 1}}, {20, {false, 1, 1}}, {24, {false, 1, 1}}, {34, {false, 1, 1}},
    {44, {false, 1, 1}}, {46, {false, 1, 1}}, {48, {false, 1, 1}}, {50, {false, 1, 1}},
    {62, {false, 1, 1}}, {64, {false, 1, 1}}, {66, {false, 1, 1}}, {23, {false, 2, 1}},
    {54, {false, 2, 2}}, {56, {true, 0, 0}},  {60, {true, 0, 0}}};
constexpr std::span<const PictureRow> kProjectileRows[] = {kFirstGameRows, kSecondGameRows};

// Phases of phase rule 3, by step 1..13.
constexpr std::array<std::int32_t, 13> kSwellPhases = {4, 3, 2, 1, 0, 1, 2, 1, 0, 1, 2, 3, 4};

ProjectileRow projectileRow(const World& w, std::int32_t picture) {
  for (const PictureRow& r : kProjectileRows[w.game.spellGame == 0 ? 0 : 1]) {
    if (r.picture == picture) return r.row;
  }
  return {};
}

std::int32_t fineOf(std::int64_t cell, std::int64_t fine) {
  return exact::wrapInt32(cell * 256 + fine);
}

// The body position of a dead record's current state.
std::pair<std::int32_t, std::int32_t> bodyPoint(const DeadState& s) {
  return {fineOf(s.Cell & 0xFF, s.FineX), fineOf(s.Cell >> 8, s.FineY)};
}

const OriginalDeadRecord* deadRecord(const World& w, EntityID id) {
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.ID == id) return &d;
  }
  return nullptr;
}

// Takes the record and every identity entry of the driver's projectile away: it has arrived.
void arrive(World& w, SavedProjectileDriver& d) {
  std::erase_if(w.savedProjectiles.Items, [&](const SavedProjectile& p) { return p.ID == d.ID; });
  std::erase(w.savedProjectiles.IDs, d.ID);
  d.Retired = true;
}

// Truncating division of a wrapped difference, as the game moves toward the aim.
std::int32_t stepToward(std::int32_t from, std::int32_t to, std::int32_t segments) {
  return exact::wrapInt32(std::int64_t{from} + (std::int64_t{to} - from) / segments);
}

}  // namespace

std::pair<std::int32_t, std::int32_t> savedProjectileTargetPoint(const World& w, const Entity& e) {
  const FinePosition f = ActorFinePosition(w, e.ID);
  if (f.found) return {fineOf(e.X, f.x), fineOf(e.Y, f.y)};
  if (e.Stride.Present && e.Transit != 0) {
    const FinePoint p =
        finePoint(e.Stride, std::int64_t{e.TransitTotal} - e.Transit, e.TransitTotal);
    return {exact::wrapInt32(p.x), exact::wrapInt32(p.y)};
  }
  return {fineOf(e.X, 128), fineOf(e.Y, 128)};
}

std::pair<std::int32_t, std::int32_t> projectileAimPoint(const World& w, const Entity& e) {
  auto p = savedProjectileTargetPoint(w, e);
  if (w.game.projectileAim == 1) return p;
  // The first game aims at the centre of the unit's footprint.
  const std::int64_t extra = 128 * std::int64_t{std::max<std::int32_t>(e.TokenSize, 1) - 1};
  return {exact::wrapInt32(p.first + extra), exact::wrapInt32(p.second + extra)};
}

std::pair<std::int32_t, std::int32_t> structureAimPoint(const Structure& s) {
  return {fineOf(s.Col, 128), fineOf(s.Row, 128)};
}

std::optional<ProjectileMark> stepSavedProjectile(World& w, SavedProjectileDriver& d) {
  if (d.Retired) return std::nullopt;
  SavedProjectile* p = projectileByID(w, d.ID);
  // A live driver without its record has nothing left to move: it counts as arrived.
  if (p == nullptr || p->ActionSegments == 0) {
    arrive(w, d);
    return std::nullopt;
  }
  bool aimed = false;
  std::optional<ProjectileMark> mark;
  if (d.TargetStructure) {
    const std::int64_t k = indexOfStructure(w.structures, d.Target);
    if (k >= 0) {
      std::tie(p->ActionX, p->ActionY) =
          structureAimPoint(w.structures[static_cast<std::size_t>(k)]);
      aimed = true;
    }
  } else if (d.HasTarget && !d.TargetDetached) {
    const std::int64_t u = indexOfEntity(w.entities, d.Target);
    if (const OriginalDeadRecord* dead = deadRecord(w, d.Target)) {
      // A body with a runtime identity still draws the projectile; one without leaves the aim.
      if (dead->Current.RuntimeID != 0) {
        std::tie(p->ActionX, p->ActionY) = bodyPoint(dead->Current);
        aimed = true;
      }
    } else if (u >= 0) {
      std::tie(p->ActionX, p->ActionY) =
          projectileAimPoint(w, w.entities[static_cast<std::size_t>(u)]);
      aimed = true;
    }
    if (aimed && projectileRow(w, p->Picture).mark) {
      mark = ProjectileMark{.Target = d.Target, .Picture = p->Picture};
      if (u >= 0) mark->Binding = w.entities[static_cast<std::size_t>(u)].SourceBinding;
      if (w.castObservation != nullptr) w.castObservation->projectileMarks.push_back(*mark);
    }
  }
  if (p->Action == 1) {
    if (aimed) {
      p->ActionDir = ProjectileDirection(exact::wrapInt32(std::int64_t{p->ActionX} - p->X),
                                         exact::wrapInt32(std::int64_t{p->ActionY} - p->Y));
    }
    p->Dir = p->ActionDir;
  }
  p->ActionPhase = exact::addWrap32(p->ActionPhase, 1);
  const ProjectileRow row = projectileRow(w, p->Picture);
  if (row.phase == 3) {
    if (p->ActionPhase >= 1 && p->ActionPhase <= 13) {
      p->Phase = kSwellPhases[static_cast<std::size_t>(p->ActionPhase - 1)];
    }
  } else {
    if (row.movement == 0) {
      p->X = stepToward(p->X, p->ActionX, p->ActionSegments);
      p->Y = stepToward(p->Y, p->ActionY, p->ActionSegments);
      p->Z = stepToward(p->Z, p->ActionZ, p->ActionSegments);
    } else if (row.movement == 1 || (row.movement == 4 && aimed)) {
      p->X = p->ActionX;
      p->Y = p->ActionY;
    }
    if (row.phase == 1) {
      p->Phase = p->ActionPhase;
    } else if (row.phase == 2) {
      p->Phase = exact::addWrap32(p->ActionPhase, -1);
    } else if (row.phase == 4 && aimed) {
      p->Phase = 1;
    } else if (row.phase == 5) {
      if (aimed) p->Phase = p->ActionPhase;
    } else {
      p->Phase = d.Phases == 0 ? 0 : (p->ActionPhase / 2) % d.Phases;
    }
  }
  recordProjectilePhase(w, w.castObservation,
                        ProjectileView{p->ID, p->Picture, p->ActionPhase, p->X, p->Y}, d.Owner);
  p->LastAction = p->Action;
  p->ActionSegments = exact::addWrap32(p->ActionSegments, -1);
  return mark;
}

std::optional<Error> savedProjectileDriversFault(const World& w) {
  if (!w.savedWorldEffects) return std::nullopt;
  const auto& drivers = w.savedWorldEffects->Projectiles;
  const Error invalid("sim: invalid retained world-effect continuation");
  if (drivers.size() > 65535) return invalid;
  std::int64_t previous = -1;
  for (const SavedProjectileDriver& d : drivers) {
    if (std::int64_t{d.ID} <= previous) return invalid;
    previous = d.ID;
    if (!d.HasTarget && (d.Target != 0 || d.TargetDetached || d.TargetStructure)) return invalid;
    if (d.TargetStructure && d.TargetDetached) return invalid;
    const SavedProjectile* p = projectileByID(w, d.ID);
    if (d.Retired) {
      if (p != nullptr) return invalid;
      continue;
    }
    if (p == nullptr || p->Picture < 0 || p->ActionSegments < 0 || p->ActionSegments > 65535 ||
        p->ActionPhase < 0 || std::int64_t{p->ActionPhase} + p->ActionSegments > 2147483646 ||
        p->ActionZ != 0 || p->Z != 0 || (p->ActionTarget != 0) != d.HasTarget) {
      return invalid;
    }
    if (d.TargetStructure) {
      if (indexOfStructure(w.structures, d.Target) < 0) return invalid;
      continue;
    }
    if (!d.HasTarget) continue;
    const std::int64_t u = indexOfEntity(w.entities, d.Target);
    if (d.TargetDetached) {
      if (u >= 0) return invalid;
      continue;
    }
    if (u < 0) return invalid;
    const auto runtime = static_cast<std::uint32_t>(p->ActionTarget);
    const std::uint32_t bound = w.entities[static_cast<std::size_t>(u)].SourceBinding.RuntimeID;
    const bool body =
        std::any_of(w.originalDead.begin(), w.originalDead.end(), [&](const OriginalDeadRecord& r) {
          return r.ID == d.Target && r.Current.RuntimeID == runtime;
        });
    if (bound != 0 && bound != runtime && !body) return invalid;
  }
  return std::nullopt;
}

void detachSavedProjectileTargets(World& w, EntityID id) {
  if (!w.savedWorldEffects) return;
  const std::int64_t u = indexOfEntity(w.entities, id);
  if (u < 0) return;
  std::pair<std::int32_t, std::int32_t> point =
      projectileAimPoint(w, w.entities[static_cast<std::size_t>(u)]);
  const OriginalDeadRecord* dead = deadRecord(w, id);
  if (dead != nullptr && dead->Current.RuntimeID != 0) point = bodyPoint(dead->Current);
  for (SavedProjectileDriver& d : w.savedWorldEffects->Projectiles) {
    if (d.Retired || !d.HasTarget || d.TargetDetached || d.TargetStructure || d.Target != id) {
      continue;
    }
    if (SavedProjectile* p = projectileByID(w, d.ID)) std::tie(p->ActionX, p->ActionY) = point;
    d.TargetDetached = true;
  }
}

void stepProjectileDrivers(World& w) {
  if (!w.savedWorldEffects) return;
  const std::size_t n = w.savedWorldEffects->Projectiles.size();
  for (std::size_t i = 0;
       i < n && w.savedWorldEffects && i < w.savedWorldEffects->Projectiles.size(); ++i) {
    (void)stepSavedProjectile(w, w.savedWorldEffects->Projectiles[i]);
  }
}

void clearRetiredWorldEffectCarriers(World& w) {
  bool removed = false;
  if (w.savedWorldEffects) {
    removed = std::erase_if(w.savedWorldEffects->Projectiles,
                            [](const SavedProjectileDriver& d) { return d.Retired; }) > 0;
  }
  // While the spell graph holds a root, the set stays.
  const SavedSpellGraph* graph = w.savedSpellGraph ? &*w.savedSpellGraph : nullptr;
  if (graph != nullptr && graph->Roots && !graph->Roots->empty()) return;
  bool held = false;
  if (w.savedWorldEffects) {
    const SavedWorldEffects& set = *w.savedWorldEffects;
    if (!set.Projectiles.empty()) return;
    for (const SavedAreaDriver& a : set.Areas) {
      if (a.Root >= 0 || !a.Cells.empty()) return;
    }
    held = !set.Areas.empty();
  }
  const bool nodes = graph != nullptr && graph->Nodes && !graph->Nodes->empty();
  if (!removed && !nodes && !held) return;
  w.savedWorldEffects.reset();
  w.savedSpellGraph.reset();
  if (!w.game.nativeEffectDriver) w.savedWorldEffects.emplace();
  compactEffectOrder(w);
}

}  // namespace vellmark::sim
