// Items: a unit taking a 200-item sack into its pack, and the byte form of a world whose 500
// units carry 20 stacks each (the item state is most of that form).
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/byteform.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

sim::ItemInstance benchItem(int i) {
  return sim::ItemInstance{.Code = static_cast<std::uint16_t>(0x0100 + i % 25),
                           .Kind = static_cast<std::uint8_t>(i % 3),
                           .Effects = {{7, 1, static_cast<std::uint32_t>(i % 4)}},
                           .Price = 10 + i % 7};
}

// One unit beside a sack of 200 items of 25 codes, so that most items join a held stack.
sim::World sackWorld(int game) {
  sim::World w = testkit::simWorld({testkit::simUnit(1, 2, 2)},
                                   game == 1 ? testkit::dialectScript(1) : nullptr, 16, 16, 3);
  std::vector<sim::ItemInstance> items;
  for (int i = 0; i < 200; ++i) items.push_back(benchItem(i));
  if (!sim::pourSack(w, 3, 3, 100, items)) w.sacks.clear();
  return w;
}

void BM_TakeSack(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const sim::World start = sackWorld(game);
  for (auto _ : state) {
    state.PauseTiming();
    sim::World w = start;
    state.ResumeTiming();
    auto st = sim::TakeSack(w, 1, 3, 3);
    if (!st) {
      state.SkipWithError(st.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(w.carried);
  }
  state.SetLabel(game == 0 ? "game 1" : "game 2");
}

BENCHMARK(BM_TakeSack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

sim::World packedWorld(int game) {
  std::vector<sim::Entity> list;
  for (int i = 0; i < 500; ++i) {
    list.push_back(testkit::simUnit(static_cast<sim::EntityID>(i + 1), (i % 60) + 2,
                                    (i / 60) * 2 + 2, static_cast<std::uint32_t>(1 + i % 3)));
  }
  sim::World w =
      testkit::simWorld(list, game == 1 ? testkit::dialectScript(1) : nullptr, 64, 64, 7);
  for (std::size_t u = 0; u < w.carried.size(); ++u) {
    for (int s = 0; s < 20; ++s) {
      w.carried[u].push_back(sim::ItemStack{benchItem(s), static_cast<std::uint32_t>(1 + s)});
    }
  }
  return w;
}

void BM_ItemStateEncode(benchmark::State& state) {
  const sim::World w = packedWorld(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto form = sim::MarshalBinary(w);
    if (!form) {
      state.SkipWithError(form.error().message().c_str());
      return;
    }
    bytes = form->size();
    benchmark::DoNotOptimize(form->data());
  }
  state.counters["form_bytes"] = static_cast<double>(bytes);
}

void BM_ItemStateDecode(benchmark::State& state) {
  const sim::World w = packedWorld(static_cast<int>(state.range(0)));
  auto form = sim::MarshalBinary(w);
  if (!form) {
    state.SkipWithError(form.error().message().c_str());
    return;
  }
  const sim::World blank = packedWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    sim::World target = blank;
    state.ResumeTiming();
    auto st = sim::UnmarshalBinary(target, *form);
    if (!st) {
      state.SkipWithError(st.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(target.carried);
  }
}

// The working copy an all-or-nothing item change makes when a step may fail after the first
// change: the whole world of 500 packed units.
void BM_WorldCopy(benchmark::State& state) {
  const sim::World w = packedWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    sim::World copy = w;
    benchmark::DoNotOptimize(copy.carried);
  }
}

BENCHMARK(BM_WorldCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemStateEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemStateDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
