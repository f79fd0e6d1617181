// Applying the mods' body-choice file to the install's body list: the cost must grow with the
// file's length, not with its square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/bodies.h"
#include "game/bodylist.h"

namespace {

using namespace vellmark;

// A file of n records, a quarter of each kind, every key distinct.
std::vector<std::uint8_t> choiceFile(std::int64_t n) {
  std::string text;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i / 4 + 1);
    switch (i % 4) {
      case 0:
        text += "row " + k + " 1\n";
        break;
      case 1:
        text += "weapon " + k + " w" + k + "\n";
        break;
      case 2:
        text += "body b" + k + " 1\n";
        break;
      default:
        text += "bare b" + k + " 1\n";
        break;
    }
  }
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void BM_ApplyBodyChoice(benchmark::State& state) {
  const std::vector<std::uint8_t> file = choiceFile(state.range(0));
  const data::BodyList base(std::vector<data::HeroBody>{"unarmed", "swordsman", "mage"});
  for (auto _ : state) {
    data::BodyList out = game::applyBodyChoice(base, file);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyBodyChoice)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
