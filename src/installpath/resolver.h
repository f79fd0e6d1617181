// Install-relative names resolved against a host folder without regard to case.
//
// The game was made for a file system that ignores case and spells its own files in several
// cases. A Resolver walks a name (Data/Maps/foo.zmp, "\" or "/" as separator) segment by
// segment below its root, prefers an exact match, else the one entry that matches under the
// host fold, and refuses a name that matches two entries differing only by case. Folder
// listings are cached; a miss re-reads the folder once. A resolver may be shared by threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "platform/hostread.h"

namespace vellmark::installpath {

using Bytes = std::vector<std::uint8_t>;

// The three host operations, each taking an install-relative name ("." is the root folder).
struct HostOps {
  std::function<Result<std::vector<platform::DirEntry>>(const std::string& rel)> read;
  std::function<Result<platform::FilePtr>(const std::string& rel)> open;
  std::function<Result<platform::FileInfo>(const std::string& rel)> stat;
};

// The result of a resolution: the name as really spelled ("/" between segments) and whether
// its last segment is a folder.
struct Entry {
  std::string Rel;
  bool Dir = false;
};

// A case conflict: reports itself as ErrAmbiguous and nothing else.
inline constexpr errs::Kind ErrAmbiguous{"names differ only by case"};

// The payload of a case-conflict failure.
struct AmbiguousError {
  std::string Dir;                 // host path of the folder searched
  std::string Name;                // the segment asked for
  std::vector<std::string> Names;  // the entries that match it without case, sorted
};

// The resolver's fold of a name: the host fold.
std::string Fold(std::string_view name);

class Resolver {
 public:
  // A resolver over the given host operations (the real host's: New).
  Resolver(std::string root, HostOps ops);
  ~Resolver();
  Resolver(Resolver&&) noexcept;
  Resolver& operator=(Resolver&&) noexcept;

  const std::string& Root() const { return root_; }

  // The name as spelled on disk, or: the "resolve" invalid-argument path failure for a name
  // with an empty, "." or ".." segment; an AmbiguousError; the "open" not-exist path failure;
  // the host's failure to list a folder on the way.
  Result<Entry> Resolve(std::string_view name) const;
  // Resolve's Rel. Case conflicts and invalid names fail; any other failure gives the name
  // back with "/" separators so that the caller's host operation fails in the host's words.
  Result<std::string> Name(std::string_view name) const;
  // The host path of Name.
  Result<std::string> Path(std::string_view name) const;
  Result<platform::FilePtr> Open(std::string_view name) const;
  Result<platform::FileInfo> Stat(std::string_view name) const;
  Result<Bytes> ReadFile(std::string_view name) const;

 private:
  struct Cache;
  struct Listing;
  Result<std::shared_ptr<const Listing>> list(const std::string& dir, bool refresh) const;
  Result<platform::DirEntry> child(const std::string& dir, std::string_view seg) const;

  std::string root_;
  HostOps ops;
  std::unique_ptr<Cache> cache;
};

// A resolver over the host file system below root (used as given: not cleaned, not made
// absolute).
Resolver New(std::string root);

// The host path of an install-relative name below root: the root for ".", else the two
// joined and cleaned, with "\" taken as a separator.
std::string hostJoin(std::string_view root, std::string_view name);

}  // namespace vellmark::installpath
