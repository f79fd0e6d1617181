// The screens' art: the built-in screen-art descriptions of both games (which install pictures
// each front-end and HUD screen draws), loading a screen's art through the screen-art
// library, and the install pictures, masks and sprite sheets that library reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "image/image.h"
#include "installtext/installtext.h"
#include "screenart/screenart.h"
#include "vfs/source.h"

namespace vellmark::installinfo {
struct Archives;
}

namespace vellmark::screens {

struct CutsceneLibraryLayout {
  screenart::Rect Panel;
  screenart::Rect Title;
  std::int64_t Rows = 0;
  screenart::Point ListAt;
  std::int64_t ListWidth = 0;
  std::int64_t ListHeight = 0;
  screenart::Rect OK;
  screenart::Rect Cancel;
  std::vector<std::string> Cite;
};

struct ScreenManifest {
  std::string Screen;
  std::vector<screenart::Entry> Art;
  std::optional<CutsceneLibraryLayout> CutsceneList;
  std::vector<std::string> Cite;
};

struct Screens {
  std::string Name;
  std::vector<ScreenManifest> Manifests;
  std::vector<std::string> Cite;

  // The entries of the first manifest of that name; empty when there is none.
  std::span<const screenart::Entry> Art(std::string_view screen) const;
  // The layout of the "menu-media" manifest, when it has one.
  std::optional<CutsceneLibraryLayout> CutsceneLibrary() const;
};

// Decodes and checks a description: unknown fields are refused, data after the description
// is not read.
Result<Screens> decodeScreens(std::span<const std::uint8_t> bytes);
// decodeScreens, stopping the program on failure: the built-in descriptions are part of it.
Screens mustDecodeScreens(std::span<const std::uint8_t> bytes);
// The built-in description with that key ("kes1", "kes2"), or null.
const Screens* screensNamed(std::string_view key);

// A new library over the source (which must outlive it).
std::shared_ptr<screenart::Library> screenLibrary(const vfs::EntrySource* src);

// A screen's art entries (all of them when no names are given), loaded through the library
// given, else through a library of their own over the source.
Result<screenart::Set> loadScreen(const vfs::EntrySource* src, const Screens* screens,
                                  std::string_view screen, std::span<const std::string> names = {},
                                  screenart::Library* lib = nullptr);

// One opened install's screen art as a front end holds it: its files, the library shared by
// everything drawn from them (so that a picture is read once), the description of its game's
// screens and the code pages of its texts.
struct InstallArt {
  std::shared_ptr<const vfs::EntrySource> Files;
  std::shared_ptr<screenart::Library> Library;
  const Screens* Descriptions = nullptr;
  installtext::TextCode Code;
};
InstallArt NewInstallArt(std::shared_ptr<const vfs::EntrySource> files, const Screens* screens,
                         const installtext::TextCode& code);
// The art of opened archives: a library over their file system, the description of their game.
InstallArt InstallArtOf(const installinfo::Archives& archives);

// The picture source of every screen-art library of the program: the install's BMP pictures
// and masks, and its .256 and .16 sprite sheets.
class ScreenArtSource : public screenart::Source {
 public:
  explicit ScreenArtSource(std::shared_ptr<const vfs::EntrySource> src) : src_(std::move(src)) {}
  Result<image::Paletted> Mask(std::string_view key) const override;
  Result<image::RGBA> Picture(std::string_view key) const override;
  std::vector<image::RGBA> Sprites(std::string_view key) const override;

 private:
  std::shared_ptr<const vfs::EntrySource> src_;
};

Result<image::RGBA> readInstallBMP(const vfs::EntrySource* src, std::string_view path);
Result<image::RGBA> decodeInstallBMP(std::span<const std::uint8_t> bytes, std::string_view path);
Result<image::Paletted> readInstallMask(const vfs::EntrySource* src, std::string_view path);

}  // namespace vellmark::screens
