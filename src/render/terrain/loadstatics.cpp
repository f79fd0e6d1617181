#include "render/terrain/loadstatics.h"

#include <string>
#include <utility>

#include "render/terrain/boundaryshadow.h"
#include "render/terrain/classregistry.h"

namespace vellmark::terrain {

namespace {

constexpr std::string_view kObjectsRegistry = "graphics/objects/objects.reg";

}  // namespace

Result<data::ObjectClasses> LoadObjectCatalog(const vfs::EntrySource* src) {
  return loadClassRegistry(src, kObjectsRegistry, data::LoadObjectClasses);
}

Result<StaticSet> LoadStatics(const vfs::EntrySource* src) {
  VM_TRY(const data::ObjectClasses catalog, LoadObjectCatalog(src));
  return staticsOf(src, catalog);
}

StaticSet staticsOf(const vfs::EntrySource* src, const data::ObjectClasses& catalog) {
  StaticSet set;
  SheetCache cache(src);
  for (int i = 1; i < 256; ++i) {
    const data::ObjectClass* def = catalog.ByID(i - 1);
    if (def == nullptr) continue;
    const std::string sheet = def->SpritePath();
    StaticClass c;
    c.Frames = cache.frames(sheet);
    cache.boundaryFrames(c.Frames, sheet, def->OverlayPath());
    c.Frame = cache.frame(sheet, def->Index);
    c.Timeline = def->Timeline();
    c.Width = def->Width;
    c.Height = def->Height;
    c.CenterX = def->CenterX;
    c.CenterY = def->CenterY;
    c.FireObject = def->FireObject;
    c.Index = def->Index;
    set.Classes[static_cast<std::size_t>(i)] = std::move(c);
  }
  for (int i = 1; i < 256; ++i) {
    auto& slot = set.Classes[static_cast<std::size_t>(i)];
    if (!slot) continue;
    const std::int32_t d = catalog.ByID(i - 1)->DeadObject;
    if (d < 0 || d > 254) continue;
    const auto& dead = set.Classes[static_cast<std::size_t>(d) + 1];
    if (!dead || dead->Frames.empty() || !dead->Frames[0]) continue;
    auto still = std::make_shared<StaticClass>(*dead);
    still->Frame = still->Frames[0];
    still->Index = 0;
    still->Timeline.clear();
    still->Dead = nullptr;
    slot->Dead = std::move(still);
  }
  return set;
}

}  // namespace vellmark::terrain
