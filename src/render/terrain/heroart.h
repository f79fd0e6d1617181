// Hero bodies: a body's sprites below a figure folder loaded into a unit set as a class of its
// own, built on the unit class of the body's number, with its boundary-shadow frames and the
// body it is drawn with while dying.
#pragma once

#include <memory>
#include <string_view>

#include "render/terrain/art.h"
#include "render/terrain/boundaryshadow.h"
#include "vfs/source.h"

namespace vellmark::terrain {

// Adds the body to the set's Bodies under folder + "/" + body when it can; a body once stored is
// never loaded again for the set.
void LoadHeroBody(const vfs::EntrySource* src, UnitSet* set, std::string_view folder,
                  std::string_view body);

// The class a hero of that body is drawn with while dying: the folder's "mage_st" body for
// mages, else its "unarmed" body; null when its sprites or base class are missing.
std::shared_ptr<const UnitClass> heroDyingBody(SheetCache& cache, const UnitSet& set,
                                               std::string_view folder, std::string_view body);

}  // namespace vellmark::terrain
