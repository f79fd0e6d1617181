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

Result<std::shared_ptr<const Archives>> OpenArchives(const std::string&) {
  return errs::fail(Error(ErrArchivesNotBuilt));
}

}  // namespace vellmark::game
