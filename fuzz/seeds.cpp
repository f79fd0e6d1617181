// Writes the seed corpus of every fuzz target: <out>/<target>/<name>, each an input the target
// takes, made by the test builders from the byte formats (the files of a synthetic install of
// each game, and hand-made variants). Targets whose input starts with choice bytes get those
// bytes in front. `make fuzz` runs it into build/fuzz/seeds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/zch/zch.h"
#include "gameid/gameid.h"
#include "shopitem/item.h"
#include "sim/byteform.h"
#include "sim/claims.h"
#include "sim/groupform.h"
#include "sim/groupregistry.h"
#include "sim/motionimport.h"
#include "sim/outposts.h"
#include "sim/scriptbinary.h"
#include "sim/spellgraph.h"
#include "sim/tick.h"
#include "testkit/bmp_builder.h"
#include "testkit/chr_builder.h"
#include "testkit/fame_builder.h"
#include "testkit/game_install.h"
#include "testkit/itemname_builder.h"
#include "testkit/pal_builder.h"
#include "testkit/reg_builder.h"
#include "testkit/res_builder.h"
#include "testkit/simworld.h"
#include "testkit/sound_builder.h"
#include "testkit/spellgraphworld.h"
#include "testkit/spr_builder.h"
#include "testkit/world_builder.h"
#include "testkit/zmp_builder.h"

namespace {

using namespace vellmark;
using namespace vellmark::testkit;
using Bytes = std::vector<std::uint8_t>;

// Install files larger than this stay out of the corpora: a seed sets the input length the
// fuzzer starts from, and full-screen pictures would slow every target down.
constexpr std::size_t kLargestFile = 24 * 1024;
// Archives are packed from the smaller files only, so that each stays a few kilobytes.
constexpr std::size_t kLargestPacked = 4 * 1024;

class Corpus {
 public:
  explicit Corpus(std::filesystem::path root) : root_(std::move(root)) {}

  void add(const std::string& target, std::string name, const Bytes& data) {
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path dir = root_ / target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out) {
      std::fprintf(stderr, "seeds: cannot write %s\n", (dir / name).c_str());
      failed_ = true;
    }
    ++counts_[target];
  }
  void add(const std::string& target, std::string name, std::string_view text) {
    add(target, std::move(name), Bytes(text.begin(), text.end()));
  }
  // The input of a target that reads its first bytes as choices.
  void add(const std::string& target, std::string name, const Bytes& head, const Bytes& data) {
    Bytes all = head;
    all.insert(all.end(), data.begin(), data.end());
    add(target, std::move(name), all);
  }

  bool failed() const { return failed_; }
  const std::map<std::string, int>& counts() const { return counts_; }

 private:
  std::filesystem::path root_;
  std::map<std::string, int> counts_;
  bool failed_ = false;
};

Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A synthetic install of each game.
std::vector<GameInstall> installs() {
  std::vector<GameInstall> out;
  for (gameid::GameId g : gameid::kGames) out.emplace_back(std::string(gameid::Name(g)));
  return out;
}

// Section keys of the install texts, for the text target's key.
const char* const kTextKeys[] = {"", "briefing", "event1", "event10"};

// The files of a synthetic install, each to the targets that read its kind, and the small ones
// packed back into archives by their first folder.
void installFiles(Corpus& c, GameInstall install, char language) {
  install.language(language);
  const std::string tag = std::string(install.second() ? "second-" : "first-") + language + "-";
  std::map<std::string, std::vector<ResFile>> archives;
  const auto files = install.files();
  for (const auto& [name, data] : files) {
    if (data.size() > kLargestFile) continue;
    const std::string seed = tag + name;
    const std::size_t slash = name.find('/');
    if (data.size() <= kLargestPacked) {
      archives[name.substr(0, slash)].push_back(ResFile{name.substr(slash + 1), data});
    }
    if (endsWith(name, ".reg")) {
      c.add("reg", seed, data);
      c.add("data", seed, data);
      c.add("game", seed, {5}, data);
    } else if (endsWith(name, "data.bin")) {
      c.add("databin", seed, data);
    } else if (endsWith(name, ".zmp")) {
      c.add("zmp", seed, {0}, data);
    } else if (endsWith(name, ".256")) {
      c.add("spr256", seed, data);
      c.add("game", seed + "-cursor", {2}, data);
      c.add("game", seed + "-sheet", {3}, data);
    } else if (endsWith(name, ".bmp")) {
      c.add("bmp", seed, data);
      c.add("game", seed, {4}, data);
    } else if (endsWith(name, ".pkt")) {
      c.add("itempkt", seed, data);
    } else if (endsWith(name, ".txt")) {
      for (const char* key : kTextKeys) {
        const std::string k(key);
        Bytes head{static_cast<std::uint8_t>(k.size())};
        head.insert(head.end(), k.begin(), k.end());
        c.add("installtext", seed + "-" + (k.empty() ? "nokey" : k), head, data);
      }
    }
  }
  // The item codes and their names, cut where the target cuts: one count byte, the codes, then
  // the names.
  for (const auto& [codes_name, codes] : files) {
    if (!endsWith(codes_name, "itemname.bin")) continue;
    const Bytes& names = files.at("main/text/itemname.txt");
    const std::size_t n = std::min<std::size_t>(codes.size() / 2, 255);
    Bytes head{static_cast<std::uint8_t>(n)};
    head.insert(head.end(), codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(2 * n));
    c.add("itemname", tag + "itemname", head, names);
  }
  for (const auto& [archive, entries] : archives) {
    c.add("res", tag + archive + ".res", resArchive(entries));
  }
}

void archives(Corpus& c) {
  c.add("res", "small.res",
        resArchive({{"readme.txt", bytesOf("readme")},
                    {"Data/Units/Orc.256", bytesOf("orc")},
                    {"Data/Units/\xD0\x9A\xD0\xBE\xD1\x82.256", bytesOf("cat")},
                    {"Data/fx.wav", {}}}));
  // Two records of one name, and an empty archive.
  ResImage twins;
  const std::uint32_t one = twins.addPayload("one");
  const std::uint32_t two = twins.addPayload("two");
  twins.nodes = {resFile("same.txt", one, 3), resFile("same.txt", two, 3)};
  c.add("res", "twins.res", twins.bytes());
  c.add("res", "empty.res", resArchive({}));
  c.add("res", "sounds.res",
        sfxArchive(sfxRegistry({{"sfx1", "ui\\click"}, {"sfx2", "fight/hit"}}),
                   {{"ui/click.wav", pcmWAV(22050, 1, std::vector<std::int16_t>{0, 1, -1})}}));
}

void registries(Corpus& c) {
  const Bytes every = buildReg({
      RegNode::section("Section",
                       {RegNode::str("Text", "value"), RegNode::i32("Int", -7),
                        RegNode::f64("Float", 2.5), RegNode::int_array("Ints", {1, 2, 3})}),
      RegNode::section("Empty", {}),
      RegNode::section("Nested", {RegNode::section("Inner", {RegNode::i32("Deep", 1)})}),
      RegNode::str("TopText", "top"),
  });
  const Bytes sorted = buildReg(
      {RegNode::section("Sorted", {RegNode::i32("a", 1), RegNode::i32("b", 2)}).flags(kRegSorted)});
  const Bytes sfx = sfxRegistry({{"sfx1", "ui\\click"}, {"sfx12", "fight/hit"}, {"sfx3", ""}});
  for (const auto& [name, data] : std::vector<std::pair<std::string, Bytes>>{
           {"every", every}, {"sorted", sorted}, {"sfx", sfx}}) {
    c.add("reg", name + ".reg", data);
    c.add("data", name + ".reg", data);
    c.add("game", name + ".reg", {5}, data);
  }
}

void pictures(Corpus& c) {
  const std::vector<Rgb> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  c.add("pal", "four.pal", palFile(colours));
  c.add("pal", "owners.pal", ownerTablesFile({colours, {{9, 9, 9}, {200, 100, 50}}}));
  // Median-cut input: a colour count, a width and RGBA pixels.
  Bytes pixels{15, 3};
  for (int i = 0; i < 12; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 20);
    pixels.insert(pixels.end(), {v, static_cast<std::uint8_t>(255 - v), 7, 255});
  }
  c.add("pal", "pixels", pixels);

  BmpSpec paletted{
      .bits = 8, .width = 3, .height = 2, .pixels = {0, 1, 2, 3, 2, 1}, .palette = colours};
  c.add("bmp", "paletted.bmp", bmpFile(paletted));
  paletted.height = -2;
  c.add("bmp", "paletted-top-down.bmp", bmpFile(paletted));
  BmpSpec rgb{.bits = 24,
              .width = 2,
              .height = 2,
              .pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9},
              .padding = 0xEE};
  c.add("bmp", "rgb.bmp", bmpFile(rgb));
  c.add("game", "rgb.bmp", {4}, bmpFile(rgb));

  const SprFile sheet256{
      .table = colours,
      .frames = {{.width = 3, .height = 2, .block = rle256(3, 2, {0, 1, -1, -1, -1, -1})},
                 {.width = 2, .height = 2, .block = rle256(2, 2, {3, 3, 2, -1})}},
      .has_table_bit = true};
  c.add("spr256", "table.256", spriteFile(sheet256));
  SprFile plain256 = sheet256;
  plain256.table.reset();
  plain256.has_table_bit = false;
  c.add("spr256", "plain.256", spriteFile(plain256));
  c.add("game", "table.256-sheet", {3}, spriteFile(sheet256));
  c.add("game", "table.256-cursor", {2}, spriteFile(sheet256));

  const SprFile sheet16a{.table = colours,
                         .frames = {{.width = 2,
                                     .height = 2,
                                     .block = rle16a(2, {Pixel16a{1, 15}, std::nullopt,
                                                         Pixel16a{2, 3}, Pixel16a{3, 0}})}}};
  c.add("spr16", "sheet.16a", spriteFile(sheet16a));
  c.add("game", "sheet.16a-cursor", {2}, spriteFile(sheet16a));
  c.add("game", "sheet.16a-art", {4}, spriteFile(sheet16a));
  const SprFile font{
      .frames = {{.width = 3, .height = 2, .block = rle16g(3, {1, 2, std::nullopt, 15, 0, 7})},
                 {.width = 1, .height = 1, .block = rle16g(1, {9})}}};
  c.add("spr16", "font.16", spriteFile(font));
  c.add("game", "font.16", {1}, spriteFile(font));
}

void sounds(Corpus& c) {
  const std::vector<std::int16_t> mono = {0, 1000, -1000, 32767, -32768, 5};
  const std::vector<std::int16_t> stereo = {0, 0, 100, -100, 2000, -2000, 7, 7};
  // Two bytes of a second output rate in front (22050 and 11025).
  c.add("audio", "mono.wav", {0x56, 0x21}, pcmWAV(22050, 1, mono));
  c.add("audio", "stereo.wav", {0x2B, 0x10}, pcmWAV(11025, 2, stereo));
  c.add("audio", "fast.wav", {0xAC, 0x43}, pcmWAV(44100, 1, mono));
}

void characters(Corpus& c) {
  const Bytes first = kchrFile("Hero", 7, 9, {10, 20, 30, 40}, Bytes{1, 2, 3, 4}, 3);
  c.add("kchr", "hero.chr", first);
  c.add("kchr", "bare.chr", kchrFile("", 0, 0, {0, 0, 0, 0}));

  std::array<std::uint32_t, 16> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i] = static_cast<std::uint32_t>(i * 37 + 5);
  const Bytes block = {0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 1, 2, 3};
  c.add("zch", "sections.zch",
        zchFile({zchSectionA(1, 2, 3, "Hero", {1, 2, 3, 4, 5, 6, 7, 8}),
                 zchSection(zch::TagPacked, zch::runEncode(block)),
                 zchSection(zch::Tag40, Bytes{4, 0, 4, 0}), zchSection(zch::TagDE, Bytes{0xDE}),
                 zchSectionE(fields), zchSection(zch::Tag3A, Bytes{3, 10, 3, 10})}));
  c.add("zch", "identity.zch", zchFile({zchSectionA(5, 6, 7, "Only")}));
  zch::Hero hero;
  hero.Word0 = 11;
  hero.Name = "Written";
  hero.Packed = block;
  hero.Block40 = Bytes(40, 4);
  hero.E = zch::eOf(fields);
  if (auto written = zch::Write(hero)) c.add("zch", "written.zch", *written);

  // The writer target builds a hero from the fields it consumes: any bytes make one.
  c.add("zch_writer", "fields-small", text("Hero\x01\x02\x03\x04\x05\x06\x07\x08"));
  Bytes wide(512);
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint8_t>(i * 7 + 1);
  c.add("zch_writer", "fields-wide", wide);
}

void smallFiles(Corpus& c) {
  c.add("fame", "three.fame",
        fameFile({{fameSpan("Alice"), 300, {1, 2}},
                  {fameSpan("Bob"), 200, {}},
                  {fameSpan(""), -1, {0xFFFFFFFF, 0}}}));
  c.add("fame", "none.fame", fameFile({}));
  c.add("itempkt", "records.pkt",
        pktFile({{0x0101, 1, pktPrice(120)},
                 {0x0201, 0, pktJoin({pktPrice(80), pktOther(3, 9)})},
                 {0x0102, 2, {}}}));
  {
    const Bytes codes = itemCodes({0x0101, 0x0201, 0x0102});
    Bytes head{3};
    head.insert(head.end(), codes.begin(), codes.end());
    c.add("itemname", "crlf", head, text(itemNames({"Sword", "Shield", ""}, "\r\n")));
  }
  c.add("game", "bodies", {0}, text("row 1 2\nweapon 1 sword\nbody fmage 1\nbare fmage 1\n"));
}

void texts(Corpus& c) {
  c.add("launch", "starter.ini",
        "[starter]\nlast-base = ru\n[bases]\nen = /games/one\nru = C:\\Games\\Two\n"
        "[mods]\ndir = mods\nenabled = first, second,,third\n");
  c.add("launch", "crlf.ini", "; comment\r\n[Mods]\r\nEnabled=a\r\n[BASES]\r\nx=/y\r\n");
  c.add("launch", "empty.ini", "");

  const std::string manifest =
      "id = \"example\"\nname = 'An example'\nversion = 3\nenabled = true\n"
      "tags = [\"a\", \"b\"]\n\n[game]\nbase = \"any\"\n# note\n[[file]]\npath = \"x.zmp\"\n"
      "[[file]]\npath = \"y.zmp\"\n\"quoted key\" = -1\n";
  // The first byte picks arrays and quoted keys (bits 0 and 1) and the pair to rewrite.
  for (std::uint8_t opts : {0, 1, 2, 3, 4 + 1}) {
    c.add("toml", "manifest-" + std::to_string(opts), {opts}, text(manifest));
  }
  c.add("toml", "plain", {0}, text("a = 1\nb = \"two\"\n[t]\nc = false\n"));

  const shopitem::Item sword{.CityID = 3,
                             .ObjectID = 77,
                             .Code = 0x0101,
                             .Kind = 1,
                             .Price = 120,
                             .Count = 1,
                             .Weight = 30,
                             .WeightPresent = true,
                             .Row = 2,
                             .Class = 1,
                             .Material = 3};
  c.add("shopitem", "sword.json", shopitem::ToJSON(sword));
  const shopitem::Item book{
      .CityOrigins = std::vector<std::string>{"north", "south"}, .Code = 0x0E05, .Spell = 4};
  c.add("shopitem", "book.json", shopitem::ToJSON(book));
}

void maps(Corpus& c) {
  namespace zf = zmpfile;
  for (int game : {0, 1}) {
    const std::string g = std::to_string(game);
    c.add("zmp", "basic-" + g + ".zmp", {0}, zf::build(zf::basicMap(game, 8, 8)));
    // Patch mode over the built-in complete map of the game: offset, offset, value triples.
    c.add("zmp", "patch-" + g, {static_cast<std::uint8_t>(2 + 4 * game)},
          Bytes{0x10, 0x00, 0x01, 0x40, 0x00, 0xFF, 0x00, 0x01, 0x07});
  }
  c.add("zmp", "script-record", {3},
        zf::scriptRecordPayload(
            2, {{.name = "t", .checks = {{0, 1, 1, 0}, {1, 2, 2, 1}}, .acts = {1}}}));
  c.add("zmp", "texts-record", {3}, zf::textsRecordPayload({{"a", {1}}, {"b/c", {}}}));
}

// World byte forms as the encoder writes them: the rich worlds of both games, with and without
// every section, and small worlds that have stepped.
void worldForms(Corpus& c) {
  for (std::uint8_t dialect : {0, 1}) {
    const std::string game = dialect == 0 ? "first" : "second";
    if (auto form = sim::MarshalBinary(RichWorld(dialect)))
      c.add("worldform", "rich-" + game, *form);
    if (auto form = sim::MarshalBinary(EverySectionWorld(dialect))) {
      c.add("worldform", "sections-" + game, *form);
    }
    // A wide token row and a sack item with its game-form equipment record.
    sim::World tokens = RichWorld(dialect);
    tokens.entities[0].SourceBinding.TokenRow = 300;
    tokens.sacks[0].ItemInstances[0].SourceEquipment.Class = 2;
    if (auto form = sim::MarshalBinary(tokens)) c.add("worldform", "tokens-" + game, *form);
    sim::World w = simWorld({simUnit(1, 2, 2), simUnit(2, 5, 3, 2), simUnit(3, 9, 9, 3)},
                            dialect == 1 ? dialectScript(1) : nullptr);
    for (int i = 0; i < 20; ++i) {
      if (!sim::stepWorld(w, {}, nullptr, nullptr, nullptr)) break;
    }
    if (auto form = sim::MarshalBinary(w)) c.add("worldform", "stepped-" + game, *form);
  }
  // The first game's mover records with walk claims.
  sim::WorldSetup setup;
  setup.Terrain.Cost.assign(16 * 16, 3);
  const std::vector<sim::Entity> units = {simUnit(1, 2, 2), simUnit(2, 5, 5)};
  if (auto built = sim::NewStructuredWorld(1, 16, 16, 0, units, nullptr, std::move(setup))) {
    sim::setWalkClaim(*built, 1, {.Target = 0x0506, .Claim = 0x0202, .Arrived = true});
    sim::setWalkClaim(*built, 2, {.Target = 0x0707, .Claim = 0, .Arrived = false});
    built->movers[1].Radius = 7;
    if (auto form = sim::MarshalBinary(*built)) c.add("worldform", "claims-first", *form);
  }
}

// Headless scenarios: the examples the README runs (read from the working folder, which `make
// fuzz` sets to the source root) and a front-end file with every clause record.
void scenarios(Corpus& c) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("examples", ec)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    c.add("game_headless", entry.path().filename().string(), body);
  }
  c.add("game_headless", "frontend",
        R"({"version": 10, "window": {"w": 800, "h": 600}, "saves": "s", "steps": [
  {"command": "pointer", "action": "click", "at": {"shop": {"surface": "pack", "code": 4}}},
  {"command": "assert_state", "state": {"quick_spells": [3, {"Spell": 2, "Item": 5}],
   "members": [{"id": "a", "skills": {"sword": 2}}], "document": {"page": 1}}},
  {"command": "assert_member", "member": {"id": "a", "xp": 5}},
  {"command": "create_character", "character": {"name": "N", "stats": {"might": 3}}},
  {"command": "assert_inventory", "inventory": {"figure": [{"slot": 1, "code": 2}],
   "sacks": [{"code": 5, "count": 1}]}},
  {"command": "assert_shop", "shop": {"worn": [{"slot": 2, "empty": true}], "table": [{"code": 1}]}},
  {"command": "wait_until", "until": {"screen": "map"}, "ticks": 3},
  {"command": "frame", "path": "shots/a.png", "scaled": true}]})");
}

// Event texts after a first byte choosing the audience: variants of each hero and speaker kind,
// both games' presence words, and an unclosed tag.
void eventTexts(Corpus& c) {
  const std::string_view texts[] = {
      "intro<part=1 iamfemale npc=3 female>Hers<part=1 iammale npc=3 male>His<part=2>End",
      "<part=1 npcalive=5>alive<part=1 npcdead= 5>dead<part=12 npc=-2>twelve<part=3 unclosed",
      "<PART=1 IAMMAGE MAGE NPC=7>a<part=1 iamfighter fighter>b<part=2 tips=1 tune=2>c",
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    for (const std::uint8_t audience : {0, 5, 10, 15}) {
      c.add("game_eventtext", "text" + std::to_string(i) + "-" + std::to_string(audience),
            Bytes{audience}, Bytes(texts[i].begin(), texts[i].end()));
    }
  }
}

// The script's parts of the byte form, as fuzz_sim_script reads them: a first byte choosing the
// part, then its bytes, peeled from the forms of scripted worlds of both games.
void scriptSections(Corpus& c) {
  const std::array<std::uint8_t, 5> sections = {106, 129, 133, 142, 144};
  for (std::uint8_t dialect : {0, 1}) {
    std::vector<sim::ScriptCheck> checks = {{.Op = 5, .Register = 0, .Unit = 1, .HasUnit = true},
                                            {.Op = 0x4105, .Register = 1, .Late = true}};
    std::vector<sim::ScriptInstant> instants = {{.Op = 4, .Slot = 0}, {.Op = 3, .Args = {2, 9}}};
    sim::ScriptTrigger t = sim::emptyTrigger();
    t.Conditions = {{0, 1, 2, true, 0}};
    t.Actions = {1};
    t.Latch = 1100;
    auto extended = sim::NewExtendedScript(dialect, 120, checks, instants, {t});
    if (dialect == 1) instants[0].Slot = 3;
    checks[1].Op = 5;
    auto plain = sim::newScriptOn(dialect, false, 0, 0, 0, checks, instants, {});
    for (const auto& program : {extended, plain}) {
      if (!program) continue;
      sim::World w = simWorld({simUnit(1, 2, 2)}, *program);
      sim::setRegisterAt(w, 110, 4);
      (void)sim::SeatScriptGlobals(w, {{3, 7}});
      if (!w.scriptCells.empty()) w.scriptCells[0] = {2, 2, true};
      auto form = sim::MarshalBinary(w);
      if (!form) continue;
      sim::Bytes f = *form;
      while (!f.empty() && f[0] != sim::kCoreVersion) {
        const sim::Opened o = sim::readWrapper(f, f[0]);
        if (!o.ok) break;
        for (std::size_t k = 0; k < sections.size(); ++k) {
          if (sections[k] != f[0]) continue;
          c.add("sim_script", "section-" + std::to_string(f[0]) + "-" + std::to_string(dialect),
                {static_cast<std::uint8_t>(k | (dialect == 1 ? 8 : 0))},
                sim::Bytes(f.begin() + static_cast<std::ptrdiff_t>(o.payloadStart),
                           f.begin() + static_cast<std::ptrdiff_t>(o.payloadEnd)));
        }
        f.resize(o.payloadStart);
        f[0] = o.inner;
      }
      sim::Bytes core(sim::scriptSectionLen(w), 0);
      sim::encodeScript(w, core, 0);
      c.add("sim_script", "core-" + std::to_string(dialect) + "-" + std::to_string(core.size()),
            {static_cast<std::uint8_t>(7 | (dialect == 1 ? 8 : 0))}, core);
    }
  }
}

// Item records as the item-state readers take them: an 11-byte head (code, kind, price, effect
// count, little-endian) and six bytes an effect.
void itemStates(Corpus& c) {
  struct Effect {
    std::uint8_t kind, level;
    std::uint32_t value;
  };
  struct Item {
    const char* name;
    std::uint16_t code;
    std::uint8_t kind;
    std::int32_t price;
    std::vector<Effect> effects;
  };
  const Item items[] = {
      {"empty", 0, 0, 0, {}},
      {"plain", 5, 1, 100, {}},
      {"enchanted", 0x0203, 2, 2500, {{1, 3, 40}, {7, 1, 0xFFFFFFFF}}},
  };
  for (const Item& it : items) {
    Bytes b;
    auto put = [&b](std::uint64_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(it.code, 2);
    put(it.kind, 1);
    put(static_cast<std::uint32_t>(it.price), 4);
    put(it.effects.size(), 4);
    for (const Effect& e : it.effects) {
      put(e.kind, 1);
      put(e.level, 1);
      put(e.value, 4);
    }
    c.add("sim_itemstate", it.name, b);
  }
}

// Actor-load records of the core form for units 1, 3 and 5: one with a container and one without.
void actorLoads(Corpus& c) {
  const auto record = [](std::uint32_t id, std::uint8_t container, std::int32_t accumulator) {
    Bytes r(224, 0);
    for (int i = 0; i < 4; ++i)
      r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
    r[4] = 6;
    r[6] = container;
    for (int i = 0; i < 4; ++i) {
      r[11 + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(accumulator) >> (8 * i));
    }
    return r;
  };
  Bytes both = record(1, 1, 30);
  const Bytes bare = record(5, 0, 0);
  both.insert(both.end(), bare.begin(), bare.end());
  c.add("sim_actorload", "container", record(3, 1, 64000));
  c.add("sim_actorload", "two", both);
}

// Source-equipment spans: an armour at ordinal 1 and a defined weapon at ordinal 16.
void sourceEquipmentSpans(Corpus& c) {
  Bytes span(2 * 81, 0);
  span[0] = 1;
  span[4] = 2;
  span[81] = 16;
  span[81 + 4] = 1;
  span[81 + 4 + 49] = 1;
  span[81 + 4 + 50] = 3;
  c.add("sim_sourceequip", "armour-weapon", span);
  c.add("sim_sourceequip", "armour", Bytes(span.begin(), span.begin() + 81));
}

// Saved-motion footer payloads: a crossing, a superseded motion with its routes, cell records and
// blocks; and cell records alone.
void savedMotions(Corpus& c) {
  sim::World w = testkit::simWorld(
      {testkit::simUnit(1, 3, 2), testkit::simUnit(2, 5, 5), testkit::simUnit(3, 8, 8)});
  sim::SavedActorMotion crossing{.Entity = 1, .Current = true, .Active = true};
  crossing.Position = {.Cell = 0x0203, .PackedCell = 0x0203, .FineX = 0xA0, .FineY = 0x80};
  crossing.Mover[170] = 8;
  crossing.Mover[172] = 2;
  crossing.Mover[174] = 2;
  crossing.Mover[176] = 16;
  sim::SavedActorMotion gone{.Entity = 2, .Issue = "kept"};
  gone.Position = {.Cell = 0x0505, .PackedCell = 0x0505};
  gone.StaticRoute = {0x0605, 0x0606};
  gone.DynamicRoute = {0x0706};
  sim::SavedActorCell held{.Cell = 0x0203};
  held.Ground = {.Key = 0x101, .Entity = 1, .Bound = true};
  held.Payload[4] = 1;
  held.Payload[5] = 1;
  w.savedMotion =
      sim::SavedActorMotionState{.Motions = {crossing, gone}, .Blocks = {{0x0203, 0x40, 0}}};
  w.cellRecords = {held};
  c.add("sim_motions", "state", sim::savedMotionPayload(w));
  w.savedMotion.reset();
  w.cellRecords[0].Ground = {.Key = 0x101};
  c.add("sim_motions", "cells", sim::savedMotionPayload(w));
}

// The group-table footers as fuzz_sim_groups reads them: a choice byte, then the payload: a
// second-game world's table, and the player and formation footers of that table bound to two
// players.
void groupFooters(Corpus& c) {
  sim::World w = testkit::simWorld(
      {testkit::simUnit(1, 3, 2, 1), testkit::simUnit(2, 5, 5, 2), testkit::simUnit(3, 8, 8, 2)},
      testkit::dialectScript(1));
  testkit::buildGroupTable(w);
  c.add("sim_groups", "table", Bytes{0}, sim::savedGroupsPayload(w));
  std::vector<sim::SavedGroupContainer> containers;
  std::vector<sim::SavedGroupOwner> owners;
  for (const sim::SavedGroup& g : w.savedGroups->Groups) {
    containers.push_back({g.ID, g.Owner.Owner});
    owners.push_back({g.ID, 0});
  }
  const sim::SavedGroupPlayer players[] = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 2}};
  w.savedGroups->Players.clear();
  w.savedGroups->PlayersPresent = false;
  if (!sim::ImportSavedGroupPlayers(w, players, containers)) return;
  c.add("sim_groups", "players", Bytes{1}, sim::savedGroupPlayerPayload(w));
  const sim::SavedPlayerFormation formations[] = {{.PlayerID = 1, .CommandID = 1, .Mode = 1},
                                                  {.PlayerID = 2, .CommandID = 2, .Mode = 2}};
  if (!sim::ImportSavedPlayerFormations(w, formations, owners)) return;
  c.add("sim_groups", "formations", Bytes{2}, sim::savedFormationsPayload(w));
  c.add("sim_groups", "table-bound", Bytes{0}, sim::savedGroupsPayload(w));

  // The outpost section: the outposts of the world's computer groups, their members stored.
  sim::World posts = testkit::simWorld(
      {testkit::simUnit(1, 3, 2, 1), testkit::simUnit(2, 5, 5, 2), testkit::simUnit(3, 8, 8, 2)},
      testkit::dialectScript(1));
  testkit::buildGroupTable(posts);
  sim::DeclareOutposts(posts, sim::OutpostMap{.Runs = true, .Spread = true});
  auto section = sim::appendOutposts(posts, Bytes{95});
  if (!section || section->size() < 10) return;
  c.add("sim_groups", "outposts", Bytes{3}, Bytes(section->begin() + 1, section->end() - 9));
}

}  // namespace

// Casting and scroll blocks of the core form, behind the target's choice byte: an empty block of
// each, a casting block with a pending cast, a book cast, an area effect and an attached effect,
// and a scroll block with an active and a queued reading of unit 1.
void castingBlocks(Corpus& c) {
  struct Put {
    Bytes b;
    Put& n(std::uint64_t v, int width) {
      for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
      return *this;
    }
  };
  c.add("sim_casting", "empty-casting", Bytes{0}, Bytes(8, 0));
  c.add("sim_casting", "empty-scrolls", Bytes{1}, Bytes(4, 0));
  Put cast;
  cast.n(1, 4).n(1, 1).n(2, 1).n(3, 1).n(4, 1).n(8, 1).n(600, 2).n(2, 4).n(1, 1);
  cast.n(3, 4);
  cast.n(3, 1).n(2, 4).n(1, 4).n(1, 2).n(4, 4).n(4, 4).n(9, 1).n(0, 1).n(1, 1).n(0, 1).n(0, 1).n(0,
                                                                                                 1);
  cast.n(1, 1).n(0x0203, 2).n(3, 2).n(40, 2).n(2, 4).n(1, 1).n(50, 2).n(0, 1).n(0, 1).n(2, 1);
  cast.n(1, 4).n(4, 4).n(2, 2).n(0x0203, 2).n(0x0303, 2);
  cast.n(2, 1).n(1, 4).n(2, 4).n(1, 1).n(8, 2).n(12, 1).n(1, 1).n(3, 4).n(100, 2);
  c.add("sim_casting", "casting-states", Bytes{0}, cast.b);
  c.add("sim_casting", "casting-states-arms", Bytes{2}, cast.b);
  Put scrolls;
  scrolls.n(2, 4);
  scrolls.n(1, 4).n(2, 4).n(5, 4).n(5, 4).n(1, 2).n(2, 1).n(6, 1);
  scrolls.n(0x0E10, 2).n(4, 1).n(3, 4).n(1, 4).n(41, 1).n(0, 1).n(0x00020001, 4);
  scrolls.n(1, 4).n(0, 4).n(7, 4).n(7, 4).n(0, 2).n(5, 1).n(0, 1);
  scrolls.n(0x0E10, 2).n(4, 1).n(3, 4).n(1, 4).n(41, 1).n(0, 1).n(0x00020008, 4);
  c.add("sim_casting", "readings", Bytes{1}, scrolls.b);
}

// Bodies of the spell-graph section as fuzz_sim_spellgraph reads them: a first byte choosing
// the version (odd: 98), then the JSON of its world, with and without the restored cloud.
void spellGraphBodies(Corpus& c) {
  sim::World w = testkit::spellGraphWorld(false);
  c.add("sim_spellgraph", "everything", Bytes{1},
        text(sim::spellContinuationJSON(sim::currentSpellContinuation(w))));
  w.effects[0].Current.reset();
  c.add("sim_spellgraph", "no-areas", Bytes{0},
        text(sim::spellContinuationJSON(sim::currentSpellContinuation(w))));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  Corpus c(argv[1]);
  for (const GameInstall& install : installs()) {
    for (char language : {'0', '1'}) installFiles(c, install, language);
  }
  archives(c);
  registries(c);
  pictures(c);
  sounds(c);
  characters(c);
  smallFiles(c);
  texts(c);
  maps(c);
  worldForms(c);
  scenarios(c);
  eventTexts(c);
  scriptSections(c);
  itemStates(c);
  actorLoads(c);
  sourceEquipmentSpans(c);
  savedMotions(c);
  groupFooters(c);
  castingBlocks(c);
  spellGraphBodies(c);
  for (const auto& [target, n] : c.counts()) std::printf("seeds: %-12s %3d\n", target.c_str(), n);
  return c.failed() ? 1 : 0;
}
