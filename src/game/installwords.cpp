#include "game/installwords.h"

#include <utility>

#include "data/spellpresentation.h"
#include "gameid/gameid.h"
#include "installinfo/installinfo.h"

namespace vellmark::game {

namespace {

// The four lines of the main table that also fill a tavern word.
struct MainHook {
  int line;
  std::string ui::Words::*word;
};
constexpr MainHook kMainHooks[] = {
    {258, &ui::Words::TavernHire},
    {259, &ui::Words::TavernFire},
    {242, &ui::Words::TavernTalk},
    {232, &ui::Words::TavernExit},
};

// Line n of a table, when the table is present and its line n is there and not empty.
void from(const std::optional<installtext::TextTable>& t, int n, std::string& word) {
  if (!t) return;
  if (auto line = t->At(n)) word = std::move(*line);
}

SpellNaming defaultSpellNaming() {
  SpellNaming s;
  const data::SpellPresentation& p = data::SpellPresentationOf(gameid::GameId::kes1);
  s.NamedRows = p.NamedRows;
  s.BookRows = p.BookRows;
  return s;
}

}  // namespace

InstallWords LoadInstallWords(const vfs::EntrySource* src, const installtext::TextCode& code) {
  InstallWords w;
  const std::pair<std::optional<installtext::TextTable> InstallWords::*, const char*> tables[] = {
      {&InstallWords::main, "main/text/main.txt"},
      {&InstallWords::dialogs, "main/text/dialogs.txt"},
      {&InstallWords::stats, "main/text/stats.txt"},
      {&InstallWords::unitNames, "main/text/unitname.txt"},
      {&InstallWords::npcNames, "main/text/npcnames.txt"},
      {&InstallWords::buildingNames, "main/text/building.txt"},
      {&InstallWords::sites, "main/text/sites.txt"},
      {&InstallWords::spellNames, "main/text/spell.txt"},
      {&InstallWords::spellBookNames, "main/text/spells.txt"},
  };
  for (const auto& [field, path] : tables) w.*field = installtext::LoadTextTable(src, path, code);
  w.Selector = installinfo::LanguageSelector(src);
  installtext::LineText help =
      installtext::installText(src, installtext::textrows::help.at(), code);
  if (help.ok) w.help = help.text();
  return w;
}

std::optional<installtext::TextTable> loadPatchWords(const installinfo::Archives& archives,
                                                     const installtext::TextCode& code) {
  auto fs = installinfo::openInstallContainers(archives, "patch.res");
  if (!fs) return std::nullopt;
  const vfs::FS src = std::move(*fs);
  return installtext::LoadTextTable(&src, "patch/patch.txt", code);
}

ui::Words InstallWords::Words() const {
  return WordsOf(this);
}

ui::Words WordsOf(const InstallWords* in) {
  ui::Words w = ui::AuthoredWords();
  if (in == nullptr) return w;
  const InstallWords& t = *in;

  w.Engine = words::For(t.Language);
  auto book = [&](std::string_view id) {
    return installtext::encodeInstallRunes(w.Engine.Text(id), t.Selector, false);
  };
  w.ItemMagic = book("item.magic");
  w.DurationUnit = book("item.duration_unit");
  w.ItemSpellOf = book("item.spell_of");
  w.ItemRays = book("item.rays");
  w.TavernSleep = book("tavern.sleep");
  w.Received = book("item.received");
  w.ZoomNotice = book("map.zoom");

  if (w.Engine.Lang() != "en") {
    from(t.stats, 42, w.ItemCasts);
    from(t.stats, 43, w.ItemDamage);
    from(t.stats, 38, w.ItemRange);
  }

  const SpellNaming spells = t.Spells ? *t.Spells : defaultSpellNaming();
  if (t.spellNames) {
    for (int n = 1; n <= spells.NamedRows && n < 30; ++n) {
      from(t.spellNames, n - 1, w.ItemSpellNames[static_cast<std::size_t>(n)]);
    }
  }
  std::string alias = book("item.drain_life_alias");
  if (!alias.empty() && spells.DrainLifeAliasRow > 0 && spells.DrainLifeAliasRow < 30) {
    w.ItemSpellNames[static_cast<std::size_t>(spells.DrainLifeAliasRow)] = alias;
  }

  const int bookLines = t.spellBookNames ? t.spellBookNames->Lines() : 0;
  if (bookLines == static_cast<int>(spells.BookRows.size())) {
    for (int j = 0; j < bookLines; ++j) {
      std::uint16_t pos = spells.BookRows[static_cast<std::size_t>(j)];
      auto line = t.spellBookNames->At(j);
      if (line && pos < w.SpellBookNames.size()) w.SpellBookNames[pos] = spellBookRowName(*line);
    }
  }

  from(t.main, 189, w.ItemMagic);
  from(t.main, 90, w.ItemSpellOf);
  from(t.main, 91, w.ItemSpellOfSuffix);
  from(t.main, 92, w.ItemCasts);
  from(t.main, 77, w.NoticeButton);
  from(t.main, 140, w.MissionWon);
  from(t.main, 141, w.MissionLost);
  from(t.main, 119, w.PauseNotice);
  from(t.main, 51, w.NoHeroSelected);

  w.HelpText = t.help;

  from(t.main, 84, w.PanelCaptions[84]);
  from(t.main, 127, w.TipClose);
  from(t.main, 128, w.TipShowNext);
  from(t.main, 203, w.SaveAcknowledgement);
  from(t.main, 261, w.WorldHomeDetail);
  from(t.main, 262, w.WorldPayment);
  for (int k = 0; k < 4; ++k) from(t.main, 47 + k, w.SelectionStatus[static_cast<std::size_t>(k)]);
  for (int k = 0; k < 10; ++k) from(t.main, 130 + k, w.SkillRaised[static_cast<std::size_t>(k)]);
  from(t.main, 85, w.PickedUp);
  from(t.main, 86, w.PickedUpNow);
  from(t.main, 87, w.PickedUpPieces);
  from(t.main, 88, w.PickedUpGold);
  from(t.main, 89, w.PickedUpGoldUnit);

  auto range = [&](int lo, int hi, auto& list) {
    for (int k = lo; k <= hi; ++k) from(t.main, k, list[static_cast<std::size_t>(k)]);
  };
  range(94, 116, w.SettingNotice);
  range(218, 220, w.SettingNotice);
  range(15, 28, w.PanelCaptions);
  range(30, 46, w.PanelCaptions);
  range(190, 191, w.PanelCaptions);

  for (int k = 1; k <= 66; ++k)
    from(t.buildingNames, k - 1, w.BuildingNames[static_cast<std::size_t>(k)]);
  if (t.unitNames && t.unitNames->Lines() > 0) w.UnitNames = t.unitNames->lines;
  if (t.npcNames && t.npcNames->Lines() > 0) w.NPCNames = t.npcNames->lines;
  for (int k = 0; k <= 49; ++k) from(t.stats, k, w.ItemStats[static_cast<std::size_t>(k)]);
  from(t.sites, 0, w.WorldHomeTitle);

  from(t.dialogs, 34, w.MenuSave);
  from(t.dialogs, 35, w.MenuLoad);
  from(t.dialogs, 76, w.MenuDiplomacy);
  from(t.dialogs, 36, w.MenuGameOptions);
  from(t.dialogs, 37, w.MenuSoundOptions);
  from(t.dialogs, 38, w.MenuQuestObjectives);
  from(t.dialogs, 68, w.QuestHeading);
  from(t.patch, 97, w.NewMission);
  from(t.dialogs, 39, w.MenuEndQuest);
  from(t.dialogs, 40, w.MenuReturn);
  from(t.dialogs, 77, w.MenuAbort);
  from(t.dialogs, 42, w.MenuChangeMap);
  from(t.dialogs, 43, w.MenuVictory);
  from(t.dialogs, 154, w.OutcomeContinue);
  from(t.dialogs, 44, w.MenuExitMain);
  from(t.dialogs, 45, w.MenuExitWindows);
  from(t.dialogs, 134, w.MapListSize);
  from(t.dialogs, 135, w.MapListColumns[0]);
  from(t.dialogs, 136, w.MapListColumns[1]);

  from(t.main, 72, w.ShopUndo);
  from(t.main, 70, w.ShopBuy);
  from(t.main, 71, w.ShopSell);
  from(t.main, 73, w.ShopExit);
  from(t.main, 231, w.SchoolTrain);
  from(t.main, 232, w.SchoolExit);
  from(t.main, 257, w.TavernHired);
  for (const MainHook& h : kMainHooks) from(t.main, h.line, w.*h.word);
  for (int k = 0; k <= 7; ++k) from(t.main, k, w.Command[static_cast<std::size_t>(k)]);
  for (int k = 0; k <= 273; ++k) from(t.main, k, w.Hover[static_cast<std::size_t>(k)]);
  for (int k = 0; k <= 18; ++k) from(t.sites, k, w.SiteHints[static_cast<std::size_t>(k)]);
  return w;
}

std::optional<std::string> mainWord(const ui::Words& words, int line, bool hooked) {
  if (hooked) {
    for (const MainHook& h : kMainHooks) {
      if (h.line == line) return words.*h.word;
    }
  }
  if (line >= 0 && line <= 273) return words.Hover[static_cast<std::size_t>(line)];
  return std::nullopt;
}

std::string spellBookRowName(std::string_view line) {
  return std::string(line.substr(0, line.find('#')));
}

}  // namespace vellmark::game
