// Hero bands: how the party's members and the heroes placed on a map are bound to the role
// ordinals of a mission's scripts. The first game binds by the traits of its hero (the role
// band), the second by fixed numeric party identities (the identity band).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/edition.h"
#include "data/npcs.h"
#include "errs/errs.h"
#include "mapload/party.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// Receives a role ordinal and an index: party members first, then the placed heroes.
using BindHero = std::function<void(std::int64_t ordinal, std::int64_t index)>;

struct HeroBandSource {
  void (*bind)(const data::Table* table, const base::Edition& edition,
               std::span<const PartyMember> party, std::span<const data::HeroTraits> placed,
               const BindHero& bind);
  bool (*identities)();
};

extern const HeroBandSource roleBand;
extern const HeroBandSource identityBand;

// The band an edition's HeroBand selects; the role band for any value but 1.
const HeroBandSource& heroBandOf(const base::Edition& edition);
// The table's edition, or the first game's when the table or its edition is absent.
const base::Edition& editionOf(const data::Table* table);
// A copy of the table's edition, or a fresh copy of the first game's.
base::Edition TableEdition(const data::Table* table);

data::HeroTraits heroTraits(const PartyMember& member);

struct HumanRowOf {
  int Row = 0;
  bool Holds = false;
  friend bool operator==(const HumanRowOf&, const HumanRowOf&) = default;
};
// The Humans row of a member whose party identity has a profile row with a server identity.
HumanRowOf identityRow(const data::Table* table, const PartyMember& member);
// The Humans row a member is drawn, saved and seeded from; 0 for none. The hero is the party's
// first starting hero, or an empty member.
int PartyHumanRow(const data::Table* table, const PartyMember& member, const PartyMember& hero);
// How long a member's body takes to die, from the Humans row it is seeded from; 0 without one.
Result<std::int32_t> partyDyingTime(std::int32_t server_type, const data::Table* table,
                                    const PartyMember& member, const PartyMember& hero);
// Binds the party and the placed heroes to role ordinals through the edition's band.
void BindHeroBand(const data::Table* table, std::span<const PartyMember> party,
                  std::span<const data::HeroTraits> placed, const BindHero& bind);

}  // namespace vellmark::mapload
