#include "sim/projectiles.h"

#include <algorithm>
#include <cstdlib>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The game's list order groups identities by this key.
std::uint32_t idKey(std::uint16_t id) {
  return (std::uint32_t{id} / 16) % 17;
}

// The position of the first entry with the identity, or -1.
std::int64_t positionOf(const std::vector<std::uint16_t>& ids, std::uint16_t id) {
  auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? -1 : it - ids.begin();
}

}  // namespace

SavedProjectiles CopySavedProjectiles(const World& w) {
  return w.savedProjectiles;
}

void SetSavedProjectiles(World& w, std::uint16_t free_index, std::vector<std::uint16_t> ids,
                         std::vector<SavedProjectile> records) {
  w.savedProjectiles = {free_index, std::move(ids), std::move(records)};
}

Status ImportOriginalProjectiles(World& w, std::uint16_t free_index, std::vector<std::uint16_t> ids,
                                 std::vector<SavedProjectile> records) {
  std::vector<std::uint16_t> seen;
  seen.reserve(records.size());
  for (const SavedProjectile& p : records) seen.push_back(p.ID);
  std::sort(seen.begin(), seen.end());
  auto dup = std::adjacent_find(seen.begin(), seen.end());
  if (dup != seen.end()) {
    return errs::fail(gofmt::errorf("sim: saved projectiles have duplicate id %04x", *dup));
  }
  SetSavedProjectiles(w, free_index, std::move(ids), std::move(records));
  return {};
}

const SavedProjectile* projectileByID(const World& w, std::uint16_t id) {
  for (const SavedProjectile& p : w.savedProjectiles.Items) {
    if (p.ID == id) return &p;
  }
  return nullptr;
}

SavedProjectile* projectileByID(World& w, std::uint16_t id) {
  for (SavedProjectile& p : w.savedProjectiles.Items) {
    if (p.ID == id) return &p;
  }
  return nullptr;
}

std::vector<std::uint16_t> insertProjectileID(std::vector<std::uint16_t> ids, std::uint16_t id) {
  const std::uint32_t key = idKey(id);
  auto at = std::find_if(ids.begin(), ids.end(), [&](std::uint16_t o) { return idKey(o) >= key; });
  ids.insert(at, id);
  return ids;
}

void dropSavedProjectile(World& w, std::uint16_t id) {
  std::erase_if(w.savedProjectiles.Items, [&](const SavedProjectile& p) { return p.ID == id; });
  std::erase(w.savedProjectiles.IDs, id);
  if (w.savedWorldEffects) {
    std::erase_if(w.savedWorldEffects->Projectiles,
                  [&](const SavedProjectileDriver& d) { return d.ID == id; });
  }
}

std::size_t insertProjectile(World& w, SavedProjectileDriver driver, SavedProjectile record) {
  SavedProjectiles& t = w.savedProjectiles;
  const std::uint16_t id = t.FreeIndex;
  t.FreeIndex = exact::wrapUint16(std::int64_t{id} + 1);
  if (projectileByID(w, id) != nullptr) dropSavedProjectile(w, id);
  bool aligned = t.Items.size() == t.IDs.size();
  for (std::size_t i = 0; aligned && i < t.Items.size(); ++i) aligned = t.Items[i].ID == t.IDs[i];
  record.ID = id;
  t.Items.push_back(record);
  t.IDs = insertProjectileID(std::move(t.IDs), id);
  if (aligned) {
    const auto at = static_cast<std::ptrdiff_t>(positionOf(t.IDs, id));
    std::rotate(t.Items.begin() + at, t.Items.end() - 1, t.Items.end());
  } else {
    std::stable_sort(t.Items.begin(), t.Items.end(),
                     [&](const SavedProjectile& a, const SavedProjectile& b) {
                       return positionOf(t.IDs, a.ID) < positionOf(t.IDs, b.ID);
                     });
  }
  // The first game always holds a driver set; a world built here may not have one yet.
  if (!w.savedWorldEffects) w.savedWorldEffects.emplace();
  auto& drivers = w.savedWorldEffects->Projectiles;
  driver.ID = id;
  auto at = std::find_if(drivers.begin(), drivers.end(),
                         [&](const SavedProjectileDriver& d) { return d.ID >= id; });
  if (at != drivers.end() && at->ID == id) {
    *at = driver;
  } else {
    at = drivers.insert(at, driver);
  }
  return static_cast<std::size_t>(at - drivers.begin());
}

std::size_t insertBurstRecord(World& w, std::int32_t x, std::int32_t y, std::int32_t picture,
                              std::int32_t segments, std::uint16_t phases, std::uint32_t owner) {
  const std::int32_t fx = exact::wrapInt32(std::int64_t{x} * 256 + 128);
  const std::int32_t fy = exact::wrapInt32(std::int64_t{y} * 256 + 128);
  return insertProjectile(w, {.Phases = phases, .Owner = owner},
                          {.X = fx,
                           .Y = fy,
                           .Picture = picture,
                           .Action = 1,
                           .ActionX = fx,
                           .ActionY = fy,
                           .ActionPhase = -1,
                           .ActionSegments = segments});
}

void driveNewRecord(World& w, std::size_t position, std::int64_t steps, const PreMoveHook& pre_move,
                    std::span<const MarkHook> receivers) {
  auto driverAt = [&]() -> SavedProjectileDriver* {
    if (!w.savedWorldEffects || position >= w.savedWorldEffects->Projectiles.size()) return nullptr;
    return &w.savedWorldEffects->Projectiles[position];
  };
  for (std::int64_t i = 0; i < steps; ++i) {
    SavedProjectileDriver* d = driverAt();
    if (d == nullptr) return;
    const SavedProjectile* p = projectileByID(w, d->ID);
    if (pre_move && !d->Retired && p != nullptr && p->ActionSegments != 0) pre_move(p->X, p->Y);
    // The hook may not reshape the world, but it is outside code: look the driver up again.
    d = driverAt();
    if (d == nullptr) return;
    const std::optional<ProjectileMark> mark = stepSavedProjectile(w, *d);
    if (!mark) continue;
    for (const MarkHook& r : receivers) {
      if (r) r(*mark);
    }
  }
  const SavedProjectileDriver* d = driverAt();
  if (d != nullptr && d->Retired) clearRetiredWorldEffectCarriers(w);
}

bool ReleaseUnitShot(World& w, EntityID shooter, std::int32_t picture, std::uint16_t phases,
                     std::int32_t offset_x, std::int32_t offset_y, std::int64_t late,
                     const PreMoveHook& pre_move) {
  if (picture <= 0) return false;
  const std::int64_t si = indexOfEntity(w.entities, shooter);
  if (si < 0) return false;
  const Entity& s = w.entities[static_cast<std::size_t>(si)];
  if (!s.HasAttackTarget || s.AttackTarget == 0) return false;
  SavedProjectileDriver driver{.Phases = phases, .Target = s.AttackTarget, .HasTarget = true};
  std::pair<std::int32_t, std::int32_t> target{};
  std::uint32_t identity = 0;
  if (s.AttackTargetKind == 0) {
    const std::int64_t ti = indexOfEntity(w.entities, s.AttackTarget);
    if (ti < 0) return false;
    const Entity& t = w.entities[static_cast<std::size_t>(ti)];
    target = savedProjectileTargetPoint(w, t);
    identity = t.SourceBinding.RuntimeID != 0 ? t.SourceBinding.RuntimeID : t.ID;
  } else if (s.AttackTargetKind == 1) {
    const std::int64_t k = indexOfStructure(w.structures, s.AttackTarget);
    if (k < 0) return false;
    const Structure& st = w.structures[static_cast<std::size_t>(k)];
    target = structureAimPoint(st);
    identity = st.ID;
    driver.TargetStructure = true;
  } else {
    return false;
  }
  const auto [sx, sy] = savedProjectileTargetPoint(w, s);
  const std::int64_t dx = std::int64_t{target.first} - sx;
  const std::int64_t dy = std::int64_t{target.second} - sy;
  const auto dist =
      exact::isqrt(static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy));
  SavedProjectile record{.X = exact::addWrap32(sx, offset_x),
                         .Y = exact::addWrap32(sy, offset_y),
                         .Picture = picture,
                         .Action = 1,
                         .ActionTarget = exact::wrapInt32(identity),
                         .ActionSegments = static_cast<std::int32_t>(dist / 200)};
  const std::size_t at = insertProjectile(w, driver, record);
  driveNewRecord(w, at, std::max<std::int64_t>(late, 0) + 1, pre_move, {});
  return true;
}

std::int32_t ProjectileDirection(std::int32_t dx, std::int32_t dy) {
  const std::int64_t a = std::llabs(dx);
  const std::int64_t b = std::llabs(dy);
  std::int32_t c = 2;
  if (a >= 4 * b) {
    c = 0;
  } else if (3 * a >= 4 * b) {
    c = 1;
  } else if (b >= 4 * a) {
    c = 4;
  } else if (3 * b >= 4 * a) {
    c = 3;
  }
  if (dy > 0) return dx > 0 ? (c + 4) % 16 : (12 - c) % 16;
  return dx < 0 ? (c + 12) % 16 : (4 - c) % 16;
}

}  // namespace vellmark::sim
