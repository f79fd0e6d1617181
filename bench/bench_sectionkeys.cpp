// Listing the keys of a sectioned install text: each key once, without regard to case; the
// cost must grow with the number of keys, not with its square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "installtext/installtext.h"

namespace {

using namespace vellmark;

void BM_SectionKeys(benchmark::State& state) {
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    text += "#Event" + std::to_string(i) + "\r\nbody\r\n";
  }
  installtext::LineText t;
  t.row = &installtext::textrows::missionText;
  t.bytes.assign(text.begin(), text.end());
  t.ok = true;
  for (auto _ : state) {
    auto keys = t.sectionKeys();
    if (keys.size() != static_cast<std::size_t>(state.range(0))) std::abort();
    benchmark::DoNotOptimize(keys);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SectionKeys)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
