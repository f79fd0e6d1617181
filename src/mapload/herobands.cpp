#include "mapload/herobands.h"

#include <vector>

#include "data/table.h"
#include "gameid/gameid.h"

namespace vellmark::mapload {

namespace {

constexpr std::int64_t kRoleOrdinals = 235;
constexpr std::int64_t kIdentityOrdinalSpan = 999;

bool femaleFigure(const std::string& dir) {
  return dir == "ffighter" || dir == "fmage";
}

void bindByRole(const data::Table* table, const base::Edition&, std::span<const PartyMember> party,
                std::span<const data::HeroTraits> placed, const BindHero& bind) {
  if (party.empty()) return;
  std::size_t reference = 0;
  for (std::size_t i = 0; i < party.size(); ++i) {
    if (party[i].StartingHero) {
      reference = i;
      break;
    }
  }
  std::vector<data::HeroTraits> candidates;
  candidates.reserve(party.size() + placed.size());
  for (const PartyMember& m : party) candidates.push_back(heroTraits(m));
  candidates.insert(candidates.end(), placed.begin(), placed.end());
  const data::HeroTraits me = candidates[reference];
  const data::NPCDefs none;
  const data::NPCDefs& npcs = table != nullptr ? *table->NPC : none;
  for (std::int64_t j = 0; j < kRoleOrdinals; ++j) {
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      if (npcs.HeroOrdinalMatches(j, me, candidates[k])) {
        bind(j, static_cast<std::int64_t>(k));
        break;
      }
    }
  }
}

void bindByIdentity(const data::Table* table, const base::Edition& edition,
                    std::span<const PartyMember> party, std::span<const data::HeroTraits>,
                    const BindHero& bind) {
  for (std::size_t i = 0; i < party.size(); ++i) {
    const PartyID id = PartyIdentity(table, party[i]);
    if (!id.Holds || id.Identity < edition.HeroIdentity) continue;
    const std::int64_t ordinal = id.Identity - edition.HeroIdentity;
    if (ordinal <= kIdentityOrdinalSpan) bind(ordinal, static_cast<std::int64_t>(i));
  }
}

}  // namespace

const HeroBandSource roleBand{bindByRole, [] { return false; }};
const HeroBandSource identityBand{bindByIdentity, [] { return true; }};

const HeroBandSource& heroBandOf(const base::Edition& edition) {
  return edition.HeroBand == 1 ? identityBand : roleBand;
}

const base::Edition& editionOf(const data::Table* table) {
  if (table != nullptr && table->Edition != nullptr) return *table->Edition;
  return base::Game(gameid::GameId::kes1).Edition();
}

base::Edition TableEdition(const data::Table* table) {
  return editionOf(table);
}

data::HeroTraits heroTraits(const PartyMember& member) {
  const Membership tie = member.Membership();
  const bool hired = tie.Is(MembershipMercenary) || tie.Is(MembershipHire);
  return {.Female = !hired && femaleFigure(member.FigureDir),
          .Mage = member.Mage,
          .Face = static_cast<std::uint8_t>(member.FigureFace & 0x3F)};
}

void BindHeroBand(const data::Table* table, std::span<const PartyMember> party,
                  std::span<const data::HeroTraits> placed, const BindHero& bind) {
  const base::Edition& edition = editionOf(table);
  heroBandOf(edition).bind(table, edition, party, placed, bind);
}

}  // namespace vellmark::mapload
