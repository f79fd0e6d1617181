#include "render/text/capture_json.h"

#include <nlohmann/json.hpp>

namespace vellmark::text {

namespace {

using nlohmann::ordered_json;

ordered_json colour(Color c) {
  return ordered_json{{"R", c.r}, {"G", c.g}, {"B", c.b}, {"A", c.a}};
}

ordered_json colours(const std::vector<Color>& list) {
  ordered_json out = ordered_json::array();
  for (const Color c : list) out.push_back(colour(c));
  return out;
}

ordered_json point(const Point& p) {
  return ordered_json{{"X", p.X}, {"Y", p.Y}};
}

ordered_json glyph(const text::Glyph* g) {
  if (g == nullptr) return nullptr;
  ordered_json pixels = ordered_json::array();
  for (const Pixel& p : g->Pixels) pixels.push_back({{"Level", p.Level}, {"Painted", p.Painted}});
  return ordered_json{{"Width", g->Width},
                      {"Height", g->Height},
                      {"Pixels", pixels},
                      {"Advance", g->Advance},
                      {"CoverageLevels", g->CoverageLevels}};
}

}  // namespace

std::string DrawCallJSON(const DrawCall& c) {
  ordered_json mask = nullptr;
  if (!c.Mask.empty()) {
    mask = ordered_json::array();
    for (const bool b : c.Mask) mask.push_back(b);
  }
  ordered_json j{{"RasterColors", colours(c.RasterColors)},
                 {"Glyph", glyph(c.Glyph)},
                 {"X", c.X},
                 {"Y", c.Y},
                 {"Color", colour(c.Color)},
                 {"Under", colours(c.Under)},
                 {"Flat", c.Flat},
                 {"Clip", {{"Min", point(c.Clip.Min)}, {"Max", point(c.Clip.Max)}}},
                 {"Mask", mask},
                 {"Tint", colour(c.Tint)},
                 {"Erased", c.Erased},
                 {"SourceOver", c.SourceOver}};
  if (c.Scale != 0) j["Scale"] = c.Scale;
  return j.dump();
}

}  // namespace vellmark::text
