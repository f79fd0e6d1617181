#include "render/text/installfont.h"

#include <string>
#include <utility>

#include "formats/spr16/spr16.h"
#include "gofmt/gofmt.h"
#include "installinfo/installinfo.h"

namespace vellmark::text {

Result<std::vector<Glyph>> glyphs(FontAtlasClass cls, std::span<const std::uint8_t> atlas) {
  std::vector<Glyph> out;
  if (cls == kAtlas16A) {
    VM_TRY(const spr16::SpriteA sprite, spr16::DecodeA(atlas, true));
    out.reserve(sprite.Frames.size());
    for (const spr16::FrameA& f : sprite.Frames) {
      Glyph g;
      g.Width = f.Width;
      g.Height = f.Height;
      g.Pixels.reserve(f.Pixels.size());
      for (const spr16::PixelA& p : f.Pixels) g.Pixels.push_back({p.Level, p.Painted});
      g.CoverageLevels = true;
      out.push_back(std::move(g));
    }
    return out;
  }
  VM_TRY(const std::vector<spr16::FrameG> frames, spr16::DecodeG(atlas));
  out.reserve(frames.size());
  for (const spr16::FrameG& f : frames) {
    Glyph g;
    g.Width = f.Width;
    g.Height = f.Height;
    g.Pixels.reserve(f.Pixels.size());
    for (const spr16::PixelG& p : f.Pixels) g.Pixels.push_back({p.Value, p.Painted});
    out.push_back(std::move(g));
  }
  return out;
}

Result<Font> LoadFont(const vfs::EntrySource* src, std::string_view name, FontAtlasClass cls) {
  const std::string stem = "graphics/" + std::string(name) + "/" + std::string(name);
  const std::string atlas_path = stem + (cls == kAtlas16A ? ".16a" : ".16");
  if (src == nullptr) return errs::fail(gofmt::sprintf("%s: no graphics archive", atlas_path));
  VM_TRY(const auto atlas, src->ReadFile(atlas_path));
  auto cut = glyphs(cls, atlas);
  if (!cut) return errs::fail(gofmt::errorf("%s: %w", atlas_path, cut.error()));
  if (cut->empty()) {
    return errs::fail(gofmt::sprintf("%s: font atlas holds no glyph record", atlas_path));
  }
  const std::string dat_path = stem + ".dat";
  VM_TRY(const auto table, src->ReadFile(dat_path));
  auto advances = spr16::Advances(table);
  if (!advances) return errs::fail(gofmt::errorf("%s: %w", dat_path, advances.error()));
  if (advances->size() != cut->size()) {
    return errs::fail(gofmt::sprintf("%s has %d advances for %s's %d glyph records", dat_path,
                                     advances->size(), atlas_path, cut->size()));
  }
  Font font;
  font.Glyphs = std::move(*cut);
  for (std::size_t i = 0; i < font.Glyphs.size(); ++i) font.Glyphs[i].Advance = (*advances)[i];
  font.Spacing = 2;
  font.Selector = 0;
  return font;
}

Result<FontPtr> loadDisplayFont(const vfs::EntrySource* src, std::string_view name,
                                FontAtlasClass cls) {
  VM_TRY(Font font, LoadFont(src, name, cls));
  font.Selector = installinfo::LanguageSelector(src);
  return std::make_shared<const Font>(std::move(font));
}

std::int64_t textSelector(const installinfo::Lazy<FontPtr>* main_font) {
  if (main_font == nullptr) return 0;
  const FontPtr& f = main_font->Value();
  return f ? f->Selector : 0;
}

}  // namespace vellmark::text
