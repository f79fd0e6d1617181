// Opening a synthetic install of each game (its five archives, the install folder and the
// edition detection) and reading a mission's definition tables from it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/install.h"
#include "game/definitions.h"
#include "gameid/gameid.h"
#include "installinfo/archives.h"
#include "testkit/game_install.h"
#include "testkit/tempdir.h"

namespace {

using namespace vellmark;

// One install of each game, written once for the whole run.
const std::string& installRoot(int game) {
  static testkit::TempDir dir;
  auto write = [](gameid::GameId g) {
    const std::string name(gameid::Name(g));
    return testkit::GameInstall(name).writeTo(dir, name);
  };
  static const gameid::PerGame<std::string> roots = {
      {write(gameid::GameId::kes1), write(gameid::GameId::kes2)}};
  return roots[static_cast<gameid::GameId>(game)];
}

void BM_OpenArchives(benchmark::State& state) {
  const std::string& root = installRoot(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto a = installinfo::OpenArchives(root);
    if (!a) std::abort();
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_OpenArchives)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadDefinitions(benchmark::State& state) {
  auto a = installinfo::OpenArchives(installRoot(static_cast<int>(state.range(0))));
  if (!a) std::abort();
  const vfs::FS& src = (*a)->Containers;
  for (auto _ : state) {
    auto d = game::LoadDefinitionsOf(&src, (*a)->Base.Profile);
    if (!d) std::abort();
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_LoadDefinitions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OpenAndLoad(benchmark::State& state) {
  const std::string& root = installRoot(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto a = installinfo::OpenArchives(root);
    if (!a) std::abort();
    const vfs::FS& src = (*a)->Containers;
    auto d = game::LoadDefinitionsOf(&src, (*a)->Base.Profile);
    if (!d) std::abort();
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_OpenAndLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
