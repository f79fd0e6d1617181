#include "ui/screens/screens.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/edition.h"
#include "embed/ui_screens.h"
#include "formats/bmp/bmp.h"
#include "formats/spr16/spr16.h"
#include "formats/spr256/spr256.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"
#include "installinfo/archives.h"
#include "namefold/namefold.h"

namespace vellmark::screens {

namespace {

using jsonbind::Json;

// A field read into `out` with one of the screen-art point or rectangle readers.
template <class T>
auto into(Status (*read)(const Json&, const std::string&, T&), T& out) {
  return [read, &out](const Json& v, const std::string& where) { return read(v, where, out); };
}

Status readLayout(const Json& v, const std::string& where, CutsceneLibraryLayout& out) {
  jsonbind::Object o(v, where);
  o.value("panel", into(screenart::ReadRect, out.Panel));
  o.value("title", into(screenart::ReadRect, out.Title));
  o.integer("rows", out.Rows);
  o.value("list-at", into(screenart::ReadPoint, out.ListAt));
  o.integer("list-width", out.ListWidth);
  o.integer("list-height", out.ListHeight);
  o.value("ok", into(screenart::ReadRect, out.OK));
  o.value("cancel", into(screenart::ReadRect, out.Cancel));
  o.texts("cite", out.Cite);
  return o.finish();
}

Status readManifest(const Json& v, const std::string& where, ScreenManifest& out) {
  jsonbind::Object o(v, where);
  o.text("screen", out.Screen);
  o.list("art", out.Art, screenart::ReadEntry);
  o.optional<CutsceneLibraryLayout>("cutscene-list", out.CutsceneList, readLayout);
  o.texts("cite", out.Cite);
  return o.finish();
}

}  // namespace

std::span<const screenart::Entry> Screens::Art(std::string_view screen) const {
  for (const ScreenManifest& m : Manifests) {
    if (m.Screen == screen) return m.Art;
  }
  return {};
}

std::optional<CutsceneLibraryLayout> Screens::CutsceneLibrary() const {
  for (const ScreenManifest& m : Manifests) {
    if (m.Screen == "menu-media") return m.CutsceneList;
  }
  return std::nullopt;
}

Result<Screens> decodeScreens(std::span<const std::uint8_t> bytes) {
  Screens s;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto decoded = [&]() -> Status {
    VM_TRY(const Json doc, jsonbind::parse(text, jsonbind::Trailing::Allow));
    jsonbind::Object o(doc);
    o.text("screens", s.Name);
    o.list("manifests", s.Manifests, readManifest);
    o.texts("cite", s.Cite);
    return o.finish();
  }();
  if (!decoded) return errs::fail(gofmt::errorf("screen art description: %w", decoded.error()));
  std::vector<std::string_view> seen;
  for (const ScreenManifest& m : s.Manifests) {
    if (m.Screen.empty() || std::find(seen.begin(), seen.end(), m.Screen) != seen.end()) {
      return errs::fail(gofmt::sprintf(
          "screen art description %s: screen %q is unnamed or named twice", s.Name, m.Screen));
    }
    seen.push_back(m.Screen);
    if (auto st = screenart::Check(m.Art); !st) {
      return errs::fail(
          gofmt::errorf("screen art description %s: screen %s: %w", s.Name, m.Screen, st.error()));
    }
  }
  return s;
}

Screens mustDecodeScreens(std::span<const std::uint8_t> bytes) {
  auto s = decodeScreens(bytes);
  if (!s) {
    std::fprintf(stderr, "%s\n", s.error().message().c_str());
    std::abort();
  }
  return std::move(*s);
}

const Screens* screensNamed(std::string_view key) {
  static const gameid::PerGame<Screens> table{{mustDecodeScreens(embedded::ui_screens_kes1_json),
                                               mustDecodeScreens(embedded::ui_screens_kes2_json)}};
  const std::optional<gameid::GameId> game = gameid::Parse(key);
  return game ? &table[*game] : nullptr;
}

Result<screenart::Set> loadScreen(const vfs::EntrySource* src, const Screens* screens,
                                  std::string_view screen, std::span<const std::string> names,
                                  screenart::Library* lib) {
  const ScreenManifest* manifest = nullptr;
  if (screens != nullptr) {
    for (const ScreenManifest& m : screens->Manifests) {
      if (m.Screen == screen) {
        manifest = &m;
        break;
      }
    }
  }
  if (manifest == nullptr) return errs::fail(gofmt::sprintf("screen %s: no art manifest", screen));
  std::vector<screenart::Entry> chosen;
  if (names.empty()) {
    chosen = manifest->Art;
  } else {
    for (const screenart::Entry& e : manifest->Art) {
      if (std::find(names.begin(), names.end(), e.Name) != names.end()) chosen.push_back(e);
    }
    for (const std::string& n : names) {
      const bool found = std::any_of(chosen.begin(), chosen.end(),
                                     [&](const screenart::Entry& e) { return e.Name == n; });
      if (!found) return errs::fail(gofmt::sprintf("screen %s: no art entry %q", screen, n));
    }
  }
  if (lib != nullptr) return lib->Load(screen, chosen);
  return screenLibrary(src)->Load(screen, chosen);
}

InstallArt NewInstallArt(std::shared_ptr<const vfs::EntrySource> files, const Screens* screens,
                         const installtext::TextCode& code) {
  InstallArt art;
  art.Library = screenart::NewLibrary(std::make_shared<ScreenArtSource>(files));
  art.Files = std::move(files);
  art.Descriptions = screens;
  art.Code = code;
  return art;
}

InstallArt InstallArtOf(const installinfo::Archives& archives) {
  return NewInstallArt(std::make_shared<vfs::FS>(archives.Containers),
                       screensNamed(base::Game(archives.Game()).Edition().Screens),
                       installtext::textCodeOf(&archives));
}

std::shared_ptr<screenart::Library> screenLibrary(const vfs::EntrySource* src) {
  std::shared_ptr<const vfs::EntrySource> borrowed(src, [](const auto*) {});
  return screenart::NewLibrary(std::make_shared<ScreenArtSource>(std::move(borrowed)));
}

Result<image::RGBA> decodeInstallBMP(std::span<const std::uint8_t> bytes, std::string_view path) {
  auto p = bmp::DecodeRGBA(bytes);
  if (!p) return errs::fail(gofmt::errorf("%s: %w", path, p.error()));
  return std::move(*p);
}

Result<image::RGBA> readInstallBMP(const vfs::EntrySource* src, std::string_view path) {
  if (src == nullptr) return errs::fail(gofmt::sprintf("%s: no archive", path));
  auto data = src->ReadFile(path);
  if (!data) return errs::fail(gofmt::errorf("%s: %w", path, data.error()));
  return decodeInstallBMP(*data, path);
}

Result<image::Paletted> readInstallMask(const vfs::EntrySource* src, std::string_view path) {
  if (src == nullptr) return errs::fail(gofmt::sprintf("%s: no archive", path));
  auto data = src->ReadFile(path);
  if (!data) return errs::fail(gofmt::errorf("%s: %w", path, data.error()));
  auto m = bmp::DecodePaletted(*data);
  if (!m) return errs::fail(gofmt::errorf("%s: %w", path, m.error()));
  return std::move(*m);
}

Result<image::Paletted> ScreenArtSource::Mask(std::string_view key) const {
  return readInstallMask(src_.get(), key);
}

Result<image::RGBA> ScreenArtSource::Picture(std::string_view key) const {
  return readInstallBMP(src_.get(), key);
}

std::vector<image::RGBA> ScreenArtSource::Sprites(std::string_view key) const {
  if (!src_) return {};
  auto data = src_->ReadFile(key);
  if (!data) return {};
  const std::string lower = namefold::Archive(std::string(key));
  std::vector<image::RGBA> out;
  if (lower.ends_with(".256")) {
    auto sprite = spr256::Decode(*data);
    if (!sprite) return {};
    auto table = sprite->Table();
    if (!table) return {};
    for (const spr256::Frame& f : sprite->Frames) out.push_back(f.RGBA(*table));
    return out;
  }
  auto sheet = spr16::DecodeA(*data, true);
  if (!sheet) return {};
  for (const spr16::FrameA& f : sheet->Frames) {
    if (f.Width <= 0 || f.Height <= 0) return {};
    out.push_back(f.RGBA(sheet->Palette));
  }
  return out;
}

}  // namespace vellmark::screens
