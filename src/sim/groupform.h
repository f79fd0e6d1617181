// The game-form group table in the world's byte form: the group-table footer and the footer of
// its player registry and group containers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/groups.h"

namespace vellmark::sim {

// Whether the form carries the world's table: the profile keeps constructed tables, or the table
// is no longer the one the map would construct.
bool savedGroupsTravel(const World& w);

// The payload of the group-table footer; empty when the table does not travel.
Bytes savedGroupsPayload(const World& w);
struct SplitGroups {
  ByteSpan rest;
  std::optional<SavedGroupState> table;
};
// Takes the group-table footer off the end of the form.
Result<SplitGroups> splitSavedGroups(ByteSpan form);

struct SavedGroupContainer {
  std::uint32_t GroupID = 0;
  std::uint32_t PlayerID = 0;
};
// A group and the player whose formation it follows (0: none).
struct SavedGroupOwner {
  std::uint32_t GroupID = 0;
  std::uint32_t PlayerID = 0;
};
struct SavedGroupPlayerSection {
  bool present = false;
  std::uint32_t highWater = 0;
  std::vector<SavedGroupPlayer> players;
  std::vector<SavedGroupContainer> containers;
};
// The payload of the group-player footer; empty when nothing needs carrying.
Bytes savedGroupPlayerPayload(const World& w);
struct SplitGroupPlayers {
  ByteSpan rest;
  std::optional<SavedGroupPlayerSection> section;
};
Result<SplitGroupPlayers> splitSavedGroupPlayerSection(ByteSpan form);
// The payload of the formation footer; empty unless the table travels with formations.
Bytes savedFormationsPayload(const World& w);
struct SavedFormationSection {
  std::vector<SavedPlayerFormation> formations;
  std::vector<SavedGroupOwner> owners;
};
struct SplitFormations {
  ByteSpan rest;
  std::optional<SavedFormationSection> section;
};
Result<SplitFormations> splitSavedFormations(ByteSpan form);
// Binds a decoded group-player footer into the decoded table.
Status applySavedGroupPlayerSection(std::optional<SavedGroupState>& table,
                                    const std::optional<SavedGroupPlayerSection>& section);

}  // namespace vellmark::sim
