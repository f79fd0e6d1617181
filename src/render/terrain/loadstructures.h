// Structures (buildings) of the map: their art set from "graphics/structures/structures.reg"
// and the structure records of a map's objects.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/classes.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "image/image.h"
#include "render/terrain/art.h"
#include "vfs/source.h"

namespace vellmark::terrain {

// The structure set of the install; only the registry can fail it.
Result<StructureSet> LoadStructures(const vfs::EntrySource* src);

// One record per map object, in order.
std::vector<StructureRecord> StructureRecords(std::span<const zmp::Object> objects);

// Fills the class's timeline, tile ranks and live count from its definition, when the
// definition animates (two phases or more and a mask covering the footprint).
void structureAnimation(const data::StructureClass& def, StructureClass& cls);

// A BMP picture whose pure black pixels are see-through, or null on any failure.
std::shared_ptr<const image::RGBA> loadPortrait(const vfs::EntrySource* src,
                                                const std::string& path);

}  // namespace vellmark::terrain
