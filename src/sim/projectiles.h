// The world's projectile table: identities, records in the game's own list order, their
// drivers, the steps that move them, and unit shots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/effects.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct Structure;
struct ProjectileMark;

// Called with a projectile's fine point before each step that moves it.
using PreMoveHook = std::function<void(std::int32_t x, std::int32_t y)>;
// Receives a mark a step lands.
using MarkHook = std::function<void(const ProjectileMark&)>;

// A copy of the table.
SavedProjectiles CopySavedProjectiles(const World& w);
// Replaces the table with no check; the drivers stay as they are.
void SetSavedProjectiles(World& w, std::uint16_t free_index, std::vector<std::uint16_t> ids,
                         std::vector<SavedProjectile> records);
// The same for a table read from a game save: records with a repeated identity are refused.
Status ImportOriginalProjectiles(World& w, std::uint16_t free_index, std::vector<std::uint16_t> ids,
                                 std::vector<SavedProjectile> records);

// The first record with the identity, or null.
const SavedProjectile* projectileByID(const World& w, std::uint16_t id);
SavedProjectile* projectileByID(World& w, std::uint16_t id);

// Hands out the next identity to the record and the driver, inserts both and returns the
// driver's position in the driver list.
std::size_t insertProjectile(World& w, SavedProjectileDriver driver, SavedProjectile record);
// A record that stays on the centre of cell (x, y) for `segments` steps, inserted with a driver
// that has no target; the driver's position.
std::size_t insertBurstRecord(World& w, std::int32_t x, std::int32_t y, std::int32_t picture,
                              std::int32_t segments, std::uint16_t phases, std::uint32_t owner);
// Removes every record, identity entry and driver of the identity.
void dropSavedProjectile(World& w, std::uint16_t id);
// The identity list with `id` inserted where the game's list order puts it.
std::vector<std::uint16_t> insertProjectileID(std::vector<std::uint16_t> ids, std::uint16_t id);
// Steps the driver at `position` `steps` times, calling the hook before each step that moves
// a record and handing each mark to the receivers present.
void driveNewRecord(World& w, std::size_t position, std::int64_t steps, const PreMoveHook& pre_move,
                    std::span<const MarkHook> receivers);
// Releases a shot of the shooter at its attack target; false, with nothing made, when a piece
// is missing.
bool ReleaseUnitShot(World& w, EntityID shooter, std::int32_t picture, std::uint16_t phases,
                     std::int32_t offset_x, std::int32_t offset_y, std::int64_t late,
                     const PreMoveHook& pre_move);
// The direction 0..15 of a fine offset (0 up, 4 right, clockwise; y grows downwards).
std::int32_t ProjectileDirection(std::int32_t dx, std::int32_t dy);

// One step of a projectile driver: aim, heading, movement, phase. A mark when it lands one.
std::optional<ProjectileMark> stepSavedProjectile(World& w, SavedProjectileDriver& d);
// A unit's fine point in the game form: the motion's, the stride's, or its cell centre.
std::pair<std::int32_t, std::int32_t> savedProjectileTargetPoint(const World& w, const Entity& e);
// Where projectiles aim at a unit, by the game's aim rule.
std::pair<std::int32_t, std::int32_t> projectileAimPoint(const World& w, const Entity& e);
// The centre of a structure's anchor cell.
std::pair<std::int32_t, std::int32_t> structureAimPoint(const Structure& s);
// Freezes the aim of every projectile following the unit, before it leaves the world.
void detachSavedProjectileTargets(World& w, EntityID id);
// Whether the projectile drivers hold together with their records, units and structures.
std::optional<Error> savedProjectileDriversFault(const World& w);
// Steps every projectile driver present at the start, in list order.
void stepProjectileDrivers(World& w);
// Drops the retired projectile drivers, and the whole driver set once all of it has finished.
void clearRetiredWorldEffectCarriers(World& w);

}  // namespace vellmark::sim
