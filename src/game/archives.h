// The opened install: its five resource archives as one game file system, the install folder
// itself for loose files, the edition match, and the screen-art library shared by everything
// built over this opening.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/match.h"
#include "errs/errs.h"
#include "installtext/installtext.h"
#include "vfs/source.h"
#include "vfs/vfs.h"

namespace vellmark::screenart {
class Library;
}

namespace vellmark::game {

// A game file system as an entry source.
class FSSource : public vfs::EntrySource {
 public:
  FSSource() = default;
  explicit FSSource(vfs::FS fs) : fs_(std::move(fs)) {}
  Result<std::vector<std::uint8_t>> ReadFile(std::string_view name) const override {
    return fs_.ReadFile(name);
  }
  const vfs::FS& fs() const { return fs_; }

 private:
  vfs::FS fs_;
};

// The archives' reader paired with the install's shared screen-art library: loaders handed
// this source use that library and its cache.
class installArt : public FSSource {
 public:
  installArt(vfs::FS fs, std::shared_ptr<screenart::Library> lib)
      : FSSource(std::move(fs)), lib_(std::move(lib)) {}
  const std::shared_ptr<screenart::Library>& lib() const { return lib_; }

 private:
  std::shared_ptr<screenart::Library> lib_;
};

struct Archives {
  std::string Root;    // as passed to OpenArchives
  vfs::FS Containers;  // main, graphics, scenario, world, movies
  vfs::FS Loose;       // the install folder, names resolved without regard to case
  base::Match Base;    // zero when detection failed
  std::shared_ptr<screenart::Library> art;

  // The matched edition's game, "kes1" when nothing was matched.
  std::string Game() const;
  // The host path of an install-relative name.
  Result<std::string> InstallPath(std::string_view name) const;
  // The archives as an entry source with the shared screen-art library.
  const installArt& ArtSource() const { return *art_source; }

  std::shared_ptr<const installArt> art_source;
};

// The five archives in the order they are opened.
const std::array<std::string_view, 5>& RequiredArchiveNames();

// The host path of an install-relative name, as spelled on disk; a name that does not exist is
// joined to the root unchanged. Fails only for a name with an empty, "." or ".." segment, or
// one that two entries differing only by case match.
Result<std::string> InstallFile(const std::string& root, std::string_view name);
// InstallFile, or the plain join when that fails.
std::string looseHostPath(const std::string& root, std::string_view name);
// A game file system over one more archive of the install ("patch.res").
Result<vfs::FS> openInstallContainers(const Archives& archives, std::string_view name);

// The code pages of the install's texts for its matched game; zero without archives.
installtext::TextCode textCodeOf(const Archives* archives);

}  // namespace vellmark::game
