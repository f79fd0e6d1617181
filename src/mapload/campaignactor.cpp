#include "mapload/campaignactor.h"

#include <memory>

#include "data/defsearch.h"
#include "data/humans.h"
#include "data/npcs.h"
#include "data/overlays.h"
#include "data/table.h"
#include "data/units.h"
#include "gofmt/gofmt.h"
#include "mapload/identity.h"
#include "mapload/placed.h"
#include "mapload/rostertemplate.h"
#include "mapload/unitrows.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kHumanKeyParam = 24, kUnitKeyParam = 55;
constexpr int kFaceParam = 17;
constexpr int kLastSmallRow = 255;
constexpr std::int64_t kFirstHire = 1, kLastHire = 20;

bool inRows(const data::Collection* rows, int row) {
  return rows != nullptr && row >= 1 && row < rows->Len();
}

// The row the request names before the stage moves it, and whether it is a Units row.
struct Found {
  int Row = 0;
  bool Units = false;
};

std::optional<Found> findRow(const data::Table& t, const CampaignActorRequest& r) {
  const CampaignActorProfile& p = r.Profile;
  Found f{.Row = r.Row};
  if (r.Identity != 0 && r.Row == 0 && t.Edition) {
    f.Row = 0;
    for (const base::PartyIdentity& id : t.Edition->PartyProfile.Rows) {
      if (id.Identity != r.Identity || id.ServerID == 0) continue;
      f.Row = data::FindHumanByServerID(t.Humans, id.ServerID);
      if (f.Row == 0) return std::nullopt;
      break;
    }
  }
  if (!p.HumanName.empty()) {
    f.Row = data::FindHumanByName(t.Humans, gofmt::sprintf(p.HumanName, r.Hire, r.Stage));
    if (f.Row == 0) return std::nullopt;
  }
  if (!p.UnitName.empty()) {
    f.Row = campaignNamedRow(t.Units, p.UnitName);
    if (f.Row == 0) return std::nullopt;
    f.Units = true;
  }
  if (p.ServerBase != 0) {
    const std::int64_t key = p.ServerBase + p.ServerStride * r.Hire;
    const int human = campaignKeyRow(t.Humans, key, false);
    f.Units = f.Units || human == 0;
    f.Row = human != 0 ? human : campaignKeyRow(t.Units, key, true);
    const data::Collection* rows = f.Units ? t.Units : t.Humans;
    if (p.StageDivisor != 0) {
      for (std::int64_t offset = 1; offset <= 9; ++offset) {
        if (campaignKeyRow(rows, key + offset, f.Units) == 0) continue;
        const int staged =
            campaignKeyRow(rows, key + p.StageBias + r.Stage / p.StageDivisor, f.Units);
        if (staged != 0) f.Row = staged;
        break;
      }
    }
  }
  return f;
}

std::optional<PartyMember> unitMember(const data::Table& t, int row) {
  if (!inRows(t.Units, row)) return std::nullopt;
  auto def = data::NewUnitDef(t.Units->EntryName(row), t.Units->EntryParams(row));
  if (!def) return std::nullopt;
  PartyMember m;
  m.Profile.HealthColumn = true;
  m.Name = t.Units->EntryName(row);
  m.Class = def->TypeID;
  m.FigureFace = def->Face;
  m.Hero.Stats = def->Stats;
  m.Profile.ManaColumn = def->ManaMax > 0;
  m.HiredRotationSpeed = def->RotationSpeed;
  return m;
}

// The figure, face and turning speed the Humans row gives a person.
bool takeRowLooks(PartyMember& m, const data::Table& t, int row, const CampaignActorProfile& p) {
  if (!p.RowFigure && !p.RowRotation) return true;
  if (!inRows(t.Humans, row)) return false;
  auto def = data::NewHumanDef(t.Humans->EntryName(row), t.Humans->EntryParams(row));
  if (!def) return false;
  if (p.RowFigure) {
    const bool mage = def->TypeID == 23 || def->TypeID == 24;
    const bool female = def->Sex == 1;
    m.FigureDir = mage ? (female ? "fmage" : "mmage") : (female ? "ffighter" : "mfighter");
    m.FigureFace = def->Face;
    m.Mage = mage;
  }
  if (p.RowRotation) m.HiredRotationSpeed = def->RotationSpeed;
  return true;
}

}  // namespace

int campaignNamedRow(const data::Collection* rows, std::string_view name) {
  return findUnitByName(rows, name);
}

int campaignKeyRow(const data::Collection* rows, std::int64_t key, bool units) {
  const std::size_t index = units ? kUnitKeyParam : kHumanKeyParam;
  return data::descending(
      rows, [&](std::span<const std::int32_t> p) { return p.size() > index && p[index] == key; });
}

std::optional<PartyMember> CampaignActor(const data::Table* table,
                                         std::span<const PartyMember> party,
                                         const CampaignActorRequest& request) {
  if (table == nullptr) return std::nullopt;
  const data::Table& t = *table;
  const CampaignActorProfile& p = request.Profile;
  const std::optional<Found> found = findRow(t, request);
  if (!found) return std::nullopt;
  const int row = found->Row;

  std::optional<PartyMember> made;
  if (found->Units) {
    made = unitMember(t, row);
  } else {
    made = characterTemplate(table, request.Identity, request.Chapter, row, request.Face,
                             request.Cells, party, !p.HumanName.empty());
    if (made && !takeRowLooks(*made, t, row, p)) made.reset();
  }
  if (!made) return std::nullopt;
  PartyMember& m = *made;
  m.Temporary = p.Temporary;
  m.PlayerCharacter = p.PlayerCharacter;
  m.MercenaryType = request.Mercenary;
  if (p.RowDefinition) {
    m.DefinitionRow = static_cast<std::uint16_t>(row);
    if (request.Hired && !found->Units && row > kLastSmallRow) {
      const int by_class = data::FindHumanByType(t.Humans, m.Class);
      if (by_class == 0 || by_class > kLastSmallRow) return std::nullopt;
      m.DefinitionRow = static_cast<std::uint16_t>(by_class);
    }
  }
  if (p.UnitPerson && found->Units) {
    m.Temporary = true;
    m.CampaignUnit = true;
    m.DefinitionRow = static_cast<std::uint16_t>(row);
  }
  if (m.Membership().Is(MembershipMercenary)) m.ID.clear();
  if (request.Hired) {
    if (request.Hire < kFirstHire || request.Hire > kLastHire) return std::nullopt;
    m.ID = Membership{.Kind = MembershipHire, .Identity = request.Hire}.ID(0);
    m.CampaignHire = static_cast<std::uint8_t>(request.Hire);
    m.CampaignUnit = found->Units;
  }
  return made;
}

std::optional<PartyMember> characterTemplate(const data::Table* table, std::int32_t identity,
                                             std::int64_t chapter, int row, std::int32_t face,
                                             const std::map<int, std::string>& cells,
                                             std::span<const PartyMember> party, bool named) {
  if (table == nullptr || table->Humans == nullptr) return std::nullopt;
  const data::Table& t = *table;
  std::int32_t server = 0;
  if (row != 0 || identity == 0) {
    if (!inRows(t.Humans, row)) return std::nullopt;
    const std::vector<std::int32_t> p = t.Humans->EntryParams(row);
    const bool keyed = p.size() > kHumanKeyParam;
    if (keyed) server = p[kHumanKeyParam];
    if (!named && (!keyed || data::FindHumanByServerID(t.Humans, server) != row)) {
      return std::nullopt;
    }
  } else {
    if (t.NPC->Len() == 0 || party.empty()) return std::nullopt;
    const herokind::Kind hero = StartingHeroKind(party, std::nullopt, {});
    const auto id = t.NPC->CampaignServerID(identity, chapter, hero.Mage(), hero.Female());
    if (!id) return std::nullopt;
    server = *id;
    row = data::FindHumanByServerID(t.Humans, server);
    if (row == 0) return std::nullopt;
  }

  std::shared_ptr<const data::Table> edited;
  if (face > 0 || !cells.empty()) {
    data::RowEdit edit{.Cells = cells};
    if (face > 0) edit.Params[kFaceParam] = face;
    auto copy = std::make_shared<data::Table>(t);
    copy->setHumans(
        std::make_shared<data::EditedRows>(data::NewEditedRows(t.Humans, {{row, edit}})));
    edited = std::move(copy);
  }
  const data::Table* use = edited ? edited.get() : table;
  const zmp::Unit unit = KeysOf(use).humanPlacement(static_cast<std::uint32_t>(server));
  std::optional<PartyMember> m =
      rosterTemplate(use, 0, named ? std::optional<int>(row) : std::nullopt, unit);
  if (!m) return std::nullopt;
  if (identity != 0) {
    m->ID = Membership{.Kind = MembershipCompanion, .Identity = identity}.ID(0);
    m->CompanionNPC = identity;
  }
  m->PlayerCharacter = true;
  return m;
}

}  // namespace vellmark::mapload
