#include "render/terrain/loadunits.h"

#include <memory>
#include <string>
#include <utility>

#include "formats/pal/pal.h"
#include "render/terrain/classregistry.h"

namespace vellmark::terrain {

namespace {

constexpr std::string_view kUnitsRegistry = "graphics/units/units.reg";
constexpr std::string_view kOwnerPalettes = "graphics/units/humans/human.pal";

std::vector<Palette> ownerPalettes(const vfs::EntrySource* src) {
  if (src == nullptr) return {};
  auto bytes = src->ReadFile(kOwnerPalettes);
  if (!bytes) return {};
  auto tables = pal::DecodeOwnerTables(*bytes);
  if (!tables) return {};
  std::vector<Palette> out(tables->size());
  for (std::size_t t = 0; t < tables->size(); ++t) {
    for (std::size_t i = 0; i < 256; ++i) {
      const pal::Color c = (*tables)[t][i];
      out[t][i] = image::RGBA8{c.R, c.G, c.B, 255};
    }
  }
  return out;
}

}  // namespace

Result<data::UnitClasses> loadUnitClasses(const vfs::EntrySource* src) {
  return loadClassRegistry(src, kUnitsRegistry, data::LoadUnitClasses);
}

std::vector<FrameList> classTiers(SheetCache& cache, TierMap& tiers, const data::UnitClass& cls) {
  std::vector<FrameList> out;
  const int n = cls.TierCount();
  for (int k = 1; k <= n; ++k) {
    out.push_back(cache.tier(tiers, cls.SpritePath(), cls.PalettePath(k)));
  }
  return out;
}

UnitSet unitSet(const vfs::EntrySource* src, const data::UnitClasses& classes) {
  UnitSet set;
  set.OwnerPalettes = ownerPalettes(src);
  set.HasOwnerPalettes = !set.OwnerPalettes.empty();

  SheetCache cache(src);
  TierMap tiers;
  std::vector<std::pair<std::int32_t, std::int32_t>> dying;
  for (const data::UnitClass* def : classes.All()) {
    const std::string sheet = def->SpritePath();
    UnitClass c;
    c.Frames = cache.frames(sheet);
    c.Boundary = cache.boundaryFrames(c.Frames, sheet, def->OverlayPath());
    c.Anim = def->Anim();
    c.Tiers = classTiers(cache, tiers, *def);
    c.Z = def->Z;
    c.Width = def->Width;
    c.Height = def->Height;
    c.CenterX = def->CenterX;
    c.CenterY = def->CenterY;
    c.TileSize = def->TileSize;
    c.Selection = {def->SelectionX1, def->SelectionY1, def->SelectionX2, def->SelectionY2};
    c.SelectionSet = true;
    c.Name = def->DescText;
    c.Portrait = def->InfoPicture;
    c.OwnerShaded = def->Palette == 0;
    c.Projectile = def->Projectile;
    c.ShootDelay = def->ShootDelay;
    c.ShootOffset.assign(def->ShootOffset.begin(), def->ShootOffset.end());
    set.Classes[def->ID] = std::move(c);
    dying.emplace_back(def->ID, def->Dying);
  }
  for (const auto& [id, dead] : dying) {
    auto it = set.Classes.find(id);
    const auto corpse = set.Classes.find(dead);
    if (corpse == set.Classes.end()) {
      it->second.Corpse = nullptr;
      continue;
    }
    auto copy = std::make_shared<UnitClass>(corpse->second);
    copy->Corpse = nullptr;
    it->second.Corpse = std::move(copy);
  }
  return set;
}

Result<UnitSet> LoadUnits(const vfs::EntrySource* src) {
  VM_TRY(const data::UnitClasses classes, loadUnitClasses(src));
  return unitSet(src, classes);
}

Result<UnitRegistry> loadUnitRegistry(const vfs::EntrySource* src) {
  VM_TRY(const data::UnitClasses classes, loadUnitClasses(src));
  UnitRegistry out;
  out.Set = unitSet(src, classes);
  for (const data::UnitClass* def : classes.All()) {
    out.Sounds[def->ID] = UnitSound{def->Sound, def->AttackDelay};
  }
  return out;
}

}  // namespace vellmark::terrain
