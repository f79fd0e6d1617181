// The opened install: its five resource archives as one game file system, the install folder
// itself for loose files, and the edition match.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/match.h"
#include "errs/errs.h"
#include "vfs/source.h"
#include "vfs/vfs.h"

namespace vellmark::installpath {
class Resolver;
}

namespace vellmark::installinfo {

struct Archives {
  std::string Root;    // as passed to OpenArchives
  vfs::FS Containers;  // main, graphics, scenario, world, movies
  vfs::FS Loose;       // the install folder, names resolved without regard to case
  base::Match Base;    // zero when detection failed

  // The matched edition's game, "kes1" when nothing was matched.
  std::string Game() const;
};

// How an install archive is read, decided here for every opening of one: the movie archives
// (movies.res, video.res, video4.res, video8.res) and the sound effects (sfx.res), hundreds of
// megabytes of which a player wants one film or one sound at a time, entry by entry on demand; the
// others, read all through a session, whole when opened. Names are matched without regard to case.
vfs::Reading ArchiveReading(std::string_view name);
// A game file system over install archives given by host path, each read as ArchiveReading
// says of its file name.
Result<vfs::FS> OpenInstallArchives(std::span<const std::string> paths);

// The five archives in the order they are opened.
const std::array<std::string_view, 5>& RequiredArchiveNames();

// The host path of an install-relative name, as spelled on disk; a name that does not exist is
// joined to the root unchanged. Fails only for a name with an empty, "." or ".." segment, or
// one that two entries differing only by case match.
Result<std::string> InstallFile(const std::string& root, std::string_view name);
// InstallFile, or the plain join when that fails.
std::string looseHostPath(const std::string& root, std::string_view name);
// Opens the five archives below root and the install folder for loose files, and detects the
// edition, leaving the match zero when detection fails (start-up, which has detected already,
// uses OpenArchivesAt). The resolver's and the archives'
// failures are returned unchanged.
Result<std::shared_ptr<const Archives>> OpenArchives(const std::string& root);

// OpenArchives through a resolver already made, with an edition already detected (zero when
// detection failed): nothing is detected again.
Result<std::shared_ptr<const Archives>> OpenArchivesAt(const installpath::Resolver& r,
                                                       base::Match detected);

// A game file system over one more archive of the install ("patch.res").
Result<vfs::FS> openInstallContainers(const Archives& archives, std::string_view name);

}  // namespace vellmark::installinfo
