#include "game/gamefiles.h"

#include "gameid/gameid.h"
#include "secondshop/tablesof.h"
#include "unitext/unitext.h"

namespace vellmark::game {

namespace {

std::optional<vfs::Bytes> firstEventText(const vfs::EntrySource* src, const base::Edition&,
                                         std::int64_t mission, std::int64_t event) {
  installtext::LineText t = installtext::installText(
      src, installtext::textrows::event.at({mission, event}), installtext::TextCode{});
  if (!t.ok) return std::nullopt;
  return std::move(t.bytes);
}

Result<std::string> firstBriefing(const vfs::EntrySource* src, const base::Edition&,
                                  std::int64_t mission) {
  return MissionObjectives(src, mission);
}

std::optional<vfs::Bytes> secondEventText(const vfs::EntrySource* src, const base::Edition& edition,
                                          std::int64_t mission, std::int64_t event) {
  const installtext::TextCode code = installtext::InstallTextCode(src, edition);
  const installtext::LineText t =
      installtext::installText(src, installtext::textrows::missionText.at({mission}), code);
  std::string body = t.numberedSection("event", event);
  if (body.empty()) return std::nullopt;
  return vfs::Bytes(body.begin(), body.end());
}

Result<std::string> secondGameBriefing(const vfs::EntrySource*, const base::Edition&,
                                       std::int64_t) {
  return errs::fail(Error(ErrSecondBriefingNotBuilt));
}

GameFiles firstGame() {
  GameFiles f;
  f.game = gameid::GameId::kes1;
  f.table.ArmorRaw = 10;
  f.scriptDialect = 0;
  f.itemNamer = 1;
  f.briefing = &firstBriefing;
  f.eventText = &firstEventText;
  f.itemNameKeys = "main/text/itemname.bin";
  f.terrainCosts = "world/data/map.reg";
  f.planeCosts = "world/data/map.reg";
  f.boundedSaveView = true;
  f.characterDelete = true;
  f.multiplayerMaps = {2, false};
  f.characters = {std::string(gameid::Name(gameid::GameId::kes1)), ".chr", "characters.new", true};
  f.orderThresholds = true;
  f.heroSavedType = true;
  f.missionBookClosed = true;
  f.missionPackClosed = true;
  f.purseMoneyWord = true;
  f.missionScreen = {160, true, false, std::nullopt, false};
  f.dialogueDefault = "Nothing to say";
  f.portraitWindows.fallback = kAuthoredFaceWindow;
  f.bookSpellcaster = true;
  f.fogStampOnMove = true;
  f.flight = {0, false, false, true, false};
  f.targetMarkOnRelease = true;
  f.teleportCast = {true, true, false};
  f.commonBurstSound = true;
  f.projectileCounter = true;
  f.mageCardWeaponSpell = true;
  f.loadedTavernStock = true;
  f.unitVoices.heroArm = true;
  f.unitVoices.selection = {"select1", "select2"};
  f.generator = {false, false, false, true, false, 0};
  return f;
}

GameFiles secondGame() {
  GameFiles f;
  f.game = gameid::GameId::kes2;
  f.dollSounds = {"put_on.wav", "put_off.wav"};
  f.table.ArmorRaw = 14;
  f.newMapNote = "editor.new.second";
  f.catalogPalettes = true;
  f.scriptDialect = 1;
  f.briefing = &secondGameBriefing;
  f.eventText = &secondEventText;
  f.carryStockOnly = true;
  f.storedFormMerge = true;
  f.storedOwnWeight = true;
  f.storedWeaponSpell = true;
  f.spellArms = true;
  f.deathItems = &secondshop::secondDeathItems;
  f.releasedSpellReadout = true;
  f.shippedPlayerColours = true;
  f.itemNameKeys = "world/data/itemname.bin";
  f.itemPacket = "world/data/itemname.pkt";
  f.planeCosts = "world/data/map.reg";
  f.autoCastCaptions = {170, 171, 172, 173};
  f.ownSaves = true;
  f.multiplayerMaps = {0, true};
  f.characters = {std::string(gameid::Name(gameid::GameId::kes2)), ".zch", "characters.new", true};
  f.orderThresholds = true;
  f.missionBookClosed = true;
  f.missionPackClosed = true;
  f.missionHeroSelected = true;
  f.purseMoneyWord = true;
  f.missionScreen = {160, true, true, std::array<std::uint8_t, 4>{82, 121, 231, 255}, true};
  f.dialogueDefault = "Nothing to say";
  f.humanSpeakers = true;
  f.heroSpeaker = 21;
  f.schoolPoolExperience = true;
  f.classStatCaps = true;
  f.actorKindWords = true;
  f.unitKeys = 1;
  f.freshPlayers = 1;
  f.creatureDifficulty = data::CreatureDifficulty{.EasyHealthNum = 1,
                                                  .EasyHealthDen = 2,
                                                  .EasyHalvesWimpy = true,
                                                  .MapKeepsRows = true,
                                                  .ByteDamage = true};
  f.fallbackSpeakers = true;
  f.unitSpeakers = true;
  f.creatureRowPictures = true;
  f.creaturePortraits = true;
  // The second game cuts the faces of 39 creature types at points of their own, which are not
  // known yet: until they are, every creature speaks through the fallback window.
  f.portraitWindows.fallback = kAuthoredFaceWindow;
  f.manaSpellcaster = true;
  f.flight = {1, true, true, false, true};
  f.targetMarkOnRelease = true;
  f.teleportCast = {true, false, true};
  f.unitVoices.dir = "characters/";
  f.unitVoices.voices = {
      {{"m_mage", "", "m_fighter", "m_peasant"}, {"f_mage", "", "f_fighter", "f_peasant"}}};
  f.unitVoices.hires = {1, 20};
  f.unitVoices.woundWords = {0, 23};
  f.objectives = {true, true, true};
  f.generator = {true, true, true, false, true, 1};
  return f;
}

}  // namespace

const GameFiles& filesOf(const base::Game& game) {
  static const gameid::PerGame<GameFiles> files = {{firstGame(), secondGame()}};
  return files[game.Id()];
}

Result<std::string> MissionObjectives(const vfs::EntrySource* src, std::int64_t mission) {
  const installtext::LineText t = installtext::installText(
      src, installtext::textrows::briefing.at({mission}), installtext::TextCode{});
  if (!t.ok) return std::string();
  std::string text = t.text();
  if (installtext::textrows::briefing.edge == installtext::TextEdge::Trim)
    text = std::string(unitext::trimSpace(text));
  return text;
}

Result<bool> GameFiles::spellTakesBody(std::int64_t spell) const {
  if (spell > 65535) return false;
  return errs::fail(Error(ErrSpellArmsNotBuilt));
}

}  // namespace vellmark::game
