// Starting a mission of each game: a 128 x 128 map of 400 placements (creatures and persons)
// with two drop cells, its definition table, and a carried party of six (worn and carried
// items, a spell book and a hired guard), through the whole start: the roster world, the
// members' units and placement, and the final world.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "data/table.h"
#include "formats/zmp/map.h"
#include "mapload/missionstart.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"
#include "testkit/zmp_builder.h"

namespace {

using namespace vellmark;
namespace zf = testkit::zmpfile;

constexpr std::uint32_t kSide = 128;
constexpr int kUnits = 400;
constexpr int kGuardClass = 3;

std::shared_ptr<const data::Table> table(int game) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = testkit::UnitRowCells(40, 2, 700)});
  bin.row(testkit::kHumans, {.name = "Guard",
                             .params = testkit::HumanRowCells(kGuardClass, 201),
                             .strings = {"Sword", "", "Helm"}});
  bin.row(testkit::kSpells,
          {.name = "Spark", .params = testkit::SpellRowCells({.mana = 3, .range = 4})});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=40"}});
  testkit::ItemRows(bin);
  auto made = testkit::TableOf(std::move(bin));
  if (!made) std::abort();
  auto t = std::make_shared<data::Table>(std::move(*made));
  t->UnitKeys = static_cast<std::uint8_t>(game);
  return t;
}

zmp::Map map(int game) {
  zf::MapLayout s = zf::basicMap(game, kSide, kSide);
  s.units.emplace();
  for (int i = 0; i < kUnits; ++i) {
    const auto id = static_cast<std::uint16_t>(i + 1);
    const std::uint32_t x = static_cast<std::uint32_t>(10 + (i % 40) * 2) << 8;
    const std::uint32_t y = static_cast<std::uint32_t>(10 + (i / 40) * 3) << 8;
    const auto owner = static_cast<std::uint32_t>(2 + i % 2);
    const bool person = i % 4 == 0;
    if (game == 0) {
      s.units->push_back(zf::unitRecord1({.x = x,
                                          .y = y,
                                          .class_id = static_cast<std::uint16_t>(person ? 3 : 40),
                                          .class_sub = static_cast<std::uint16_t>(person ? 0 : 2),
                                          .owner = owner,
                                          .unit_id = id}));
    } else {
      s.units->push_back(zf::unitRecord2({.x = x,
                                          .y = y,
                                          .flags = person ? 0x10u : 0u,
                                          .server_id = person ? 201u : 700u,
                                          .owner = owner,
                                          .unit_id = id}));
    }
  }
  std::vector<zf::Node> drops;
  for (const std::uint32_t cell : {100u, 110u}) {
    zf::Node n{.opcode = 65538, .id = static_cast<std::uint32_t>(drops.size() + 1)};
    n.values[0] = cell;
    n.values[1] = cell;
    drops.push_back(n);
  }
  s.script = zf::scriptSection(drops, {}, {});
  const zf::Bytes bytes = zf::build(s);
  auto m = game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
  if (!m) std::abort();
  return std::move(*m);
}

mapload::Party party() {
  mapload::Party p;
  for (int k = 0; k < 6; ++k) {
    mapload::PartyMember m;
    m.Name = "Member " + std::to_string(k);
    m.Hero.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
    m.Hero.Skill = {10, 5, 6, 7, 8, 9};
    m.Mage = k % 2 == 1;
    m.Profile = {.Fighter = !m.Mage, .HealthColumn = true};
    m.FigureDir = m.Mage ? "mmage" : "mfighter";
    m.WornItems[0] = {.Code = 0x0101};
    m.WornItems[1] = {.Code = 0x0401};
    m.CarriedItems = {{.Code = 0x0E01}, {.Code = 0x0E01}};
    p.push_back(std::move(m));
  }
  p[0].StartingHero = true;
  p[1].KnownSpells = 0b10;
  p[1].Book.State = 2;
  p[1].Book.Slots[0] = {.Range = 4, .Defensive = 0, .ManaCost = 3};
  p[2].MercenaryType = 3;
  p[2].Class = kGuardClass;
  return p;
}

void BM_StartCampaignMission(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const zmp::Map m = map(game);
  const auto t = table(game);
  const mapload::Party members = party();
  for (auto _ : state) {
    auto started = mapload::StartCampaignMission(&m, t, 2, members, 10);
    if (!started || started->World.entities.size() != kUnits + 6 || started->Start.Crowded != 0) {
      std::abort();
    }
    benchmark::DoNotOptimize(started);
  }
}
BENCHMARK(BM_StartCampaignMission)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
