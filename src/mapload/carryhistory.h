// The game-form stat blocks a carried member keeps between missions, brought up to date when
// its worn items, body, skills or regeneration change in town.
#pragma once

#include "errs/errs.h"
#include "mapload/party.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// Replays the change from `before` to the member on its carried history: each worn slot that
// changed (new items first, then emptied slots), and with `body_and_skills` also its body, school
// skills and regeneration. Nothing happens unless `before` carried a history and the member has a
// carry. The history is replaced, never changed in place; a failing display leaves it as it was.
Status updateNativePartyHistory(PartyMember* member, const data::Table* table, bool body_and_skills,
                                const PartyMember& before);

}  // namespace vellmark::mapload
