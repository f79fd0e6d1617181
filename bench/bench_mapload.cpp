// Making a world from a full-size synthetic map of each game: 500 placements of creatures,
// persons and units of no row, with owned gold and potions, ground sacks and structures, and a
// definition table built the same way the tests build theirs.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "data/table.h"
#include "formats/zmp/map.h"
#include "mapload/roster.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"
#include "testkit/zmp_builder.h"

namespace {

using namespace vellmark;
namespace zf = testkit::zmpfile;

constexpr std::uint32_t kSide = 256;
constexpr int kUnits = 500;
constexpr int kObjects = 100;
constexpr int kLoot = 100;

data::Table table(int game) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = testkit::UnitRowCells(40, 2, 700)});
  bin.row(testkit::kUnits, {.name = "Ghost", .params = testkit::UnitRowCells(40, 1, 0)});
  bin.row(testkit::kHumans, {.name = "Guard",
                             .params = testkit::HumanRowCells(3, 201),
                             .strings = {"Sword", "", "Helm"}});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=40"}});
  for (int row = 1; row <= 8; ++row) {
    bin.row(testkit::kBuildings,
            {.name = "B" + std::to_string(row), .params = {2, 2, 0, 300, 0xF, 0xF}});
  }
  testkit::ItemRows(bin);
  auto made = testkit::TableOf(std::move(bin));
  if (!made) std::abort();
  data::Table t = std::move(*made);
  t.UnitKeys = static_cast<std::uint8_t>(game);
  t.CarryStockOnly = game == 1;
  return t;
}

zmp::Map bigMap(int game) {
  zf::MapLayout s = zf::basicMap(game, kSide, kSide);
  s.units.emplace();
  for (int i = 0; i < kUnits; ++i) {
    const auto id = static_cast<std::uint16_t>(i + 1);
    const std::uint32_t x = static_cast<std::uint32_t>(4 + (i % 50) * 5) << 8;
    const std::uint32_t y = static_cast<std::uint32_t>(4 + (i / 50) * 5) << 8;
    const int kind = i % 3;  // a creature, a person, a unit of no row
    if (game == 0) {
      zf::Unit1 u{.x = x, .y = y, .owner = static_cast<std::uint32_t>(1 + i % 2), .unit_id = id};
      u.class_id = kind == 0 ? 40 : kind == 1 ? 3 : 77;
      u.class_sub = kind == 0 ? 2 : 9;
      s.units->push_back(zf::unitRecord1(u));
    } else {
      zf::Unit2 u{.x = x, .y = y, .owner = static_cast<std::uint32_t>(1 + i % 2), .unit_id = id};
      u.flags = kind == 1 ? 0x10 : 0;
      u.server_id = kind == 0 ? 700 : kind == 1 ? 201 : 999;
      s.units->push_back(zf::unitRecord2(u));
    }
  }
  s.objects.emplace();
  for (int i = 0; i < kObjects; ++i) {
    s.objects->push_back(zf::objectRecord({.x = static_cast<std::uint32_t>(2 + (i % 50) * 5) << 8,
                                           .y = static_cast<std::uint32_t>(2 + (i / 50) * 5) << 8,
                                           .kind = static_cast<std::uint32_t>(1 + i % 8),
                                           .field0c = 1}));
  }
  s.loot.emplace();
  for (int i = 0; i < kLoot; ++i) {
    // Half lie on the ground, half are owned by creatures and marked for use.
    if (i % 2 == 0) {
      s.loot->push_back(zf::lootRecord({.x = static_cast<std::uint32_t>(1 + i) << 8,
                                        .y = 200 << 8,
                                        .gold = 10,
                                        .items = {{0x0E01}}},
                                       true));
    } else {
      s.loot->push_back(zf::lootRecord(
          {.owner = static_cast<std::uint32_t>(1 + 3 * i), .gold = 5, .items = {{0x0E01, 1, 0}}},
          true));
    }
  }
  const zf::Bytes bytes = zf::build(s);
  auto map = game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
  if (!map) std::abort();
  return std::move(*map);
}

void BM_FromZMPRoster(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const zmp::Map map = bigMap(game);
  const data::Table t = table(game);
  for (auto _ : state) {
    auto made = mapload::FromZMPRoster(&map, &t, 2);
    if (!made || made->World.entities.size() != kUnits) std::abort();
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_FromZMPRoster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
