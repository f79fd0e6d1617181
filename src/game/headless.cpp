#include "game/headless.h"

#include "unitext/unitext.h"

namespace vellmark::game {
namespace {

std::string normal(std::string_view s, std::string_view fallback) {
  std::string t = unitext::lower(unitext::trimSpace(s));
  return t.empty() ? std::string(fallback) : t;
}

}  // namespace

std::string HeadlessScenario::StageName() const {
  return normal(Stage, "frontend");
}
std::string HeadlessScenario::AssetSource() const {
  return normal(Assets, "install");
}

// The runner waits for its subsystem.

Result<HeadlessScenario> ReadHeadlessScenario(const std::string&) {
  return errs::fail(Error(ErrHeadlessNotBuilt));
}

Result<PlayWorld> BuildWorld(const HeadlessWorldSpec&) {
  return errs::fail(Error(ErrHeadlessNotBuilt));
}

Result<StartedMission> StartScenarioMission(const std::shared_ptr<const installinfo::Archives>&,
                                            const HeadlessScenario&) {
  return errs::fail(Error(ErrHeadlessNotBuilt));
}

Status RunPlayScenario(PlayWorld&, std::ostream&, std::ostream&, const HeadlessScenario&) {
  return errs::fail(Error(ErrHeadlessNotBuilt));
}

Status RunHeadlessScenario(FrontEnd&, ui::App&, std::ostream&, std::ostream&,
                           const HeadlessScenario&) {
  return errs::fail(Error(ErrHeadlessNotBuilt));
}

}  // namespace vellmark::game
