// The opened install: its five resource archives as one game file system, the install folder
// itself for loose files, and the edition match.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/match.h"
#include "errs/errs.h"
#include "vfs/source.h"
#include "vfs/vfs.h"

namespace vellmark::installinfo {

struct Archives {
  std::string Root;    // as passed to OpenArchives
  vfs::FS Containers;  // main, graphics, scenario, world, movies
  vfs::FS Loose;       // the install folder, names resolved without regard to case
  base::Match Base;    // zero when detection failed

  // The matched edition's game, "kes1" when nothing was matched.
  std::string Game() const;
  // The host path of an install-relative name.
  Result<std::string> InstallPath(std::string_view name) const;
};

// The five archives in the order they are opened.
const std::array<std::string_view, 5>& RequiredArchiveNames();

// The host path of an install-relative name, as spelled on disk; a name that does not exist is
// joined to the root unchanged. Fails only for a name with an empty, "." or ".." segment, or
// one that two entries differing only by case match.
Result<std::string> InstallFile(const std::string& root, std::string_view name);
// InstallFile, or the plain join when that fails.
std::string looseHostPath(const std::string& root, std::string_view name);
// Opens the five archives below root and the install folder for loose files, and detects the
// edition, leaving the match zero when detection fails. The resolver's and the archives'
// failures are returned unchanged.
Result<std::shared_ptr<const Archives>> OpenArchives(const std::string& root);

// A game file system over one more archive of the install ("patch.res").
Result<vfs::FS> openInstallContainers(const Archives& archives, std::string_view name);

}  // namespace vellmark::installinfo
