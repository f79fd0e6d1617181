#include "sim/castevents.h"

#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

struct PicturePhase {
  std::int32_t picture;
  std::int32_t phase;
};
// The pictures whose action phase is reported, per spell game; the second game reports none.
constexpr PicturePhase kFirstGamePhases[] = {{51, 8}};

std::int32_t reportedPhase(const World& w, std::int32_t picture) {
  if (w.game.spellGame != 0) return 0;
  for (const auto& p : kFirstGamePhases) {
    if (p.picture == picture) return p.phase;
  }
  return 0;
}

}  // namespace

void recordAdmission(const World& w, CastObservation* obs, std::size_t caster, EntityID target,
                     bool at_cell, std::int32_t to_x, std::int32_t to_y, const SpellRule& row) {
  if (obs == nullptr) return;
  const Entity& c = w.entities[caster];
  CastEvent e{.Caster = c.ID,
              .AtCell = at_cell,
              .Spell = row.ID,
              .School = row.School,
              .Owner = c.Owner,
              .FromX = c.X,
              .FromY = c.Y,
              .ToX = to_x,
              .ToY = to_y,
              .Facing = c.Facing};
  if (!at_cell) {
    e.Target = target;
    const std::int64_t t = indexOfEntity(w.entities, target);
    if (t >= 0) e.TargetOwner = w.entities[static_cast<std::size_t>(t)].Owner;
  }
  obs->casts.push_back(std::move(e));
}

void recordFrom(const World& w, CastObservation* obs, std::size_t caster, std::size_t target,
                bool weapon, std::int32_t from_x, std::int32_t from_y, const SpellRule& row) {
  if (obs == nullptr) return;
  const Entity& c = w.entities[caster];
  const Entity& t = w.entities[target];
  obs->casts.push_back(CastEvent{.Caster = c.ID,
                                 .Target = t.ID,
                                 .Spell = row.ID,
                                 .School = row.School,
                                 .Owner = c.Owner,
                                 .TargetOwner = t.Owner,
                                 .FromX = from_x,
                                 .FromY = from_y,
                                 .ToX = t.X,
                                 .ToY = t.Y,
                                 .Weapon = weapon,
                                 .Rider = weapon && c.MaxMana < 1,
                                 .Facing = c.Facing});
}

void record(const World& w, CastObservation* obs, std::size_t caster, std::size_t target,
            bool weapon, const SpellRule& row) {
  const Entity& c = w.entities[caster];
  recordFrom(w, obs, caster, target, weapon, c.X, c.Y, row);
}

void recordPaint(const World& w, CastObservation* obs, std::span<const std::uint16_t> cells,
                 const CellEffect& effect) {
  if (obs == nullptr || cells.empty()) return;
  AreaPaint paint{.Spell = effect.Spell};
  if (effect.HasCaster) {
    const std::int64_t c = indexOfEntity(w.entities, effect.Caster);
    if (c >= 0) paint.Owner = w.entities[static_cast<std::size_t>(c)].Owner;
  }
  paint.Cells.reserve(cells.size());
  for (std::uint16_t cell : cells) paint.Cells.push_back({cell & 0xFF, cell >> 8});
  obs->paints.push_back(std::move(paint));
}

void recordProjectilePhase(const World& w, CastObservation* obs, const ProjectileView& projectile,
                           std::uint32_t driver_owner) {
  if (obs == nullptr) return;
  const std::int32_t phase = reportedPhase(w, projectile.Picture);
  if (phase == 0 || phase != projectile.ActionPhase) return;
  obs->projectilePhases.push_back({.ID = projectile.ID,
                                   .Picture = projectile.Picture,
                                   .ActionPhase = projectile.ActionPhase,
                                   .Owner = driver_owner,
                                   .CellX = projectile.X / 256,
                                   .CellY = projectile.Y / 256});
}

CastContinuations NativeCastContinuations(const World& w) {
  return {w.bookCasts.size(), w.scrollCasts.size(), w.casts.size()};
}

}  // namespace vellmark::sim
