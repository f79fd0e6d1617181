#include "mapload/herobands.h"

#include <vector>

#include "data/defsearch.h"
#include "data/herobase.h"
#include "data/table.h"
#include "gameid/gameid.h"
#include "mapload/placed.h"
#include "mapload/sourceactors.h"

namespace vellmark::mapload {

namespace {

constexpr std::int64_t kRoleOrdinals = 235;
constexpr std::int64_t kIdentityOrdinalSpan = 999;

constexpr int kLastHumanRow = 65535;

bool usableRow(int row) {
  return row >= 1 && row <= kLastHumanRow;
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
  return {.Female = !hired && femaleFolder(member.FigureDir),
          .Mage = member.Mage,
          .Face = static_cast<std::uint8_t>(member.FigureFace & 0x3F)};
}

HumanRowOf identityRow(const data::Table* table, const PartyMember& member) {
  if (table == nullptr || member.StartingHero) return {};
  const PartyID id = PartyIdentity(table, member);
  if (!id.Holds) return {};
  const auto profile = editionOf(table).PartyIdentity(id.Identity);
  if (!profile) return {};
  const int row = data::FindHumanByServerID(table->Humans, profile->ServerID);
  return {row, usableRow(row)};
}

int PartyHumanRow(const data::Table* table, const PartyMember& member, const PartyMember& hero) {
  if (table == nullptr || table->Humans == nullptr) return 0;
  const data::Collection* humans = table->Humans;
  const bool known_row = member.DefinitionRow != 0 && member.DefinitionRow < humans->Len();
  if (member.StartingHero) {
    const auto base =
        data::ChargenBase(humans, mageFolder(member.FigureDir), femaleFolder(member.FigureDir));
    if (base && usableRow(base->Row)) return base->Row;
    return PartyIdentity(table, member).Holds && known_row ? member.DefinitionRow : 0;
  }
  const Membership tie = member.Membership();
  if (tie.Is(MembershipHire)) return member.DefinitionRow;
  if (const HumanRowOf by_identity = identityRow(table, member); by_identity.Holds) {
    return by_identity.Row;
  }
  if (tie.Is(MembershipCompanion)) {
    const auto server = table->NPC->CampaignServerID(static_cast<std::int32_t>(tie.Identity), 0,
                                                     hero.Mage, femaleFolder(hero.FigureDir));
    if (server) {
      if (const int row = data::FindHumanByServerID(humans, *server); usableRow(row)) return row;
    }
  }
  if (tie.Is(MembershipMercenary) && !tie.Units) {
    if (known_row) return member.DefinitionRow;
    if (const int row = data::FindHumanByName(humans, member.Name); usableRow(row)) return row;
  }
  const int row = data::FindHumanByType(humans, member.Class);
  return usableRow(row) ? row : 0;
}

Result<std::int32_t> partyDyingTime(std::int32_t server_type, const data::Table* table,
                                    const PartyMember& member, const PartyMember& hero) {
  const int row = PartyHumanRow(table, member, hero);
  sim::SourceBinding binding;
  binding.Class = 5;  // a generated human record
  binding.TokenRow = static_cast<std::uint16_t>(row);
  binding.TypeID = static_cast<std::uint16_t>(server_type);
  const std::uint16_t effective = binding.DefinitionRow();
  if (row <= 0 && effective == 0) return 0;
  if (table == nullptr || table->Humans == nullptr || effective >= table->Humans->Len()) return 0;
  SeededActor seeded = SourceActorSeed(table, binding);
  if (seeded.Fault) return std::unexpected(std::move(*seeded.Fault));
  return seeded.Actor.DyingTime;
}

void BindHeroBand(const data::Table* table, std::span<const PartyMember> party,
                  std::span<const data::HeroTraits> placed, const BindHero& bind) {
  const base::Edition& edition = editionOf(table);
  heroBandOf(edition).bind(table, edition, party, placed, bind);
}

}  // namespace vellmark::mapload
