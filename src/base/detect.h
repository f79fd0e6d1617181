// Edition detection: whether a folder is an install, of which game, and which edition it
// matches, exactly by the build of its main archive or else by the archive's language.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "base/match.h"
#include "base/profile.h"
#include "errs/errs.h"

namespace vellmark::installpath {
class Resolver;
}

namespace vellmark::base {

// Tells the language of a main archive from its host path ("english", "russian", ...).
using LanguageReader = std::function<std::string(const std::string& main_path)>;

// Detects the install below root (a host path, used as given) against the profiles, in order.
// The language reader may be empty. Failures: NotInstallError, PartialError, the resolver's
// case conflict, and the host's failures to describe or read main.res.
Result<Match> DetectIn(const std::string& root, std::span<const Profile> profiles,
                       const LanguageReader& language);

// DetectIn through a resolver of the caller's (whose root is the install's), so that every look
// at the host goes through its operations.
Result<Match> DetectWith(const installpath::Resolver& r, std::span<const Profile> profiles,
                         const LanguageReader& language);

// DetectIn with the built-in editions table.
Result<Match> Detect(const std::string& root, const LanguageReader& language);

}  // namespace vellmark::base
