#include "render/terrain/loadstructures.h"

#include <map>
#include <utility>

#include "formats/bmp/bmp.h"
#include "render/terrain/boundaryshadow.h"
#include "render/terrain/classregistry.h"

namespace vellmark::terrain {

namespace {

constexpr std::string_view kStructuresRegistry = "graphics/structures/structures.reg";
constexpr std::int32_t kVariableClass = 33;
constexpr int kTile = 32;

// The sheet's frames when every one is a whole 32 x 32 tile, else none.
FrameList tileFrames(SheetCache& cache, const std::string& sheet) {
  FrameList tiles = cache.frames(sheet);
  for (const FramePtr& f : tiles) {
    if (!f || f->Width != kTile || f->Height != kTile) return {};
  }
  return tiles;
}

}  // namespace

std::shared_ptr<const image::RGBA> loadPortrait(const vfs::EntrySource* src,
                                                const std::string& path) {
  if (src == nullptr) return nullptr;
  auto bytes = src->ReadFile(path);
  if (!bytes) return nullptr;
  auto decoded = bmp::DecodeRGBA(*bytes);
  if (!decoded) return nullptr;
  auto out = std::make_shared<image::RGBA>(std::move(*decoded));
  for (std::size_t i = 0; i + 3 < out->pix.size(); i += 4) {
    if (out->pix[i] == 0 && out->pix[i + 1] == 0 && out->pix[i + 2] == 0) out->pix[i + 3] = 0;
  }
  return out;
}

void structureAnimation(const data::StructureClass& def, StructureClass& cls) {
  if (def.Phases < 2) return;
  const std::int64_t cells = static_cast<std::int64_t>(def.TileWidth) * def.FullHeight;
  if (cells <= 0 || static_cast<std::int64_t>(def.AnimMask.size()) != cells) return;
  std::vector<int> timeline = def.Timeline();
  if (timeline.empty()) return;
  cls.Timeline = std::move(timeline);
  cls.Rank.clear();
  cls.Rank.reserve(def.AnimMask.size());
  int live = 0;
  for (const char m : def.AnimMask) {
    if (m == '-') {
      cls.Rank.push_back(-1);
    } else {
      cls.Rank.push_back(live++);
    }
  }
  cls.Live = live;
}

Result<StructureSet> LoadStructures(const vfs::EntrySource* src) {
  VM_TRY(const data::StructureClasses classes,
         loadClassRegistry(src, kStructuresRegistry, data::LoadStructureClasses));
  StructureSet set;
  SheetCache cache(src);
  std::map<std::string, std::shared_ptr<const image::RGBA>> portraits;
  for (std::int32_t i = 1; i < 256; ++i) {
    const data::StructureClass* def = classes.ByID(i);
    if (def == nullptr) continue;
    StructureClass c;
    if (!def->Picture.empty()) {
      const std::string path = "graphics/infowindow/" + def->Picture + ".bmp";
      auto it = portraits.find(path);
      if (it == portraits.end()) it = portraits.emplace(path, loadPortrait(src, path)).first;
      c.Portrait = it->second;
    }
    c.ID = def->ID;
    c.Name = def->DescText;
    c.Picture = def->Picture;
    c.Selection = {def->SelectionX1, def->SelectionY1, def->SelectionX2, def->SelectionY2};
    c.SelectionSet = true;
    c.Flat = def->Flat != 0;
    c.Indestructible = def->Indestructible != 0;
    c.Usable = def->Usable != 0;
    c.VariableSize = def->VariableSize != 0;
    c.LightRadius = def->LightRadius;
    c.LightPulse = def->LightPulse;
    c.ShadowY = def->ShadowY;

    const std::string sheet = def->SpritePath();
    if (def->TileWidth > 0 && def->TileHeight > 0 && def->FullHeight > 0) {
      c.TileWidth = def->TileWidth;
      c.TileHeight = def->TileHeight;
      c.FullHeight = def->FullHeight;
      FrameList tiles = tileFrames(cache, sheet);
      if (!c.VariableSize) {
        c.Frames = std::move(tiles);
        structureAnimation(*def, c);
      } else if (i == kVariableClass) {
        if (tiles.size() == 9) {
          c.Frames = std::move(tiles);
          c.VariableLayout = 1;
        }
      } else if (!tiles.empty()) {
        c.PreviewFrame = tiles.front();
      }
    }
    cache.boundaryFrames(cache.frames(sheet), sheet, def->OverlayPath());
    set.Classes[static_cast<std::size_t>(i)] = std::move(c);
  }
  return set;
}

std::vector<StructureRecord> StructureRecords(std::span<const zmp::Object> objects) {
  std::vector<StructureRecord> out;
  out.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const zmp::Object& o = objects[i];
    StructureRecord r;
    r.ID = static_cast<std::uint32_t>(i);
    r.X = o.X;
    r.Y = o.Y;
    r.Key = o.Kind;
    if (const zmp::Extent e = o.VariableExtent(); e.Ok) {
      r.VariableWidth = e.First;
      r.VariableHeight = e.Second;
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace vellmark::terrain
