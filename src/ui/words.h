// The word table of the game's own interface: every fixed word the front end and the mission
// view draw, filled from the installed game's texts over these authored defaults.
//
// Only the record and its defaults are here so far; the save dialog's words are not. The
// defaults read the English message book: a program calling AuthoredWords links vm_words.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "words/words.h"

namespace vellmark::ui {

struct Words {
  std::array<std::string, 274> Hover;
  std::array<std::string, 19> SiteHints;
  std::string NoticeButton, MissionWon, MissionLost, PauseNotice, NoHeroSelected, HelpText;
  std::string TipClose, TipShowNext;
  std::string MenuSave, MenuLoad, MenuDiplomacy, MenuGameOptions, MenuSoundOptions,
      MenuQuestObjectives, QuestHeading, MenuEndQuest, MenuReturn, MenuAbort, MenuChangeMap,
      MenuVictory, OutcomeContinue, NewMission, MenuExitMain, MenuExitWindows;
  std::string ShopUndo, ShopBuy, ShopSell, ShopExit, SchoolTrain, SchoolExit;
  std::string TavernHire, TavernHired, TavernFire, TavernTalk, TavernExit, TavernSleep;
  std::array<std::string, 8> Command;
  std::vector<std::string> UnitNames;
  std::vector<std::string> NPCNames;
  std::array<std::string, 67> BuildingNames;
  std::array<std::string, 192> PanelCaptions;
  std::array<std::string, 50> ItemStats;
  std::string ItemMagic, ItemCasts, ItemDamage, ItemRange, ItemRays, ItemSpellOf, ItemSpellOfSuffix;
  std::array<std::string, 30> ItemSpellNames;
  std::string DurationUnit;
  std::array<std::string, 29> SpellBookNames;
  std::string MapListSize;
  std::array<std::string, 2> MapListColumns;
  std::string SaveAcknowledgement;
  words::Book Engine;
  std::string WorldHomeTitle, WorldHomeDetail, WorldPayment;
  std::array<std::string, 4> SelectionStatus;
  std::array<std::string, 10> SkillRaised;
  std::string PickedUp, PickedUpNow, PickedUpPieces, PickedUpGold, PickedUpGoldUnit;
  std::string Received, ZoomNotice;
  std::array<std::string, 221> SettingNotice;
};

inline Words AuthoredWords() {
  const words::Book en;
  Words w;
  w.NoticeButton = "OK";
  w.MissionWon = "MISSION COMPLETE";
  w.MissionLost = "MISSION FAILED";
  w.PauseNotice = "Game paused. Click OK to continue.";
  w.TipClose = "Close";
  w.TipShowNext = "Show tips next time";
  w.MenuSave = "~SAVE GAME";
  w.MenuLoad = "~LOAD GAME";
  w.MenuDiplomacy = "DIPLOMACY";
  w.MenuGameOptions = "GAME ~OPTIONS";
  w.MenuSoundOptions = "SOU~ND OPTIONS";
  w.MenuQuestObjectives = "~QUEST OBJECTIVES";
  w.QuestHeading = "Quest Objectives and Hints:";
  w.MenuEndQuest = "~END QUEST";
  w.MenuReturn = "~RETURN TO GAME";
  w.MenuAbort = "ABORT GAME";
  w.MenuChangeMap = "CHANGE MAP";
  w.MenuVictory = "~VICTORY!";
  w.OutcomeContinue = "CONTINUE";
  w.NewMission = "You've got a new mission!";
  w.MenuExitMain = "~EXIT TO MAIN MENU";
  w.MenuExitWindows = "EXIT TO ~WINDOWS";
  w.ShopUndo = "Undo";
  w.ShopBuy = "Buy";
  w.ShopSell = "Sell";
  w.ShopExit = "Exit";
  w.SchoolTrain = "Train";
  w.SchoolExit = "EXIT";
  w.TavernHire = "Hire";
  w.TavernHired = "HIRED";
  w.TavernFire = "Fire";
  w.TavernTalk = "Talk";
  w.TavernExit = "EXIT";
  w.TavernSleep = en.Text("tavern.sleep");
  w.Command = {"Attack", "Move", "Guard", "Defend", "Cast", "Swarm", "Stand Ground", "Retreat"};
  const std::pair<int, const char*> captions[] = {
      {15, "BODY"},         {16, "AGILITY"},
      {17, "MIND"},         {18, "SPIRIT"},
      {19, "HEALTH"},       {20, "MANA"},
      {21, "SIGHT"},        {22, "SPEED"},
      {23, "DMG"},          {24, "ABSORB"},
      {25, "ATTACK"},       {26, "DEFENSE"},
      {27, "SKILLS"},       {28, "RESISTANCE"},
      {30, "BLADE"},        {31, "AXE"},
      {32, "BLUDGEON"},     {33, "PIKE"},
      {34, "SHOOTING"},     {35, "WEIGHT"},
      {36, "FIRE"},         {37, "WATER"},
      {38, "AIR"},          {39, "EARTH"},
      {40, "ASTRAL"},       {41, "FIRE"},
      {42, "WATER"},        {43, "AIR"},
      {44, "EARTH"},        {45, "ASTRAL"},
      {46, "XP"},           {84, "MERCENARY"},
      {190, "SPELLCASTER"}, {191, "ARMOR PIERCING"},
  };
  for (const auto& [k, text] : captions) w.PanelCaptions[static_cast<std::size_t>(k)] = text;
  const char* stats[] = {"",
                         "Value",
                         "Body",
                         "Mind",
                         "Reaction",
                         "Spirit",
                         "Health",
                         "Maximum health",
                         "Health regeneration",
                         "Mana",
                         "Maximum mana",
                         "Mana regeneration",
                         "To-hit",
                         "Minimum damage",
                         "Maximum damage",
                         "Defence",
                         "Absorption",
                         "Speed",
                         "Rotation speed",
                         "Sight",
                         "Protection",
                         "Fire protection",
                         "Water protection",
                         "Air protection",
                         "Earth protection",
                         "Astral protection",
                         "Fighter skill",
                         "Blade skill",
                         "Axe skill",
                         "Bludgeon skill",
                         "Pike skill",
                         "Shooting skill",
                         "Mage skill",
                         "Fire skill",
                         "Water skill",
                         "Air skill",
                         "Earth skill",
                         "Astral skill",
                         "Item lore",
                         "Magic lore",
                         "Creature lore",
                         "Cast",
                         "Teach",
                         "Damage",
                         "Fire damage",
                         "Water damage",
                         "Air damage",
                         "Earth damage",
                         "Astral damage",
                         "Damage bonus"};
  for (std::size_t k = 0; k < w.ItemStats.size(); ++k) w.ItemStats[k] = stats[k];
  w.ItemMagic = en.Text("item.magic");
  w.ItemCasts = "Casts";
  w.ItemDamage = "Damage";
  w.ItemRange = "Range";
  w.ItemRays = en.Text("item.rays");
  w.ItemSpellOf = en.Text("item.spell_of");
  w.DurationUnit = en.Text("item.duration_unit");
  w.MapListSize = "Size of map";
  w.SaveAcknowledgement = "Your character is saved";
  w.WorldHomeTitle = "TOWN";
  w.WorldHomeDetail = "Return to town";
  w.WorldPayment = "Reward";
  w.SelectionStatus = {"No units", "selected", "Units", "selected:"};
  w.SkillRaised = {"Blade skill improved", "Axe skill improved",      "Bludgeon skill improved",
                   "Pike skill improved",  "Shooting skill improved", "Fire skill improved",
                   "Water skill improved", "Air skill improved",      "Earth skill improved",
                   "Astral skill improved"};
  w.PickedUp = "Picked up";
  w.PickedUpNow = "now";
  w.PickedUpPieces = "pieces";
  w.PickedUpGold = "Picked up";
  w.PickedUpGoldUnit = "gold";
  w.Received = en.Text("item.received");
  w.ZoomNotice = en.Text("map.zoom");
  return w;
}

}  // namespace vellmark::ui
