// The game file system: one namespace over the overlay, the resource archives and host
// folders, searched in that order.
//
// A name is an archive's identity, "/" and a path inside it (graphics/units/orc.256 is
// units/orc.256 of graphics.res). Names are folded before lookup ("\" to "/", ASCII capitals
// to small). Host folders answer the whole name, resolved without regard to case below each
// root in turn, so unpacked files can stand in for an archive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errs/errs.h"
#include "vfs/source.h"

namespace vellmark::vfs {

// Where a name was found.
enum class Tier : int { None = 0, Archive = 1, Dir = 2 };
// "archive", "dir", or "none" for any other value.
std::string_view String(Tier t);

struct Source {
  vfs::Tier Tier = vfs::Tier::None;
  std::string Identity;  // the archive's identity; empty for a host folder
  int Index = 0;         // position in the archive list, or in the folder root list

  bool operator==(const Source&) const = default;
};

// One file of the archives' listing.
struct Entry {
  std::string Address;  // identity "/" path
  vfs::Source Source;
  std::int64_t Size = 0;

  bool operator==(const Entry&) const = default;
};

// How an archive is read: whole into memory when opened, or entry by entry from its host file
// when an entry is asked for.
enum class Reading : int { Whole = 0, OnDemand = 1 };
struct ArchivePath {
  std::string Path;  // host path
  Reading How = Reading::Whole;
};

// Serves the bytes of an overlay name.
using Loader = std::function<Result<Bytes>()>;

class FS final : public EntrySource {
 public:
  FS();
  ~FS() override;
  FS(const FS&);
  FS& operator=(const FS&);
  FS(FS&&) noexcept;
  FS& operator=(FS&&) noexcept;

  // The bytes of a name from the first tier that holds it, or the "readfile" not-exist path
  // failure (with the name as given); an archive's or the host's own failure when the tier
  // holding the name cannot give its bytes; the resolver's case-conflict failure.
  Result<Bytes> ReadFile(std::string_view name) const override;
  // Serves a name from a loader, whatever the archives and folders hold. Only while setting
  // the file system up: there is no lock against readers.
  void Overlay(std::string_view name, Loader loader);
  // A file system sharing this one's archives and folder roots with its own copy of the
  // overlay.
  FS Fork() const;
  // The archives' files, each address once (the first archive of an identity wins), sorted by
  // address. Folders and overlays are not listed.
  std::vector<Entry> Entries() const;
  // Where ReadFile would find a name among the archives and folders (the overlay is not
  // consulted), or nothing.
  std::optional<Source> Locate(std::string_view name) const;

  struct Shared;  // archives and folder roots, never changed after opening

 private:
  friend Result<FS> OpenEach(std::span<const ArchivePath>, std::span<const std::string>);
  std::shared_ptr<const Shared> shared;
  std::optional<std::unordered_map<std::string, Loader>> overlay;
};

// Opens each archive as it says; the folder roots are searched in the order given. Fails on the
// first archive that cannot be named or opened.
Result<FS> OpenEach(std::span<const ArchivePath> archives, std::span<const std::string> dirs);

// Opens every archive whole into memory; the folder roots are searched in the order given.
// Fails on the first archive that cannot be named or opened.
Result<FS> Open(std::span<const std::string> archives, std::span<const std::string> dirs);
// The same, reading each archive's files from its host file on demand.
Result<FS> OpenFileBacked(std::span<const std::string> archives, std::span<const std::string> dirs);

// The identity of an archive from its host path: the base name up to its first ".", folded,
// at most 15 bytes (graphics.res is graphics).
Result<std::string> Identity(std::string_view host_path);

// The code-page helpers of the archive format, for readers of install texts.
std::string DecodeText(std::span<const std::uint8_t> bytes);
Bytes WindowsCyrillicToDOS(std::span<const std::uint8_t> bytes);
Bytes DOSCyrillicToWindows(std::span<const std::uint8_t> bytes);

}  // namespace vellmark::vfs
