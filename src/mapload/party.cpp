#include "mapload/party.h"

#include <set>

#include "data/defsearch.h"
#include "data/table.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"
#include "mapload/herobands.h"
#include "unitext/unitext.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kMaxCampaignHire = 20;
// The Humans types that ride.
constexpr std::int32_t kMountedClasses[] = {19, 21};

bool campaignHireIdentity(std::uint8_t hire) {
  return hire >= 1 && hire <= kMaxCampaignHire;
}

}  // namespace

std::optional<KeptActor> Clone(const KeptActor* kept) {
  if (kept == nullptr) return std::nullopt;
  return *kept;
}

std::string Membership::ID(std::int64_t place) const {
  switch (Kind) {
    case MembershipMercenary:
      return gofmt::sprintf("mercenary:%d:%d", Identity, place + 1);
    case MembershipHire:
      return gofmt::sprintf("hire:%d", Identity);
    case MembershipCompanion:
      return gofmt::sprintf("npc:%d", Identity);
    default:
      return "";
  }
}

Membership PartyMember::Membership() const {
  // The first game's tavern unit types serve both games.
  static const base::Edition& first = base::Game(gameid::GameId::kes1).Edition();
  if (MercenaryType != 0) {
    return {MembershipMercenary, MercenaryType, first.TavernUnit(MercenaryType), Temporary};
  }
  if (Temporary && campaignHireIdentity(CampaignHire)) {
    return {MembershipHire, CampaignHire, CampaignUnit, Temporary};
  }
  if (Temporary && CampaignHire == 0 && CampaignUnit && DefinitionRow != 0) {
    return {MembershipHire, 0, true, Temporary};
  }
  if (CompanionNPC != 0) return {MembershipCompanion, CompanionNPC, false, Temporary};
  return {MembershipNone, 0, false, Temporary};
}

std::uint8_t PartyMember::TavernType() const {
  const mapload::Membership m = Membership();
  return m.Is(MembershipMercenary) ? static_cast<std::uint8_t>(m.Identity) : 0;
}

std::int64_t PartyMember::CampaignHireID() const {
  const mapload::Membership m = Membership();
  return m.Is(MembershipHire) ? m.Identity : 0;
}

std::int64_t PartyMember::CompanionID() const {
  const mapload::Membership m = Membership();
  return m.Is(MembershipCompanion) ? m.Identity : 0;
}

bool PartyMember::ValidMembership() const {
  if (CampaignHire > kMaxCampaignHire) return false;
  if (CampaignHire == 0) return !CampaignUnit;
  return Temporary && MercenaryType == 0 && !PlayerCharacter;
}

std::int32_t PartyMember::ServerTypeID() const {
  if (Hired()) return Class;
  const bool female = FigureDir == "ffighter" || FigureDir == "fmage";
  return 33 + (female ? 1 : 0) + (Mage ? 2 : 0);
}

CompanionRow CompanionIdentity(std::int64_t identity, const data::Table* table) {
  const base::Edition& edition = editionOf(table);
  CompanionRow out;
  bool found = false;
  for (const base::PartyIdentity& row : edition.JoinRows()) {
    if (row.Identity == identity && row.ServerID != 0) {
      out.Row = row;
      found = true;
      break;
    }
  }
  out.Counts = heroBandOf(edition).identities() && found && identity != edition.HeroIdentity;
  return out;
}

PartyID PartyIdentity(const data::Table* table, const PartyMember& member) {
  const base::Edition& edition = editionOf(table);
  if (!heroBandOf(edition).identities()) return {};
  if (member.StartingHero) return {edition.HeroIdentity, true};
  const Membership tie = member.Membership();
  if (tie.Is(MembershipHire)) return {tie.Identity, true};
  if (tie.Is(MembershipCompanion) && CompanionIdentity(tie.Identity, table).Counts) {
    return {tie.Identity, true};
  }
  return {};
}

PartyID DecodePartyIdentity(std::uint32_t display_word, std::uint16_t definition_row, bool hero,
                            bool human, const data::Table* table) {
  if (hero || !human || table == nullptr || table->Humans == nullptr) return {};
  const std::int64_t candidate = display_word & 0xFFFF;
  const CompanionRow companion = CompanionIdentity(candidate, table);
  if (!companion.Counts) return {};
  if (data::FindHumanByServerID(table->Humans, companion.Row.ServerID) != definition_row) return {};
  return {candidate, true};
}

PartyMember clonePartyMember(const PartyMember& member) {
  // Members hold their records by value, so a copy owns everything it refers to.
  return member;
}

Party CloneParty(std::span<const PartyMember> party) {
  Party out;
  out.reserve(party.size());
  for (const PartyMember& m : party) out.push_back(clonePartyMember(m));
  return out;
}

std::string stablePartyName(std::string_view name) {
  const std::u32string text = unitext::runes(unitext::lower(unitext::trimSpace(name)));
  std::string out;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += '-';
    out += word;
    word.clear();
  };
  for (const char32_t r : text) {
    if (unitext::isSpace(r)) {
      flush();
    } else {
      unitext::appendRune(word, r);
    }
  }
  flush();
  return out.empty() ? "unnamed" : out;
}

std::string inferredPartyID(std::int64_t place, const PartyMember& member) {
  if (member.StartingHero) return "hero";
  const Membership tie = member.Membership();
  if (tie.Is(MembershipMercenary) || tie.Is(MembershipCompanion)) return tie.ID(place);
  if (member.PlayerCharacter && !member.Name.empty()) {
    return "player:" + stablePartyName(member.Name);
  }
  return gofmt::sprintf("temporary:%d", place + 1);
}

void NameParty(Party& party) {
  std::set<std::string> given;
  for (std::size_t i = 0; i < party.size(); ++i) {
    PartyMember& m = party[i];
    const std::string base = m.ID.empty() ? inferredPartyID(static_cast<std::int64_t>(i), m) : m.ID;
    std::string chosen = base;
    for (std::int64_t n = 2; given.contains(chosen); ++n) {
      chosen = gofmt::sprintf("%s:%d", base, n);
    }
    m.ID = chosen;
    given.insert(std::move(chosen));
  }
}

Party OwnParty(std::span<const PartyMember> party) {
  Party out = CloneParty(party);
  NameParty(out);
  for (PartyMember& m : out) {
    for (const std::int32_t mounted : kMountedClasses) {
      if (m.Class == mounted) m.Profile.Rider = true;
    }
  }
  return out;
}

Party DropHired(std::span<const PartyMember> party) {
  Party out;
  for (const PartyMember& m : party) {
    if (!m.Hired()) out.push_back(m);
  }
  return out;
}

}  // namespace vellmark::mapload
