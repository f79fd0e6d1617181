// The install art readers of the game package on arbitrary bytes: the mods' body choice file
// (whose encoding must read back to itself), font atlases measured and drawn, cursor sprites,
// boundary-shadow pairing of arbitrary sheets, the screen-art source's pictures, masks and
// sheets, and the sound registry's slot table.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "audio/soundbank.h"
#include "game/bodylist.h"
#include "render/terrain/boundaryshadow.h"
#include "render/text/installfont.h"
#include "testkit/mem_source.h"
#include "ui/screens/cursor.h"
#include "ui/screens/screens.h"

using namespace vellmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> in(data + 1, size - 1);
  switch (data[0] % 6) {
    case 0: {
      const auto first = game::encodeBodyChoice(game::applyBodyChoice(data::BodyList{}, in));
      const auto again = game::encodeBodyChoice(game::applyBodyChoice(data::BodyList{}, first));
      if (first != again) __builtin_trap();
      break;
    }
    case 1: {
      for (const text::FontAtlasClass cls : {text::kAtlas16, text::kAtlas16A}) {
        auto glyphs = text::glyphs(cls, in);
        if (!glyphs) continue;
        text::Font f;
        f.Glyphs = std::move(*glyphs);
        f.Spacing = 2;
        f.Selector = 1;
        image::RGBA dst = image::RGBA::make(64, 16);
        const std::string_view s("\x01 Az\x80\xE0\xFF", 7);
        (void)f.Measure(s);
        f.Draw(dst, s, -3, 2, image::RGBA8{200, 100, 50, 255});
        f.DrawOver(dst, s, 5, -1, image::RGBA8{1, 2, 3, 4});
      }
      break;
    }
    case 2:
      (void)screens::decodeCursor16AFrames("c.16a", in);
      (void)screens::decodeCursor256Frames("c.256", in);
      break;
    case 3: {
      // The input is both the main sheet and, from its middle, the boundary sheet.
      testkit::MemSource src;
      src.files["graphics/a.256"] = std::vector<std::uint8_t>(in.begin(), in.end());
      src.files["graphics/ab.256"] = std::vector<std::uint8_t>(
          in.begin() + static_cast<std::ptrdiff_t>(in.size() / 2), in.end());
      src.files["graphics/p.pal"] = std::vector<std::uint8_t>(in.begin(), in.end());
      terrain::SheetCache cache(&src);
      const terrain::FrameList frames = cache.frames("a.256");
      const terrain::FrameList paired = cache.boundaryFrames(frames, "a.256", "ab.256");
      if (!paired.empty() && paired.size() != frames.size()) __builtin_trap();
      terrain::TierMap tiers;
      for (const auto& f : cache.tier(tiers, "a.256", "p.pal")) (void)f->RGBA();
      break;
    }
    case 4: {
      auto src = std::make_shared<testkit::MemSource>();
      for (const char* name : {"p.bmp", "s.256", "s.16a"}) {
        src->files[name] = std::vector<std::uint8_t>(in.begin(), in.end());
      }
      const screens::ScreenArtSource art(src);
      if (auto p = art.Picture("p.bmp"); p && p->pix.size() != 4u * p->width * p->height) {
        __builtin_trap();
      }
      if (auto m = art.Mask("p.bmp"); m && m->pix.size() != 1u * m->width * m->height) {
        __builtin_trap();
      }
      for (const char* sheet : {"s.256", "s.16a"}) {
        for (const image::RGBA& f : art.Sprites(sheet)) {
          if (f.pix.size() != 4u * f.width * f.height) __builtin_trap();
        }
      }
      break;
    }
    case 5: {
      auto r = reg::Parse(in);
      if (!r) break;
      if (auto table = audio::sfxSlotTable(*r)) {
        for (const auto& [slot, file] : *table) {
          if (slot <= 0 || !file.ends_with(".wav") || file.find('\\') != std::string::npos) {
            __builtin_trap();
          }
        }
      }
      break;
    }
  }
  return 0;
}
