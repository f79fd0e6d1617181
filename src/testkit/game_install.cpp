#include "testkit/game_install.h"

#include <stdexcept>

#include "codepage/codepage.h"
#include "testkit/bmp_builder.h"
#include "testkit/classreg_builder.h"
#include "testkit/databin_builder.h"
#include "testkit/install_builder.h"
#include "testkit/itemname_builder.h"
#include "testkit/mapreg_builder.h"
#include "testkit/projectilesreg_builder.h"
#include "testkit/reg_builder.h"
#include "testkit/res_builder.h"
#include "testkit/spr_builder.h"
#include "testkit/table_builder.h"
#include "testkit/zmp_builder.h"

namespace vellmark::testkit {

namespace {

using Bytes = GameInstall::Bytes;

Bytes bytesOfText(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// A 24-bit picture of one colour; a black first pixel when asked, for see-through tests.
Bytes picture(int w, int h, Rgb c, bool black_corner = false) {
  BmpSpec s;
  s.bits = 24;
  s.width = w;
  s.height = h;
  s.pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int i = 0; i < w * h; ++i) {
    const bool black = black_corner && i == 0;
    s.pixels.push_back(black ? 0 : c.r);
    s.pixels.push_back(black ? 0 : c.g);
    s.pixels.push_back(black ? 0 : c.b);
  }
  return bmpFile(s);
}

// An 8-bit mask whose rows carry the given indices in turn.
Bytes mask(int w, int h, const std::vector<std::uint8_t>& indices) {
  BmpSpec s;
  s.bits = 8;
  s.width = w;
  s.height = h;
  for (int i = 0; i < 256; ++i) {
    s.palette.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
  }
  for (int y = 0; y < h; ++y) {
    const std::uint8_t v = indices[static_cast<std::size_t>(y) % indices.size()];
    for (int x = 0; x < w; ++x) s.pixels.push_back(v);
  }
  return bmpFile(s);
}

// A .256 sheet with its colour table, one frame per size, each filled with index 1.
Bytes sheet(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
  SprFile f;
  f.table = std::vector<Rgb>{{0, 0, 0}, {200, 100, 50}};
  f.has_table_bit = true;
  for (auto [w, h] : sizes) {
    f.frames.push_back(
        SprFrame{w, h, rle256(w, h, std::vector<int>(static_cast<std::size_t>(w) * h, 1)), {}});
  }
  return spriteFile(f);
}

std::vector<std::int32_t> cells(std::size_t n, std::initializer_list<std::pair<int, int>> set) {
  std::vector<std::int32_t> v(n, 0);
  for (auto [i, x] : set) v[static_cast<std::size_t>(i)] = x;
  return v;
}

}  // namespace

GameInstall::GameInstall(std::string game) : game_(std::move(game)), second_(game_ == "kes2") {}

GameInstall& GameInstall::language(char digit) {
  digit_ = digit;
  return *this;
}

GameInstall& GameInstall::file(const std::string& name, Bytes content) {
  removed_.erase(name);
  files_[name] = std::move(content);
  return *this;
}

GameInstall& GameInstall::file(const std::string& name, std::string_view content) {
  return file(name, bytesOfText(content));
}

GameInstall& GameInstall::without(const std::string& name) {
  files_.erase(name);
  removed_.insert(name);
  return *this;
}

GameInstall& GameInstall::archive(const std::string& host_name,
                                  std::map<std::string, Bytes> files) {
  extra_archives_[host_name] = std::move(files);
  return *this;
}

GameInstall& GameInstall::loose(const std::string& rel, Bytes content) {
  loose_[rel] = std::move(content);
  return *this;
}

Bytes GameInstall::text(const std::vector<std::string>& utf8_lines) const {
  std::string joined;
  for (const std::string& l : utf8_lines) joined += l + "\r\n";
  if (!russian()) return bytesOfText(joined);
  const auto page = second_ ? codepage::Page::CP1251 : codepage::Page::CP866;
  auto encoded = codepage::encode(page, joined);
  if (!encoded) throw std::invalid_argument("testkit: text without a code-page byte");
  return bytesOfText(*encoded);
}

const std::vector<std::pair<std::uint16_t, std::string>>& GameInstall::ItemNames(bool russian) {
  static const std::vector<std::pair<std::uint16_t, std::string>> english{
      {0x0101, "Short Sword"}, {0x0201, "Round Shield"}, {0x0301, ""}, {0x0102, "Long Sword"}};
  static const std::vector<std::pair<std::uint16_t, std::string>> cyrillic{
      {0x0101, "\u041a\u043e\u0440\u043e\u0442\u043a\u0438\u0439 \u043c\u0435\u0447"},
      {0x0201, "\u0429\u0438\u0442"},
      {0x0301, ""},
      {0x0102, "\u0414\u043b\u0438\u043d\u043d\u044b\u0439 \u043c\u0435\u0447"}};
  return russian ? cyrillic : english;
}

std::vector<std::string> GameInstall::NamesTable(bool second, bool russian) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) lines.push_back("npc-" + std::to_string(i));
  // The heroes' default names: male fighter, male mage, female fighter, female mage.
  const std::vector<int> at =
      second ? std::vector<int>{23, 25, 24, 26} : std::vector<int>{20, 22, 21, 23};
  const std::vector<std::string> names =
      russian ? std::vector<std::string>{"\u0411\u043e\u0440", "\u041c\u0438\u0440",
                                         "\u0412\u0435\u0440\u0430", "\u041b\u0430\u0434\u0430"}
              : std::vector<std::string>{"Borin", "Merrit", "Vera", "Lada"};
  for (std::size_t k = 0; k < 4; ++k) lines[static_cast<std::size_t>(at[k])] = names[k];
  return lines;
}

std::map<std::string, Bytes> GameInstall::content() const {
  std::map<std::string, Bytes> f;
  const int game = second_ ? 1 : 0;
  f["main/id"] = bytesOfText(std::string("vellmark-") + digit_);

  // Texts.
  std::vector<std::uint16_t> keys;
  std::vector<std::string> names;
  for (const auto& [k, n] : ItemNames(russian())) {
    keys.push_back(k);
    names.push_back(n);
  }
  f["main/text/itemname.txt"] = text(names);
  f[second_ ? "world/data/itemname.bin" : "main/text/itemname.bin"] = itemCodes(keys);
  if (second_) {
    f["world/data/itemname.pkt"] = pktFile({{0x0101, 1, pktPrice(120)},
                                            {0x0201, 0, pktJoin({pktPrice(80), pktOther(3, 9)})},
                                            {0x0102, 2, {}}});
  }
  f["main/text/npcnames.txt"] = text(NamesTable(second_, russian()));
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) words.push_back("word-" + std::to_string(i));
  f["main/text/main.txt"] = text(words);
  f["main/text/heropicture.txt"] = text({"unarmed", "swordsman", "axeman", "mage"});
  f["main/text/help.txt"] = text({"Help", "page"});
  const std::string brief = russian() ? "\u0417\u0430\u0434\u0430\u043d\u0438\u0435" : "Briefing";
  if (second_) {
    f["main/text/mission10.txt"] =
        text({"#briefing", brief + " 10", "#event10", "Ten", "#event1", "One", "#event2", "Two"});
  } else {
    f["main/text/battle/m10/briefing.txt"] = text({"", brief + " 10", ""});
    f["main/text/battle/m10/event01.txt"] = text({"One"});
    f["main/text/battle/m10/title.txt"] = text({"Mission 10"});
  }

  // Definition tables.
  DataBinBuilder db(second_ ? 14 : 10);
  db.group(kShapes).titles = {"Shape"};
  db.row(kShapes, {.name = "Short", .doubles = {1, 1, 1, 1}});
  db.row(kMaterials, {.name = "Iron", .doubles = {1, 1, 1, 1}});
  db.group(kMagic).titles = {"Magic"};
  db.row(kMagic, {.name = "Glow", .params = {1, 2}});
  db.group(kArmors).titles = {"Armor"};
  db.row(kArmors, {.name = "Mail", .params = {3, 4, 5}});
  db.row(kShields, {.name = "Shield", .params = {1, 2, 3}});
  db.row(kWeapons, {.name = "Sword", .params = {1, 2, 3, 4, 5, 6}});
  db.group(kMagicItems).titles = {"Item"};
  db.row(kMagicItems, {.name = "Ring", .params = {1}, .strings = {"ring"}});
  db.group(kUnits).titles = {"Unit"};
  // Live creatures: stats, health, speed, damage 1-3 and 2-6, to-hit, defence, attack times,
  // token size, movement domain, dying time and experience value, then type, face and server.
  db.row(kUnits,
         {.name = "Bat",
          .params = cells(60, {{0, 12}, {1, 40}, {2, 5},   {3, 5},   {4, 12},  {5, 100},
                               {7, 50},  {8, 14}, {9, 24}, {10, 6},  {11, 1},  {12, 3},
                               {14, 20}, {15, 8}, {17, 6}, {18, 3},  {29, 5},  {30, 1},
                               {31, 1},  {32, 1}, {33, 8}, {37, 4},  {55, 101}})});
  db.row(kUnits,
         {.name = "Wolf",
          .params = cells(60, {{0, 30},  {1, 30},  {2, 10}, {3, 10},  {4, 28},  {5, 100},
                               {7, 50},  {8, 12},  {9, 16}, {10, 6},  {11, 2},  {12, 6},
                               {14, 30}, {15, 12}, {16, 1}, {17, 8},  {18, 4},  {29, 6},
                               {30, 2},  {31, 1},  {32, 1}, {33, 8},  {37, 10}, {55, 102}})});
  db.group(kHumans).titles = {"Human"};
  // Stats, health, mana, speed, turning, sight, general and school skills, then type, face,
  // attack times, token size, movement domain and dying time; slot 24 is the server number.
  db.row(kHumans, {.name = "Knight",
                   .params = cells(30, {{0, 45},  {1, 35}, {2, 20}, {3, 20}, {4, 70}, {6, 6},
                                        {7, 40},  {8, 6},  {10, 10}, {11, 20}, {16, 1},
                                        {17, 1},  {19, 8}, {20, 4}, {21, 1}, {22, 1}, {23, 8},
                                        {24, 201}})});
  db.row(kHumans, {.name = "Mage",
                   .params = cells(30, {{0, 25},  {1, 30}, {2, 45}, {3, 40}, {4, 40}, {5, 60},
                                        {6, 5},   {7, 40}, {8, 6},  {10, 10}, {15, 20}, {16, 2},
                                        {17, 1},  {19, 8}, {20, 4}, {21, 1}, {22, 1}, {23, 8},
                                        {24, 202}})});
  // The rows character generation starts a male fighter and a male mage from.
  db.row(kHumans,
         {.name = "PC_Tovrin",
          .params =
              cells(30, {{0, 40}, {1, 30}, {2, 20}, {3, 20}, {4, 60}, {6, 5}, {7, 40}, {16, 3}})});
  db.row(
      kHumans,
      {.name = "PC_Brannoc",
       .params = cells(
           30, {{0, 25}, {1, 25}, {2, 40}, {3, 40}, {4, 40}, {5, 30}, {6, 5}, {7, 40}, {16, 23}})});
  db.group(kBuildings).titles = {"Building"};
  db.row(kBuildings, {.name = "Inn", .params = {1}});
  db.group(kSpells).titles = {"Spell"};
  db.row(kSpells, {.name = "Fire_Arrow",
                   .params = SpellRowCells({.mana = 5, .range = 4, .damageMin = 2, .damageMax = 6}),
                   .strings = {"fire"}});
  f["world/data/data.bin"] = db.bytes();
  f["world/data/map.reg"] = MapReg().cost("Land", 9).scanShift(6).bytes();

  // Campaign and characters.
  f["scenario/scenario.reg"] = buildReg({
      RegNode::section("Mission10",
                       {RegNode::int_array("InnMission", {11}), RegNode::i32("ShopMission", 12)}),
      RegNode::section("Mission11", {}),
      RegNode::section("Mission20", {RegNode::i32("TCMission", 21)}),
  });
  f["scenario/npc.reg"] = buildReg({
      RegNode::section("npc1", {RegNode::i32("DataBinID", 201), RegNode::str("Flags", "human"),
                                RegNode::i32("Face", 3), RegNode::str("Name", "Knight")}),
      RegNode::section("npc2", {RegNode::i32("DataBinID", 202), RegNode::i32("Picture", 7)}),
      RegNode::section("MaleFighter", {RegNode::i32("Face", 1), RegNode::i32("Body", 25)}),
  });
  for (int m : {10, 20}) {
    f["scenario/" + std::to_string(m) + ".zmp"] = zmpfile::build(zmpfile::basicMap(game, 16, 16));
  }

  // Class registries.
  ClassReg units = unitsReg();
  units.files = {"Monsters\\Bat\\bat", "Monsters\\Wolf\\wolf"};
  units.sections[0] = {RegNode::i32("ID", 5), RegNode::i32("File", 0),
                       RegNode::str("DescText", "Bat"), RegNode::i32("Dying", 6)};
  units.sections[1] = {RegNode::i32("ID", 6), RegNode::i32("File", 1), RegNode::i32("Parent", 5),
                       RegNode::int_array("Sound", {3, 4})};
  f["graphics/units/units.reg"] = units.bytes();
  ClassReg objects = objectsReg();
  objects.files = {"Trees\\oak"};
  objects.sections[0] = {RegNode::i32("ID", 1), RegNode::i32("File", 0)};
  f["graphics/objects/objects.reg"] = objects.bytes();
  ClassReg structures = structuresReg();
  structures.sections[0] = {RegNode::i32("ID", 1), RegNode::str("File", "Houses\\inn"),
                            RegNode::i32("TileWidth", 2), RegNode::i32("FullHeight", 1),
                            RegNode::str("AnimMask", "ab")};
  f["graphics/structures/structures.reg"] = structures.bytes();
  if (!second_) {
    ProjectilesReg projectiles;
    projectiles.sections[0] = projectileKeys(1, "Fire\\ball", {{"Phases", 8}, {"Homing", 1}});
    projectiles.sections[1] = projectileKeys(2, "Ice\\shard", {{"A16", 1}});
    f["graphics/projectiles/projectiles.reg"] = projectiles.bytes();
  }

  // Screen art: the tip panel, the menu panel, the options, the media menu, the minimap and
  // the main menu.
  const std::string ui = "graphics/interface/";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lm(9, {8, 8});
  for (int i = 0; i < 9; ++i)
    lm.push_back(i == 0 || i == 2 || i == 7 ? std::pair{48u, 32u} : std::pair{32u, 32u});
  f[ui + "lm.256"] = sheet(lm);
  f[ui + "radiob.256"] = sheet(std::vector<std::pair<std::uint32_t, std::uint32_t>>(6, {12, 12}));
  f[ui + "scrlbars.256"] = sheet({{16, 16}, {16, 16}, {16, 40}});
  f[ui + "t_border.256"] = sheet({{160, 240}});
  f[ui + "t_back.bmp"] = picture(160, 240, {30, 20, 10});
  if (second_) f[ui + "subobj.256"] = sheet({{10, 10}, {10, 10}, {10, 10}});
  f[ui + "Ball.bmp"] = picture(4, 4, {255, 255, 255}, true);
  f[ui + "minimapdata.bmp"] = picture(52, 14, {10, 200, 10});
  f[ui + "crystalr.bmp"] = picture(160, 120, {40, 40, 80});
  f[ui + "crystall.bmp"] = picture(16, 120, {40, 40, 80});
  const std::string mm = "main/graphics/mainmenu/";
  f[mm + "menu_.bmp"] = picture(640, 480, {90, 60, 30});
  f[mm + "menumask.bmp"] = mask(640, 480, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  static const std::pair<int, int> hover1[] = {{212, 136}, {236, 148}, {236, 152}, {212, 136},
                                               {212, 140}, {236, 148}, {236, 152}, {208, 136}};
  static const std::pair<int, int> press1[] = {{208, 138}, {236, 152}, {236, 152}, {208, 140},
                                               {212, 140}, {232, 152}, {236, 152}, {212, 140}};
  static const std::pair<int, int> both2[] = {{104, 96}, {108, 76}, {96, 88}, {100, 100},
                                              {88, 100}, {84, 88},  {96, 84}, {72, 80}};
  for (int b = 0; b < 8; ++b) {
    const auto h = second_ ? both2[b] : hover1[b];
    const auto p = second_ ? both2[b] : press1[b];
    const std::string n = std::to_string(b + 1);
    f[mm + "button" + n + ".bmp"] = picture(h.first, h.second, {200, 180, 90});
    f[mm + "button" + n + "p.bmp"] = picture(p.first, p.second, {220, 200, 100});
    if (second_) f[mm + "text" + n + ".bmp"] = picture(180, 80, {250, 250, 250});
  }

  f["movies/intro.smk"] = bytesOfText("movie");
  return f;
}

std::map<std::string, Bytes> GameInstall::effective() const {
  std::map<std::string, Bytes> out = content();
  for (const auto& [name, data] : files_) out[name] = data;
  for (const std::string& name : removed_) out.erase(name);
  return out;
}

void GameInstall::writeTo(const std::string& root) const {
  std::map<std::string, std::vector<ResFile>> archives;
  for (const std::string& name : InstallBuilder::MainArchives()) archives[name];
  for (const auto& [name, data] : effective()) {
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) throw std::invalid_argument("testkit: no archive in " + name);
    archives[name.substr(0, slash) + ".res"].push_back({name.substr(slash + 1), data});
  }
  InstallBuilder b;
  b.secondGame(second_);
  for (auto& [host, entries] : archives) {
    b.without(host);
    b.file(host, resArchive(entries));
  }
  for (const auto& [host, entries] : extra_archives_) {
    std::vector<ResFile> list;
    for (const auto& [name, data] : entries) list.push_back({name, data});
    b.file(host, resArchive(list));
  }
  for (const auto& [rel, data] : loose_) b.file(rel, data);
  b.writeTo(root);
}

std::string GameInstall::writeTo(const TempDir& dir, std::string_view rel) const {
  std::string root = dir / rel;
  writeTo(root);
  return root;
}

}  // namespace vellmark::testkit
