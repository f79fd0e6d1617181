// The projectile and spell-effect pictures of projectiles.reg, keyed by projectile ID, with
// the install paths of their sprites. A table never changes; With makes a new one.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "formats/reg/reg.h"

namespace vellmark::data {

struct Projectile {
  std::int32_t ID = 0;
  std::string File;
  std::int32_t Phases = -1;
  std::int32_t RotationPhases = 16;
  std::int32_t Width = 64;
  std::int32_t Height = 64;
  std::int32_t Palette = 0;
  std::int32_t Homing = 0;
  std::int32_t Flip = 0;
  std::int32_t SFX = 0;
  std::int32_t A16 = 0;  // non-zero: the sprite is a variant-A .16 file, not a .256

  // Under the install's graphics folder; empty without a file.
  std::string SpritePath() const;
  // Empty without a file and for .16 sprites, which have no overlay.
  std::string OverlayPath() const;

  friend bool operator==(const Projectile&, const Projectile&) = default;
};

class Projectiles {
 public:
  // The record of an ID, or null.
  const Projectile* ByID(std::int32_t id) const;
  std::size_t Len() const { return byID_.size(); }
  // Every ID, ascending.
  std::vector<std::int32_t> IDs() const;
  // A new table with the given records added or replacing those of the same ID; of two given
  // records with one ID the later wins.
  Projectiles With(std::span<const Projectile> records) const;

 private:
  friend Result<Projectiles> LoadProjectiles(const reg::Reg* reg);
  std::map<std::int32_t, Projectile> byID_;
};

// The table of a parsed projectiles.reg; no registry gives an empty table.
Result<Projectiles> LoadProjectiles(const reg::Reg* reg);

}  // namespace vellmark::data
