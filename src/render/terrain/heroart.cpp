#include "render/terrain/heroart.h"

#include <string>
#include <utility>

#include "data/bodies.h"

namespace vellmark::terrain {

namespace {

// "units/<folder>/<body>/sprites<suffix>.256", or empty when a part is missing.
std::string bodySheet(std::string_view folder, std::string_view body, std::string_view suffix) {
  if (folder.empty() || body.empty()) return {};
  return "units/" + std::string(folder) + "/" + std::string(body) + "/sprites" +
         std::string(suffix) + ".256";
}

const UnitClass* baseClass(const UnitSet& set, std::string_view body) {
  const auto it = set.Classes.find(data::BodyNumber(body));
  return it == set.Classes.end() ? nullptr : &it->second;
}

}  // namespace

std::shared_ptr<const UnitClass> heroDyingBody(SheetCache& cache, const UnitSet& set,
                                               std::string_view folder, std::string_view body) {
  const std::string_view dying = body == "mage" || body == "mage_st" ? "mage_st" : "unarmed";
  const UnitClass* base = baseClass(set, dying);
  if (base == nullptr) return nullptr;
  const std::string sheet = bodySheet(folder, dying, "");
  FrameList frames = cache.frames(sheet);
  if (frames.empty()) return nullptr;
  auto out = std::make_shared<UnitClass>(*base);
  out->Boundary = cache.boundaryFrames(frames, sheet, bodySheet(folder, dying, "b"));
  out->Frames = std::move(frames);
  out->Tiers.clear();
  out->Corpse = nullptr;
  return out;
}

void LoadHeroBody(const vfs::EntrySource* src, UnitSet* set, std::string_view folder,
                  std::string_view body) {
  if (src == nullptr || set == nullptr) return;
  const std::string key = !folder.empty() && !body.empty()
                              ? std::string(folder) + "/" + std::string(body)
                              : std::string();
  if (set->Bodies.contains(key)) return;
  const UnitClass* base = baseClass(*set, body);
  if (base == nullptr) return;
  SheetCache cache(src);
  const std::string sheet = bodySheet(folder, body, "");
  FrameList frames = cache.frames(sheet);
  if (frames.empty()) return;
  FrameList boundary = cache.boundaryFrames(frames, sheet, bodySheet(folder, body, "b"));
  auto dying = heroDyingBody(cache, *set, folder, body);
  UnitClass c = *base;
  c.Frames = std::move(frames);
  c.Tiers.clear();
  c.Boundary = std::move(boundary);
  if (dying) c.Corpse = std::move(dying);
  set->Bodies[key] = std::move(c);
}

}  // namespace vellmark::terrain
