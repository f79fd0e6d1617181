// The drawing primitives of a mission frame: the depth order of a full map's sprites, the lit
// terrain composite of a 1024 x 768 view, the final cubic scale to a 1080p window, and a
// native frame of captured text decided and redrawn at window scale.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "render/catmullrom/catmullrom.h"
#include "render/frame/frame.h"
#include "render/terrain/composite.h"
#include "render/terrain/depth.h"
#include "render/text/capture.h"
#include "render/text/font.h"
#include "render/textsmooth/fate.h"
#include "render/textsmooth/smooth.h"

namespace {

using namespace vellmark;

// A 128 x 128 map: 3,000 structure tiles, 2,000 statics, 500 units and 200 sacks.
void BM_DepthOrder(benchmark::State& state) {
  static terrain::StructureClass flat_class, tall_class;
  flat_class.Flat = true;
  std::vector<terrain::StructurePlacement> structures;
  for (int i = 0; i < 3000; ++i) {
    terrain::StructurePlacement s;
    s.Cell = {127 - (i * 37) % 128, i * 128 / 3000};
    s.Class = i % 20 == 0 ? &flat_class : &tall_class;
    structures.push_back(s);
  }
  std::vector<terrain::StaticPlacement> statics;
  for (int i = 0; i < 2000; ++i) {
    terrain::StaticPlacement p;
    p.Cell = {(i * 53) % 128, i * 128 / 2000};
    statics.push_back(p);
  }
  std::vector<terrain::StaticPlacement> units, sacks;
  for (int i = 0; i < 500; ++i) {
    terrain::StaticPlacement p;
    p.Cell = {(i * 29) % 128, (i * 71) % 128};
    p.DepthTie = i % 7 == 0 ? -1 : 1;
    units.push_back(p);
  }
  for (int i = 0; i < 200; ++i) {
    terrain::StaticPlacement p;
    p.Cell = {(i * 13) % 128, (i * 89) % 128};
    sacks.push_back(p);
  }
  const std::vector<terrain::PlaneRef> plane = terrain::PlaneOrder(structures, statics);
  std::vector<terrain::DepthRef> scratch;
  for (auto _ : state) {
    scratch = terrain::DepthOrder(std::move(scratch), plane, structures, statics, units, sacks);
    benchmark::DoNotOptimize(scratch.data());
  }
}
BENCHMARK(BM_DepthOrder);

terrain::Tileset benchTileset() {
  terrain::Tileset t;
  for (int s = 0; s < 128; ++s) {
    auto strip = std::make_shared<terrain::Strip>();
    for (int k = 0; k < 4; ++k) {
      image::Paletted p = image::Paletted::make(32, 32);
      p.palette.resize(256);
      for (int i = 0; i < 256; ++i) {
        p.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(s * 2),
                        static_cast<std::uint8_t>(k * 60), 255};
      }
      for (std::size_t i = 0; i < p.pix.size(); ++i)
        p.pix[i] = static_cast<std::uint8_t>(i * 7 + s);
      strip->SubCells.push_back(std::move(p));
    }
    t.Slots[static_cast<std::size_t>(s)] = strip;
  }
  t.Dirt = t.Slots[5];
  return t;
}

// A 1024 x 768 view: 32 x 24 cells of rolling ground at dusk.
void BM_TerrainComposite(benchmark::State& state) {
  const terrain::Tileset t = benchTileset();
  terrain::Grid g;
  g.Width = 32;
  g.Height = 24;
  std::vector<std::uint8_t> heights;
  for (int i = 0; i < 32 * 24; ++i) {
    g.Tiles.push_back(static_cast<std::uint16_t>(((i * 5) % 32) << 6 | (i % 4) << 4 | (i % 4) |
                                                 (i % 9 == 0 ? 0x2000 : 0)));
    heights.push_back(static_cast<std::uint8_t>((i % 32) * 3 + (i / 32) * 2));
  }
  const terrain::Light light = terrain::SunAt(790, true);
  for (auto _ : state) {
    auto r = terrain::CompositeLit(&t, heights, 1, g, light);
    benchmark::DoNotOptimize(r->Image.pix.data());
  }
}
BENCHMARK(BM_TerrainComposite)->Unit(benchmark::kMillisecond);

image::RGBA benchPicture(int w, int h) {
  image::RGBA p = image::RGBA::make(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      p.set(x, y,
            {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
             static_cast<std::uint8_t>(x ^ y), 255});
    }
  }
  return p;
}

// The mission frame 1366 x 768 scaled into a 1920 x 1080 window.
void BM_FinalScale(benchmark::State& state) {
  const image::RGBA src = benchPicture(1366, 768);
  image::RGBA dst = image::RGBA::make(1920, 1080);
  const frame::Placement p = frame::Fit(1366, 768, 1920, 1080);
  const auto [ox, oy] = p.Origin();
  for (auto _ : state) {
    catmullrom::CatmullRom.Resample(dst, src, p.Scale(), ox, oy);
    benchmark::DoNotOptimize(dst.pix.data());
  }
}
BENCHMARK(BM_FinalScale)->Unit(benchmark::kMillisecond);

text::Font benchFont() {
  text::Font f;
  f.Spacing = 1;
  for (int i = 0; i < 224; ++i) {
    text::Glyph g;
    g.Width = 7;
    g.Height = 12;
    g.Advance = 7;
    for (int k = 0; k < 84; ++k) {
      g.Pixels.push_back({static_cast<std::uint8_t>(15), i != 0 && (k * 31 + i) % 5 < 2});
    }
    f.Glyphs.push_back(std::move(g));
  }
  return f;
}

// 3,000 glyphs on a 640 x 480 frame: 30 lines of 100 characters.
void paintText(const text::Font& f, image::RGBA& pic) {
  std::string line;
  for (int i = 0; i < 100; ++i) line.push_back(static_cast<char>(33 + i % 90));
  for (int row = 0; row < 30; ++row) f.DrawFlat(pic, line, 2, 2 + row * 16, {240, 230, 200, 255});
}

void BM_TextFramePaintCapture(benchmark::State& state) {
  const text::Font f = benchFont();
  const image::RGBA backdrop = benchPicture(640, 480);
  for (auto _ : state) {
    image::RGBA pic = backdrop;
    auto calls = text::Record([&] { paintText(f, pic); });
    benchmark::DoNotOptimize(calls.data());
  }
}
BENCHMARK(BM_TextFramePaintCapture)->Unit(benchmark::kMillisecond);

void BM_TextFrameDecide(benchmark::State& state) {
  const text::Font f = benchFont();
  image::RGBA pic = benchPicture(640, 480);
  const auto calls = text::Record([&] { paintText(f, pic); });
  for (auto _ : state) {
    auto kept = textsmooth::Decide(pic, calls);
    benchmark::DoNotOptimize(kept.first.data());
  }
}
BENCHMARK(BM_TextFrameDecide)->Unit(benchmark::kMillisecond);

void BM_TextFrameRedraw(benchmark::State& state) {
  const text::Font f = benchFont();
  image::RGBA pic = benchPicture(640, 480);
  const auto calls = text::Record([&] { paintText(f, pic); });
  image::RGBA window = image::RGBA::make(1920, 1080);
  textsmooth::Cache cache;
  for (auto _ : state) {
    auto r = cache.Composite(&window, calls, 2.25, 240, 0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TextFrameRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
