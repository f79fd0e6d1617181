// The unit art set: one drawable class per class of "graphics/units/units.reg" with frames,
// boundary-shadow frames, palette tiers and corpse, the sixteen owner palettes, and the
// per-class sound table.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/classes.h"
#include "errs/errs.h"
#include "render/terrain/art.h"
#include "render/terrain/boundaryshadow.h"
#include "vfs/source.h"

namespace vellmark::terrain {

struct UnitSound {
  std::vector<std::int32_t> Slots;
  std::int32_t AttackDelay = 0;
  friend bool operator==(const UnitSound&, const UnitSound&) = default;
};

using UnitSounds = std::map<std::int32_t, UnitSound>;

// The registry's unit classes; only these can fail a unit load.
Result<data::UnitClasses> loadUnitClasses(const vfs::EntrySource* src);

Result<UnitSet> LoadUnits(const vfs::EntrySource* src);

struct UnitRegistry {
  UnitSet Set;
  UnitSounds Sounds;
};
// The set together with the sound table of every class.
Result<UnitRegistry> loadUnitRegistry(const vfs::EntrySource* src);

// The set of a class registry. Missing sheets, palettes and owner palettes leave empty lists.
UnitSet unitSet(const vfs::EntrySource* src, const data::UnitClasses& classes);

// A class's frame lists under its palette tiers (its Palette value, at most four).
std::vector<FrameList> classTiers(SheetCache& cache, TierMap& tiers, const data::UnitClass& cls);

}  // namespace vellmark::terrain
