// The per-game record: where the two games differ in anything but the simulation's rules,
// the difference is written down once here, one record per game.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameid/gameid.h"

namespace vellmark::base {

struct Edition;

// A game identifier as the install, saves and mods write it: one of the two games', or "" for
// the first game. Anything but the second game's identifier is played by the first game's
// records.
struct Game {
  std::string id;

  Game() = default;
  Game(gameid::GameId g) : id(gameid::Name(g)) {}  // NOLINT(google-explicit-constructor)
  Game(std::string s) : id(std::move(s)) {}        // NOLINT(google-explicit-constructor)
  Game(std::string_view s) : id(s) {}              // NOLINT(google-explicit-constructor)
  Game(const char* s) : id(s) {}                   // NOLINT(google-explicit-constructor)

  // The game the identifier is played as.
  gameid::GameId Id() const { return gameid::PlayedAs(id); }
  // The record of the game the identifier is played as.
  const base::Edition& Edition() const;
  // True for "" and the two games' identifiers.
  bool Known() const;
  // The first game's identifier for "", else the identifier unchanged.
  Game Normal() const;

  bool operator==(const Game&) const = default;
  friend bool operator==(const Game& g, std::string_view s) { return g.id == s; }
  friend bool operator==(const Game& g, const std::string& s) { return g.id == s; }
  friend bool operator==(const Game& g, const char* s) { return g.id == s; }
};

// The identifier in quotes, for test failure messages.
void PrintTo(const Game& game, std::ostream* os);

// 0: the campaign of the install's campaign registry under the first game's rules;
// 1: the second game's campaign under its own rules.
using Campaign = int;
// The row of the mission start's hero band table: 0 first game, 1 second game.
using HeroBand = int;
// How a party identity's joining is triggered (0, 3, 4, 5).
using JoinTrigger = std::uint8_t;

struct PartyIdentity {
  std::int64_t Identity = 0;
  std::int32_t ServerID = 0;  // 0 when the row gives none
  std::int64_t TalkNPC = 0;   // 0 for none
  std::int64_t TalkTopic = 0;
  std::int32_t FailureReason = 0;
  base::JoinTrigger Trigger = 0;
  std::int64_t BankSlot = 0;  // 0 for none
  std::int64_t Chapter = 0;
  std::string Building;
  bool TownGrant = false;

  bool operator==(const PartyIdentity&) const = default;
};

struct PartyProfile {
  std::vector<PartyIdentity> Rows;
  std::vector<int> TavernTypes;
  std::vector<int> TavernUnits;
  std::vector<int> ComposedNPCs;
};

struct CutsceneArchive {
  std::string Path;   // install-relative name of the archive
  std::string Name;   // its identity in the game file system
  std::string Logos;  // key of the cutscene archive holding its logos; "" for none

  bool operator==(const CutsceneArchive&) const = default;
};

struct Edition {
  std::string SlotWord;  // the game's word on the save store's own slots
  base::Game Game;
  base::Game SaveTag;  // the game as saves name it; "" reads as the first game
  base::Campaign Campaign = 0;
  std::int32_t CampaignEndStage = 0;  // 0: no such stage
  std::string Towns;
  std::string Generator;
  std::string Music;
  std::string Screens;
  bool CreatureResistanceHeading = false;
  bool FirstData = false;
  bool CastNeedsSight = false;
  bool ArmourCastInPoints = false;
  std::string Tips;
  std::string Spells;
  std::string WorldMap;
  std::string Options;
  std::string MissionKeys;  // extra mission key set of the interface; "" for none
  std::int64_t CompanionObjectiveMission = 0;
  base::HeroBand HeroBand = 0;
  std::int64_t HeroIdentity = 0;  // 0 for none
  base::PartyProfile PartyProfile;
  // Picks the code page of the install's texts from the language's code page and Windows code
  // page. Null means the code page is used as it is.
  int (*TextCodePage)(int code_page, int windows_code_page) = nullptr;
  // Ordered so that nothing depends on hash order.
  std::map<std::string, CutsceneArchive> Cutscenes;
  std::string DefaultCutscenes;  // key in Cutscenes; "" for none
  std::vector<std::string> StartupCutscenes;
  std::string OriginalGenerator;  // the installed game's random generator; "" for none
  std::vector<std::string> ModFamily;

  const std::vector<base::PartyIdentity>& JoinRows() const { return PartyProfile.Rows; }
  const std::vector<int>& TavernTypes() const { return PartyProfile.TavernTypes; }
  bool TavernType(int type) const;
  bool TavernUnit(int unit_class) const;
  bool ComposedCompanion(std::int64_t identity) const;
  bool ArmourCastPoints() const { return ArmourCastInPoints; }
  // The FailureReason of the first row with the identity, or 0.
  std::int32_t JoinFailure(std::int64_t identity) const;
  // The first row with the identity and a server identity.
  std::optional<base::PartyIdentity> PartyIdentity(std::int64_t identity) const;
  // The campaign comes from the install's campaign registry.
  bool HasRegistry() const { return Campaign != 1; }

  static int FontText(int code_page, int windows_code_page);
  static int WindowsText(int code_page, int windows_code_page);
};

// Equal after Normal: "" and the first game's identifier are the same game.
bool SameGame(const Game& a, const Game& b);
// The SlotWords of the two records, first game first.
std::array<std::string, 2> SlotWords();
// The first entry of the game's ModFamily: the word a mod names the game by.
std::string ModFamilyOf(const Game& game);

}  // namespace vellmark::base
