#include "base/edition.h"

#include <algorithm>
#include <ostream>

#include "gofmt/gofmt.h"

namespace vellmark::base {

namespace {

std::vector<std::string> startupMovies(std::vector<std::string> logos) {
  for (int i = 1; i <= 99; ++i) logos.push_back(gofmt::sprintf("%s/%02d.smk", "intro", i));
  return logos;
}

Edition firstGame() {
  const std::string name(gameid::Name(gameid::GameId::kes1));
  Edition e;
  e.SlotWord = name;
  e.Game = gameid::GameId::kes1;
  e.Campaign = 0;
  e.CampaignEndStage = 0;
  e.Towns = e.Generator = e.Music = e.Screens = name;
  e.CreatureResistanceHeading = true;
  e.FirstData = true;
  e.CastNeedsSight = true;
  e.ArmourCastInPoints = true;
  e.Tips = e.Spells = e.WorldMap = e.Options = name;
  e.CompanionObjectiveMission = 40;
  e.HeroBand = 0;
  e.HeroIdentity = 0;
  e.PartyProfile.TavernTypes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  e.PartyProfile.TavernUnits = {1, 2};
  e.PartyProfile.ComposedNPCs = {21, 22, 23, 24};
  e.TextCodePage = &Edition::FontText;
  e.Cutscenes = {
      {"video4", {"Vorlen/video4.res", "video4", ""}},
      {"video8", {"Vorlen/video8.res", "video8", "video4"}},
  };
  e.StartupCutscenes = startupMovies({"logos/zeth.smk", "logos/orvel.smk", "logos/qy.smk"});
  e.OriginalGenerator = "msvc";
  e.ModFamily = {name};
  return e;
}

Edition secondGame() {
  const std::string name(gameid::Name(gameid::GameId::kes2));
  Edition e;
  e.SlotWord = name;
  e.Game = gameid::GameId::kes2;
  e.SaveTag = gameid::GameId::kes2;
  e.Campaign = 1;
  e.CampaignEndStage = 120;
  e.Towns = e.Generator = e.Music = e.Screens = name;
  e.Tips = e.Spells = e.WorldMap = e.Options = name;
  e.MissionKeys = "pickup-p";
  e.CompanionObjectiveMission = 0;
  e.HeroBand = 1;
  e.HeroIdentity = 21;
  e.PartyProfile.ComposedNPCs = {21, 22, 23, 24};
  // Identity, ServerID, TalkNPC, TalkTopic, FailureReason, Trigger, BankSlot.
  e.PartyProfile.Rows = {
      {21, 0, 0, 0, 2, 0, 0, 0, "", false},       {22, 10220, 22, 30, 3, 3, 0, 0, "", false},
      {23, 10230, 0, 0, 4, 4, 773, 0, "", false}, {22, 0, 22, 40, 0, 5, 0, 0, "", false},
      {22, 0, 22, 62, 0, 5, 0, 0, "", false},     {23, 0, 23, 49, 0, 5, 0, 0, "", false},
  };
  e.TextCodePage = &Edition::WindowsText;
  e.Cutscenes = {
      {"video4", {"video.res", "video", ""}},
      {"video8", {"video.res", "video", ""}},
  };
  e.DefaultCutscenes = "video4";
  e.StartupCutscenes = startupMovies({"logos/publisher.smk", "logos/orvel.smk"});
  e.ModFamily = {name};
  return e;
}

const Edition& record(gameid::GameId g) {
  static const gameid::PerGame<Edition> records = {{firstGame(), secondGame()}};
  return records[g];
}

bool contains(const std::vector<int>& list, std::int64_t v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

const Edition& Game::Edition() const {
  return record(Id());
}

bool Game::Known() const {
  return id.empty() || gameid::Parse(id).has_value();
}

Game Game::Normal() const {
  return id.empty() ? base::Game(gameid::GameId::kes1) : *this;
}

bool Edition::TavernType(int type) const {
  return contains(PartyProfile.TavernTypes, type);
}

bool Edition::TavernUnit(int unit_class) const {
  return contains(PartyProfile.TavernUnits, unit_class);
}

bool Edition::ComposedCompanion(std::int64_t identity) const {
  return contains(PartyProfile.ComposedNPCs, identity);
}

std::int32_t Edition::JoinFailure(std::int64_t identity) const {
  for (const auto& row : PartyProfile.Rows) {
    if (row.Identity == identity) return row.FailureReason;
  }
  return 0;
}

std::optional<base::PartyIdentity> Edition::PartyIdentity(std::int64_t identity) const {
  for (const auto& row : PartyProfile.Rows) {
    if (row.Identity == identity && row.ServerID != 0) return row;
  }
  return std::nullopt;
}

int Edition::FontText(int code_page, int /*windows_code_page*/) {
  return code_page;
}

int Edition::WindowsText(int code_page, int windows_code_page) {
  return windows_code_page != 0 ? windows_code_page : code_page;
}

void PrintTo(const Game& game, std::ostream* os) {
  *os << gofmt::quote(game.id);
}

bool SameGame(const Game& a, const Game& b) {
  return a.Normal() == b.Normal();
}

std::array<std::string, 2> SlotWords() {
  return {record(gameid::GameId::kes1).SlotWord, record(gameid::GameId::kes2).SlotWord};
}

std::string ModFamilyOf(const Game& game) {
  const auto& family = game.Edition().ModFamily;
  return family.empty() ? std::string() : family.front();
}

}  // namespace vellmark::base
