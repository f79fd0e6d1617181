// The install as the front-end package sees it: its edition, and its opened archives.
#pragma once

#include <memory>
#include <string>

#include "base/match.h"
#include "errs/errs.h"
#include "installinfo/installinfo.h"

namespace vellmark::game {

// Detect and Inspect of the install package, on an asset root.
Result<base::Match> DetectBase(const std::string& root);
installinfo::Info InspectInstall(const std::string& root);
// The edition identifier of the install: the detected profile's, else "kes1".
std::string BaseID(const std::string& root);

// The install's five opened main archives with their edition match (game/archives.h).
struct Archives;
// Opens the five archives below root, the install folder for loose files, and the shared
// screen-art library; detects the edition, leaving the match zero when detection fails. The
// resolver's and the archives' failures are returned unchanged.
Result<std::shared_ptr<const Archives>> OpenArchives(const std::string& root);

}  // namespace vellmark::game
