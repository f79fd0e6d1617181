// The game-form group table as saves see it: what a loaded save cannot continue, the table a save
// asks of a world without one, and the archive indices of a constructed table's members.
#pragma once

#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// The worded issues of the world's table, each text once in the order found; none without a
// table.
std::vector<std::string> SavedGroupIssues(const World& w);
// Marks the world's table as constructed here, native as given; false without a table.
bool AdoptConstructedGroups(World& w, bool native);
// The world when it has a table; otherwise `scratch`, made a copy of it with a table constructed
// in the native form. The world itself is never changed.
Result<const World*> WithGroupRegistry(const World& w, World& scratch);
// In a constructed table, every bound member of a unit present takes the unit's archive index.
void syncConstructedMemberArchives(World& w);

}  // namespace vellmark::sim
