// Headless scenarios as start-up runs them: reading one, and the stages that run it without
// a window. The runner is not built yet; these are the operations start-up relies on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "game/install.h"
#include "installinfo/archives.h"

namespace vellmark::ui {
class App;
}

namespace vellmark::game {

class FrontEnd;

inline constexpr errs::Kind ErrHeadlessNotBuilt{"headless scenarios are not available yet"};

struct HeadlessUnitSpec;
struct HeadlessStep;

// The synthetic world a scenario may describe instead of an install.
struct HeadlessWorldSpec {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::uint64_t Seed = 0;
  std::vector<std::shared_ptr<const HeadlessUnitSpec>> Units;
};

struct HeadlessScenario {
  std::int64_t Version = 0;
  std::string Stage;
  std::string Assets;
  std::int64_t Mission = 0;
  std::int64_t Difficulty = 0;
  bool Mage = false;
  HeadlessWorldSpec World;
  std::string Window;
  std::string OriginalSaves;
  std::string Saves;
  std::vector<std::shared_ptr<const HeadlessStep>> Steps;

  // Stage trimmed and lower-cased, "frontend" when empty.
  std::string StageName() const;
  // Assets trimmed and lower-cased, "install" when empty.
  std::string AssetSource() const;
};

// Reads a scenario file strictly. Not built yet: fails with ErrHeadlessNotBuilt.
Result<HeadlessScenario> ReadHeadlessScenario(const std::string& path);

// A world the play steps run on, with what the start-up reports of it.
struct PlayWorld {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::size_t Units = 0;        // every unit of the world, the party included
  std::size_t Party = 0;        // the party's size
  std::size_t Unsupported = 0;  // the script arms this build cannot run; 0 without a script
  std::shared_ptr<void> State;  // the simulation's own
};

// The synthetic world of a scenario.
Result<PlayWorld> BuildWorld(const HeadlessWorldSpec& spec);

// A scenario's mission started on an install.
struct ScenarioMission {
  std::int64_t Number = 0;
  std::string Address;
  std::optional<Error> RaiseErr;  // the mission script's decoding failure
};
struct StartedMission {
  PlayWorld World;
  ScenarioMission Mission;
};
Result<StartedMission> StartScenarioMission(
    const std::shared_ptr<const installinfo::Archives>& archives, const HeadlessScenario& scenario);

// Runs the scenario's steps on a world; answers the first failure.
Status RunPlayScenario(PlayWorld& world, std::ostream& out, std::ostream& err,
                       const HeadlessScenario& scenario);
// Drives the application object through the scenario's steps without a window.
Status RunHeadlessScenario(FrontEnd& fe, ui::App& app, std::ostream& out, std::ostream& err,
                           const HeadlessScenario& scenario);

}  // namespace vellmark::game
