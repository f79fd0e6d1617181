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

}  // namespace vellmark::game
