// Shadows of statics and structure tiles, leaning with the sun: placements shifted by the
// sun's slope times the height of the sprite above its ground line, and opaque-pixel masks.
#pragma once

#include <utility>

#include "image/image.h"
#include "render/terrain/art.h"
#include "render/terrain/placement.h"

namespace vellmark::terrain {

// Horizontal shift in pixels per pixel of height; never 0.
double ShadowSlope(double theta);
std::pair<StructurePlacement, bool> StructureShadowPlace(const StructurePlacement& p, double theta);
std::pair<StaticPlacement, bool> ObjectShadowPlace(const StaticPlacement& p, double theta);
// Alpha 255 where the frame is opaque, 0 elsewhere; colour channels 0.
image::RGBA ShadowMask(const StaticFrame* f);

}  // namespace vellmark::terrain
