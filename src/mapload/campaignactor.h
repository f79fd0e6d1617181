// The people the campaign offers to the party (town companions, inn hires, tavern mercenaries,
// mod guests) made into party members from their Humans or Units rows, a person the same way a
// map would place it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mapload/party.h"

namespace vellmark::data {
class Table;
class Collection;
}  // namespace vellmark::data

namespace vellmark::mapload {

// How a request finds its row and what it sets.
struct CampaignActorProfile {
  std::string HumanName;  // a format of two decimals (hire, stage) naming a Humans row
  std::string UnitName;   // the exact name of a Units row
  std::int64_t ServerBase = 0;
  std::int64_t ServerStride = 0;
  std::int64_t StageDivisor = 0;
  std::int64_t StageBias = 0;
  bool Temporary = false;
  bool PlayerCharacter = false;
  bool RowFigure = false;
  bool RowRotation = false;
  bool RowDefinition = false;
  bool UnitPerson = false;
};

struct CampaignActorRequest {
  std::int32_t Identity = 0;  // a companion's party identity; 0 none
  std::int64_t Chapter = 0;
  int Row = 0;            // an explicit Humans row; 0 none
  std::int32_t Face = 0;  // a face for the row's cell 17; 0 or less none
  std::map<int, std::string> Cells;
  CampaignActorProfile Profile;
  std::int64_t Hire = 0;  // an inn hire's number, 1 to 20
  std::int64_t Stage = 0;
  std::uint8_t Mercenary = 0;
  bool Hired = false;
};

// The member the request makes; none when its row cannot be found or read.
std::optional<PartyMember> CampaignActor(const data::Table* table,
                                         std::span<const PartyMember> party,
                                         const CampaignActorRequest& request);
// A person of a Humans row, built as a map placement of its server number would be.
std::optional<PartyMember> characterTemplate(const data::Table* table, std::int32_t identity,
                                             std::int64_t chapter, int row, std::int32_t face,
                                             const std::map<int, std::string>& cells,
                                             std::span<const PartyMember> party, bool named);

// The first row from 1 named exactly `name`; 0 for none.
int campaignNamedRow(const data::Collection* rows, std::string_view name);
// The last named row keyed `key` (a Units row's cell 55, a Humans row's cell 24); 0 for none.
int campaignKeyRow(const data::Collection* rows, std::int64_t key, bool units);

}  // namespace vellmark::mapload
