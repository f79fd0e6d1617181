// The headless scenario reader on arbitrary bytes: the key check and the strict decoder never
// crash, a scenario that reads validates again, and a small synthetic one builds and runs its
// short steps.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "game/headless.h"

using namespace vellmark;

namespace {

// Steps that end within a few ticks, so one input stays fast.
bool shortRun(const game::HeadlessScenario& sc) {
  if (sc.World && (sc.World->Width > 64 || sc.World->Height > 64)) return false;
  for (const game::HeadlessStep& s : sc.Steps) {
    const std::string c = s.CommandName();
    if (c == "wait_until" || c == "pick_item" || s.Ticks > 50) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)game::checkScenarioKeys(text);
  auto sc = game::DecodeHeadlessScenario(text, "/f");
  if (!sc) return 0;
  if (sc->StageName() != "mission") return 0;
  // Paths belong to the front end, so a mission scenario validates the same after resolving.
  if (!game::Validate(*sc)) __builtin_trap();
  if (sc->AssetSource() != "synthetic" || !shortRun(*sc)) return 0;
  auto pw = game::BuildWorld(sc->World);
  if (!pw) return 0;
  std::ostringstream out, err;
  (void)game::RunPlayScenario(*pw, out, err, *sc);
  return 0;
}
