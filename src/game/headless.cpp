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

}  // namespace vellmark::game
