#include "game/install.h"

namespace vellmark::game {

Result<base::Match> DetectBase(const std::string& root) {
  return installinfo::Detect(root);
}

installinfo::Info InspectInstall(const std::string& root) {
  return installinfo::Inspect(root);
}

std::string BaseID(const std::string& root) {
  return InspectInstall(root).BaseID();
}

}  // namespace vellmark::game
