// Decoding a full-size synthetic map of each game: opening alone, and opening with the
// script, loot and enchantment views that loading a mission asks for.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

#include "formats/zmp/map.h"
#include "testkit/zmp_builder.h"

namespace {

using namespace vellmark;
namespace zf = testkit::zmpfile;

constexpr std::uint32_t kSide = 256;
constexpr int kUnits = 500;
constexpr int kObjects = 400;
constexpr int kLoot = 200;
constexpr int kMarkers = 100;
constexpr int kNodes = 150;
constexpr int kTriggers = 100;

zf::Bytes bigMap(int game) {
  zf::MapLayout s = zf::basicMap(game, kSide, kSide);
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    s.tiles[i] = static_cast<std::uint16_t>((i * 7) & 0x03FF);
    s.altitudes[i] = static_cast<std::uint8_t>(i % 97);
  }
  s.overlay = zf::Bytes(kSide * kSide, 0);
  s.objects.emplace();
  for (int i = 0; i < kObjects; ++i) {
    zf::Object o{.x = static_cast<std::uint32_t>(i),
                 .y = 3,
                 .kind = i % 10 == 0 ? 0x21u : 5u,
                 .key = static_cast<std::uint16_t>(i)};
    if (o.kind == 0x21) o.ext = std::array<std::uint8_t, 8>{2, 0, 0, 0, 2, 0, 0, 0};
    s.objects->push_back(zf::objectRecord(o));
  }
  s.units.emplace();
  for (int i = 0; i < kUnits; ++i) {
    const auto id = static_cast<std::uint16_t>(i + 1);
    s.units->push_back(game == 1 ? zf::unitRecord2({.x = id * 256u, .unit_id = id})
                                 : zf::unitRecord1({.x = id * 256u, .unit_id = id}));
  }
  s.loot.emplace();
  for (int i = 0; i < kLoot; ++i) {
    s.loot->push_back(zf::lootRecord(
        {.owner = static_cast<std::uint32_t>(i % 2 ? i : 0), .items = {{.code = 1}, {.code = 2}}},
        true));
  }
  s.markers.emplace();
  for (int i = 0; i < kMarkers; ++i) {
    s.markers->push_back(zf::markerRecord({.x = 3,
                                           .y = 4,
                                           .a = static_cast<std::uint16_t>(i % 3 == 0 ? 1 : 8),
                                           .b = static_cast<std::uint16_t>(i),
                                           .elements = {{1, 1, 0}, {2, 2, 0}}}));
  }
  std::vector<zf::Node> nodes(kNodes, zf::Node{.label = "node", .opcode = 2, .id = 1});
  std::vector<zf::Trigger7> triggers(kTriggers, zf::Trigger7{.name = "trigger", .left = {1, 2, 3}});
  s.script = zf::scriptSection(nodes, nodes, triggers);
  return zf::build(s);
}

const zf::Bytes& mapOf(int game) {
  static const zf::Bytes maps[2] = {bigMap(0), bigMap(1)};
  return maps[game];
}

auto openOf(int game) {
  return game == 1 ? zmp::OpenKES2 : zmp::Open;
}

void BM_Open(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const zf::Bytes& file = mapOf(game);
  for (auto _ : state) {
    auto m = openOf(game)(file);
    if (!m) std::abort();
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_OpenWithViews(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const zf::Bytes& file = mapOf(game);
  for (auto _ : state) {
    auto m = openOf(game)(file);
    if (!m) std::abort();
    auto script = m->Script();
    auto loot = m->Loot();
    auto traps = m->CellBindings();
    auto casters = m->BuildingCasters();
    if (!script || !loot || !traps) std::abort();
    benchmark::DoNotOptimize(script);
    benchmark::DoNotOptimize(loot);
    benchmark::DoNotOptimize(casters);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenWithViews)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
