// The static objects of the map (trees, rocks, ruins) drawn from the object catalogue's sheets.
#pragma once

#include "data/classes.h"
#include "errs/errs.h"
#include "render/terrain/art.h"
#include "vfs/source.h"

namespace vellmark::terrain {

// The object catalogue: the classes of "graphics/objects/objects.reg".
Result<data::ObjectClasses> LoadObjectCatalog(const vfs::EntrySource* src);

// The static set of the install; only the catalogue can fail it.
Result<StaticSet> LoadStatics(const vfs::EntrySource* src);
// The static set of a catalogue: object class k in slot k + 1, with frames, boundary-shadow
// frames, still frame, timeline and dead form. Missing art leaves empty lists.
StaticSet staticsOf(const vfs::EntrySource* src, const data::ObjectClasses& catalog);

}  // namespace vellmark::terrain
