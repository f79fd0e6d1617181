// The write fence: the program never changes an installed game. Before any write, callers ask
// whether the target lies inside an install (one they name, or any folder above the target
// that holds the install's archives), with physical path helpers that see through links.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::hostfile {

// Every refusal wraps this failure.
inline constexpr errs::Kind ErrFencedWrite{"refusing to write original-format save under"};

struct Fence {
  // File names whose joint presence marks a folder as an install; compared without case.
  std::vector<std::string> names;

  // Whether the folder is an install. A name present as a folder does not count.
  errs::Result<bool> IsInstall(const std::string& dir) const;
  // The nearest folder at or above the path that is an install.
  errs::Result<std::optional<std::string>> InstallAncestor(const std::string& path) const;
  // None when a write into the target folder may go ahead, else a refusal (wrapping
  // ErrFencedWrite) or a failure. `installs` are the read-only installs in use; empty entries
  // are skipped.
  Status RefuseOriginalWriteTargets(const std::string& target,
                                    const std::vector<std::string>& installs) const;
};

// The fence of the game's installs: its five main archives.
Fence installFence();

// The path made absolute, cleaned, and resolved through the links of its longest existing
// leading part; the part that does not exist yet is kept as written.
errs::Result<std::string> ResolvePath(const std::string& path);

// Whether `path`, or a folder above it, is physically the folder `dir` (by file identity).
errs::Result<bool> SameOrDescendantPhysical(const std::string& dir, const std::string& path);

// Whether `path` is `dir` or lies inside it, compared as text without regard to case. "\" and
// "/" both separate, so "C:\Games\Game1" does not contain "C:\Games\Game12" and a drive root
// contains every path on the drive.
bool InsideDir(std::string_view dir, std::string_view path);

}  // namespace vellmark::hostfile
