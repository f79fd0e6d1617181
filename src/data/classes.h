// The art classes of units, static objects and structures, loaded from the install's three
// class registries: one record per numbered section, with defaults, inheritance from a parent
// class, list-length checks, the class's sprite base path and lookup by class identity.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/classanims.h"
#include "errs/errs.h"
#include "formats/reg/reg.h"

namespace vellmark::data {

// The kind of a registry key: 0 int, 1 str, 2 array.
struct KeyKind {
  int value = 0;
  // "int", "str", "array", "kind?" for any other value.
  std::string String() const;
  friend constexpr bool operator==(KeyKind, KeyKind) = default;
};
inline constexpr KeyKind kKeyInt{0};
inline constexpr KeyKind kKeyStr{1};
inline constexpr KeyKind kKeyArray{2};

struct ClassAccess;

// A section of units.reg. Fields carry the registry's key names.
struct UnitClass {
  std::int32_t ID = -1;
  std::int32_t File = -1;  // index into [Files]
  std::string DescText;
  std::vector<std::int32_t> Sound;
  std::string InfoPicture;
  std::vector<std::int32_t> AttackAnimTime;
  std::vector<std::int32_t> AttackAnimFrame;
  std::int32_t AttackDelay = 0;
  std::int32_t InMapEditor = 0;
  std::int32_t Dying = 0;
  std::int32_t AttackPhases = -1;
  std::int32_t Palette = 0;  // number of palette tiers
  std::int32_t DyingPhases = -1;
  std::vector<std::int32_t> MoveAnimTime;
  std::vector<std::int32_t> MoveAnimFrame;
  std::int32_t Index = -1;
  std::int32_t MovePhases = -1;
  std::int32_t MoveBeginPhases = -1;
  std::int32_t Width = -1;
  std::int32_t Height = -1;
  std::int32_t CenterX = -1;
  std::int32_t CenterY = -1;
  std::int32_t SelectionX1 = -1;
  std::int32_t SelectionX2 = -1;
  std::int32_t SelectionY1 = -1;
  std::int32_t SelectionY2 = -1;
  std::int32_t Parent = -1;  // ID of the parent class
  std::int32_t BonePhases = -1;
  std::vector<std::int32_t> ShootOffset;
  std::int32_t Flip = 0;
  std::int32_t Projectile = 0;
  std::int32_t ShootDelay = 0;
  std::int32_t TileSize = 1;
  std::int32_t IdlePhases = 0;
  std::vector<std::int32_t> IdleAnimTime;
  std::vector<std::int32_t> IdleAnimFrame;
  std::int32_t Z = 0;

  // Paths under the install's graphics folder; empty for a class without art.
  std::string SpritePath() const;
  std::string OverlayPath() const;
  std::string PalettePath(int tier) const;
  // Palette limited to 0..4.
  int TierCount() const;
  UnitAnim Anim() const;
  const std::string& Base() const { return base_; }

 private:
  friend struct ClassAccess;
  std::string base_;
};

// A section of objects.reg.
struct ObjectClass {
  std::int32_t ID = -1;
  std::int32_t File = -1;  // index into [Files]; never inherited
  std::string DescText;
  std::int32_t InMapEditor = 0;
  std::int32_t Index = -1;
  std::int32_t Phases = -1;
  std::int32_t Width = -1;
  std::int32_t Height = -1;
  std::int32_t CenterX = -1;
  std::int32_t CenterY = -1;
  std::int32_t Parent = -1;
  std::int32_t DeadObject = -1;
  std::int32_t IconID = 0;
  std::vector<std::int32_t> AnimationTime;
  std::vector<std::int32_t> AnimationFrame;
  std::int32_t FireObject = -1;

  std::string SpritePath() const;
  std::string OverlayPath() const;
  std::vector<int> Timeline() const;
  const std::string& Base() const { return base_; }

 private:
  friend struct ClassAccess;
  std::string base_;
};

// A section of structures.reg; structures have no defaults and no parents.
struct StructureClass {
  std::int32_t ID = 0;
  std::string DescText;
  std::string File;  // the sprite path itself
  std::int32_t TileWidth = 0;
  std::int32_t TileHeight = 0;
  std::int32_t FullHeight = 0;
  std::int32_t SelectionX1 = 0;
  std::int32_t SelectionX2 = 0;
  std::int32_t SelectionY1 = 0;
  std::int32_t SelectionY2 = 0;
  std::int32_t ShadowY = 0;
  std::int32_t Phases = 0;
  std::string Picture;
  std::string AnimMask;  // TileWidth * FullHeight bytes when not empty
  std::vector<std::int32_t> AnimTime;
  std::vector<std::int32_t> AnimFrame;
  std::int32_t Indestructible = 0;
  std::int32_t IconID = 0;
  std::int32_t Usable = 0;
  std::int32_t Flat = 0;
  std::int32_t LightRadius = 0;
  std::int32_t LightPulse = 0;
  std::int32_t VariableSize = 0;

  std::string SpritePath() const;
  std::string OverlayPath() const;
  std::vector<int> Timeline() const;
  const std::string& Base() const { return base_; }

 private:
  friend struct ClassAccess;
  std::string base_;
};

// The records of one registry in section order, and the sections that carry an ID by ID.
template <class R>
class ClassSet {
 public:
  ClassSet() = default;
  ClassSet(std::vector<R> records, std::map<std::int32_t, std::size_t> ids)
      : records_(std::move(records)), ids_(std::move(ids)) {}

  // A new list of the records in section order.
  std::vector<const R*> All() const {
    std::vector<const R*> out;
    out.reserve(records_.size());
    for (const R& r : records_) out.push_back(&r);
    return out;
  }
  // The record of a section whose own ID key is `id`, or null.
  const R* ByID(std::int32_t id) const {
    const auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : &records_[it->second];
  }
  std::size_t Len() const { return records_.size(); }

 private:
  std::vector<R> records_;
  std::map<std::int32_t, std::size_t> ids_;
};

struct UnitClasses : ClassSet<UnitClass> {};
struct ObjectClasses : ClassSet<ObjectClass> {};
struct StructureClasses : ClassSet<StructureClass> {};

// Loaders of a parsed registry; the caller puts the file's path before a failure.
Result<UnitClasses> LoadUnitClasses(const reg::Reg& reg);
Result<ObjectClasses> LoadObjectClasses(const reg::Reg& reg);
Result<StructureClasses> LoadStructureClasses(const reg::Reg& reg);

}  // namespace vellmark::data
