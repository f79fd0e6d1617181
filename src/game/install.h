// The install as start-up finds it, made once and handed down to every stage: its folder, the
// resolver that spells names as the disk does, the edition detected there (or why detection
// failed) and the language of its main archive. Its archives, and the screen art over them, are
// opened once on first use with that edition; copies of the value share them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/match.h"
#include "errs/errs.h"
#include "installinfo/archives.h"
#include "installinfo/lazy.h"
#include "installpath/resolver.h"

namespace vellmark::screens {
struct InstallArt;
}

namespace vellmark::game {

struct Install {
  std::string Root;
  std::shared_ptr<const installpath::Resolver> Resolver;
  base::Match Base;                // zero when detection failed
  std::optional<Error> DetectErr;  // detection's failure
  std::string Language;            // the main archive's, when detection succeeded

  using ArchivesPtr = std::shared_ptr<const installinfo::Archives>;
  using ArtPtr = std::shared_ptr<const screens::InstallArt>;
  std::shared_ptr<const installinfo::LazyLoad<ArchivesPtr>> archives;
  std::shared_ptr<const installinfo::LazyLoad<ArtPtr>> art;

  // The detected edition's identifier, else the first game's.
  std::string BaseID() const;
};

// The install below root on the host; detects its edition once.
Install OpenInstall(const std::string& root);
// The same through a resolver of the caller's: every look at the host the detection and the
// opening of the archives make goes through its operations.
Install OpenInstallWith(installpath::Resolver resolver);

// The install's archives and their screen art, opened on the first call; the same failure is
// given to every later caller.
Result<Install::ArchivesPtr> ArchivesOf(const Install& install);
Result<Install::ArtPtr> ArtOf(const Install& install);

}  // namespace vellmark::game
