// A mission of each game started from an installed copy: the definition tables and the map are
// read from a synthetic install, and a carried party of six joins the map's units.
#include "mapload/missionstart.h"

#include <gtest/gtest.h>

#include <sstream>

#include "formats/zmp/map.h"
#include "game/definitions.h"
#include "game/headless.h"
#include "game/scenariomission.h"
#include "installinfo/archives.h"
#include "sim/byteform.h"
#include "sim/items.h"
#include "sim/items_ops.h"
#include "sim/lifestate.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "testkit/game_install.h"
#include "testkit/roundtrip.h"
#include "testkit/tempdir.h"
#include "testkit/zmp_builder.h"

namespace vellmark::game {
namespace {

namespace zf = testkit::zmpfile;
using mapload::Cell;
using mapload::PartyMember;

constexpr std::uint16_t kSword = 0x0101;
constexpr std::uint16_t kRing = 0x0E01;
constexpr std::int32_t kKnightClass = 1;

// Mission 10's map: four wolves of the install's Units table, a knight of its Humans table and
// one drop cell.
zf::Bytes missionMap(int game, std::optional<zf::Bytes> script = std::nullopt) {
  zf::MapLayout layout = zf::basicMap(game, 48, 48);
  layout.units.emplace();
  for (std::uint32_t i = 0; i < 5; ++i) {
    const bool knight = i == 4;
    const std::uint32_t x = (8 + 3 * i) << 8;
    const std::uint32_t y = 8u << 8;
    const auto id = static_cast<std::uint16_t>(30 + i);
    if (game == 0) {
      layout.units->push_back(
          zf::unitRecord1({.x = x,
                           .y = y,
                           .class_id = static_cast<std::uint16_t>(knight ? 1 : 6),
                           .class_sub = static_cast<std::uint16_t>(knight ? 0 : 2),
                           .owner = 2,
                           .unit_id = id}));
    } else {
      layout.units->push_back(zf::unitRecord2({.x = x,
                                               .y = y,
                                               .flags = knight ? 0x10u : 0u,
                                               .server_id = knight ? 201u : 102u,
                                               .owner = 2,
                                               .unit_id = id}));
    }
  }
  zf::Node drop{.opcode = 65538, .id = 1};
  drop.values[0] = 30;
  drop.values[1] = 32;
  layout.script = script ? *script : zf::scriptSection({drop}, {}, {});
  return zf::build(layout);
}

PartyMember member(std::string name, bool mage) {
  PartyMember m;
  m.Name = std::move(name);
  m.Hero.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
  m.Hero.Skill = {10, 5, 6, 7, 8, 9};
  m.Mage = mage;
  m.Profile = {.Fighter = !mage, .HealthColumn = true};
  m.FigureDir = mage ? "mmage" : "mfighter";
  m.WornItems[0] = {.Code = kSword};
  m.CarriedItems = {{.Code = kRing}};
  return m;
}

// The starting hero, two mages with books, a hired knight and two fighters.
mapload::Party party() {
  mapload::Party p{member("Lead", false), member("Sage", true),    member("Guard", false),
                   member("Owl", true),   member("Fourth", false), member("Fifth", false)};
  p[0].StartingHero = true;
  p[0].PlayerCharacter = true;
  for (const std::size_t k : {1u, 3u}) {
    p[k].KnownSpells = 0b10;
    p[k].Book.State = 2;
    p[k].Book.Slots[0] = {.Range = 4, .Defensive = 0, .ManaCost = 5};
  }
  p[2].MercenaryType = 3;
  p[2].Class = kKnightClass;
  return p;
}

TEST(InstalledMissionStart, EachGameStartsAPartyOfSixOnItsMap) {
  for (const char* game : {"kes1", "kes2"}) {
    SCOPED_TRACE(game);
    const bool second = std::string_view(game) == "kes2";
    testkit::TempDir dir;
    const std::string root =
        testkit::GameInstall(game).file("scenario/10.zmp", missionMap(second ? 1 : 0)).writeTo(dir);
    auto archives = installinfo::OpenArchives(root);
    ASSERT_TRUE(archives) << archives.error().message();
    const vfs::FS src((*archives)->Containers);
    auto defs = LoadDefinitionsOf(&src, (*archives)->Base.Profile);
    ASSERT_TRUE(defs) << defs.error().message();
    auto bytes = src.ReadFile("scenario/10.zmp");
    ASSERT_TRUE(bytes) << bytes.error().message();
    auto map = second ? zmp::OpenKES2(*bytes) : zmp::Open(*bytes);
    ASSERT_TRUE(map) << map.error().message();

    const mapload::Party members = party();
    auto started = mapload::StartCampaignMission(&*map, defs->Table, 2, members, 10);
    ASSERT_TRUE(started) << started.error().message();
    sim::World& w = started->World;
    const mapload::Start& s = started->Start;
    EXPECT_EQ(s.Drop, (Cell{30, 32}));
    EXPECT_EQ(s.Crowded, 0);
    EXPECT_EQ(s.IDs, (std::vector<sim::EntityID>{5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(w.entities.size(), 11u);
    EXPECT_EQ(w.entities[1].MaxHP, w.entities[0].MaxHP);  // the map's wolves, alike
    EXPECT_TRUE(w.entities[4].Humanoid);                  // the knight
    for (std::size_t k = 0; k < members.size(); ++k) {
      SCOPED_TRACE(k);
      const sim::Entity& e = w.entities[s.IDs[k]];
      EXPECT_EQ((Cell{e.X, e.Y}), s.Cells[k]);
      EXPECT_EQ(e.Owner, 1u);
      EXPECT_EQ(sim::EquippedItems(w, e.ID).first[0].Code, kSword);
      const auto carried = sim::CarriedItems(w, e.ID).first;
      ASSERT_EQ(carried.size(), 1u);
      EXPECT_EQ(carried[0].Code, kRing);
    }
    EXPECT_EQ(w.entities[6].Book, members[1].Book);
    EXPECT_EQ(w.entities[7].TypeID, kKnightClass);
    EXPECT_FALSE(w.entities[7].GainsXP);
    ASSERT_FALSE(w.spells.empty());  // the install's spell rows became the world's rules

    EXPECT_EQ(testkit::roundTripFault(w), "");
    for (int tick = 0; tick < 64; ++tick) {
      auto step = sim::StepReported(w, {});
      ASSERT_TRUE(step) << step.error().message();
    }
    EXPECT_EQ(w.Tick(), 64u);
  }
}

// Starts the install's mission 10 as a fighter and as a mage, and refuses missions it lacks.
void scenarioMissionsOf(const std::shared_ptr<const installinfo::Archives>& archives) {
  for (const bool mage : {false, true}) {
    SCOPED_TRACE(mage ? "mage" : "fighter");
    auto sc = DecodeHeadlessScenario(
        std::string(R"({"version": 2, "stage": "mission", "mission": 10, "difficulty": "hard",)") +
            (mage ? R"("mage": true,)" : "") +
            R"("steps": [{"command": "wait_ticks", "ticks": 20},
                         {"command": "report", "name": "end"}]})",
        "/");
    ASSERT_TRUE(sc) << sc.error().message();
    auto started = StartScenarioMission(archives, *sc);
    ASSERT_TRUE(started) << started.error().message();
    EXPECT_EQ(started->Mission.Number, 10);
    EXPECT_EQ(started->Mission.Address, "scenario/10.zmp");
    EXPECT_FALSE(started->Mission.RaiseErr);
    PlayWorld& pw = started->World;
    EXPECT_EQ(pw.Party, (std::vector<sim::EntityID>{5}));
    ASSERT_EQ(pw.Script.size(), 5u);
    EXPECT_EQ(pw.Script.at(30), 0u);
    EXPECT_EQ(pw.Script.at(34), 4u);
    const sim::Entity& hero = pw.World.entities.at(5);
    EXPECT_EQ(hero.Owner, 1u);
    EXPECT_TRUE(hero.Humanoid);
    EXPECT_EQ(hero.MaxMana > 0, mage);
    EXPECT_EQ(hero.TypeID, mage ? 35 : 33);
    EXPECT_LE(std::abs(hero.X - 30), 4);
    for (const sim::Entity& e : pw.World.entities) {
      EXPECT_TRUE(sim::Living(e) && e.MaxHP > 0) << "entity " << e.ID << " hp " << e.HP;
    }

    std::ostringstream out;
    std::ostringstream err;
    ASSERT_TRUE(RunPlayScenario(pw, out, err, *sc)) << err.str();
    EXPECT_EQ(pw.World.Tick(), 20u);
    EXPECT_NE(err.str().find("p0"), std::string::npos) << err.str();
  }

  // A mission the campaign does not have, and one whose map is missing.
  for (const auto& [mission, want] : std::vector<std::pair<int, std::string>>{
           {0, "mission 0: not a campaign mission number"}, {30, "read scenario/30.zmp: "}}) {
    auto defs = LoadDefinitionsOf(&archives->Containers, archives->Base.Profile);
    ASSERT_TRUE(defs) << defs.error().message();
    auto party = MissionPartyAs(false, std::nullopt, defs->Table.get());
    ASSERT_TRUE(party) << party.error().message();
    auto refused = StartMission(&archives->Containers, mission, defs->Table, 2, *party);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message().substr(0, want.size()), want);
  }
}

// A headless scenario of each game starts the install's mission 10 with the default party of one
// hero and steps it.
TEST(InstalledMissionStart, AScenarioMissionStartsWithTheDefaultHero) {
  for (const int game : {0, 1}) {
    SCOPED_TRACE(game);
    testkit::TempDir dir;
    const std::string root = testkit::GameInstall(game == 1 ? "kes2" : "kes1")
                                 .file("scenario/10.zmp", missionMap(game))
                                 .writeTo(dir);
    auto archives = installinfo::OpenArchives(root);
    ASSERT_TRUE(archives) << archives.error().message();
    scenarioMissionsOf(*archives);
  }
}

// Once wolf 30 stands within 2 cells of (40,40) the map's script raises message 3 and the
// textless message 255; the installed text of message 3, where each game keeps it, has a variant
// for each sex of hero.
TEST(InstalledMissionStart, AScriptedMessageIsAnnouncedWithItsTextForTheHero) {
  constexpr std::uint32_t kNumber = 1, kUnit = 4;
  zf::Node drop{.opcode = 65538, .id = 1};
  drop.values[0] = 30;
  drop.values[1] = 32;
  const zf::Bytes script = zf::scriptSection(
      {drop, zf::typedNode(11, 2, {{kNumber, 3}}), zf::typedNode(12, 2, {{kNumber, 255}})},
      {zf::typedNode(21, 3, {{kUnit, 30}, {kNumber, 40}, {kNumber, 40}, {kNumber, 2}}),
       zf::typedNode(22, 0x10002, {{kNumber, 1}})},
      {{.left = {21, 0, 0}, .right = {22, 0, 0}, .acts = {11, 12, 0, 0}, .once = 1}});
  struct Game {
    const char* name;
    const char* path;
    std::string_view text;  // in the code page each game keeps its texts in
    const char* last;       // the last part as the JSON event writes it
    std::vector<std::string> parts;
  };
  for (const Game& g : {
           Game{"kes1",
                "main/text/battle/m10/event03.txt",
                "<part=1 iamfemale>Hers<part=1 iammale>His \x8F<part=2>End",
                "End",
                {"His \u041f", "End"}},
           Game{"kes2",
                "main/text/mission10.txt",
                "#event3\r\n<part=1 iamfemale>Hers<part=1 iammale>His \xCF<part=2>End\r\n",
                "End\\r\\n",
                {"His \u041f", "End\r\n"}},
       }) {
    SCOPED_TRACE(g.name);
    const int game = std::string_view(g.name) == "kes2" ? 1 : 0;
    testkit::TempDir dir;
    // Russian installs, so that the second game's Windows-1251 text is converted.
    const std::string root = testkit::GameInstall(g.name)
                                 .language('1')
                                 .file("scenario/10.zmp", missionMap(game, script))
                                 .file(g.path, g.text)
                                 .writeTo(dir);
    auto archives = installinfo::OpenArchives(root);
    ASSERT_TRUE(archives) << archives.error().message();
    auto sc = DecodeHeadlessScenario(
        R"({"version": 6, "stage": "mission", "mission": 10,
            "steps": [{"command": "report", "name": "start"},
                      {"command": "place", "unit": "u30", "x": 40, "y": 40},
                      {"command": "wait_ticks", "ticks": 40},
                      {"command": "assert_world", "world": {"announced": [3, 255]}},
                      {"command": "report", "name": "end"}]})",
        "/");
    ASSERT_TRUE(sc) << sc.error().message();
    auto started = StartScenarioMission(*archives, *sc);
    ASSERT_TRUE(started) << started.error().message();
    PlayWorld& pw = started->World;
    ASSERT_TRUE(pw.ann);
    EXPECT_EQ(pw.ann->order, (std::vector<std::int32_t>{0}));

    std::ostringstream out;
    std::ostringstream err;
    const Status run = RunPlayScenario(pw, out, err, *sc);
    ASSERT_TRUE(run) << run.error().message() << "\n" << err.str();
    ASSERT_EQ(pw.announced.size(), 2u);
    const std::uint64_t raised = pw.announced[0].Tick;
    EXPECT_GT(raised, 1u);
    EXPECT_EQ(pw.announced[0],
              (HeadlessAnnouncement{
                  .Message = 3, .Tick = raised, .Shipped = true, .Shown = true, .Parts = g.parts}));
    EXPECT_EQ(pw.announced[1],
              (HeadlessAnnouncement{.Message = 255, .Tick = raised, .Reserved = true}));

    // The first report lists no announcements; the last lists both, escaped as the events are.
    std::vector<std::string> events;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) events.push_back(line);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].find("announcements"), std::string::npos);
    const std::string tick = std::to_string(raised);
    const std::string want = "\"announcements\":[{\"message\":3,\"tick\":" + tick +
                             ",\"shipped\":true,\"shown\":true,\"parts\":[\"His \u041f\",\"" +
                             g.last + "\"]},{\"message\":255,\"tick\":" + tick +
                             ",\"reserved\":true,\"shipped\":false,\"shown\":false}]";
    EXPECT_NE(events[4].find(want), std::string::npos) << events[4];

    // A message the run never raised fails the assertion with both lists.
    auto wrong = DecodeHeadlessScenario(
        R"({"version": 6, "stage": "mission", "mission": 10,
            "steps": [{"command": "assert_world", "world": {"announced": [3]}}]})",
        "/");
    ASSERT_TRUE(wrong) << wrong.error().message();
    const Status refused = RunPlayScenario(pw, out, err, *wrong);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "step 1 (assert_world): the drive raised announcements [3 255], want [3]");
  }
}

}  // namespace
}  // namespace vellmark::game
