#include "ui/screens/cursor.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::screens {
namespace {

using testkit::MemSource;
using testkit::Pixel16a;

const std::vector<testkit::Rgb> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 200, 100}};

// A .16a cursor of `frames` 2 x 1 frames: a full-coverage red pixel and an unpainted one.
std::vector<std::uint8_t> cursor16a(int frames) {
  std::vector<testkit::Frame16a> list(static_cast<std::size_t>(frames),
                                      testkit::Frame16a{2, 1, {Pixel16a{1, 15}, std::nullopt}});
  return testkit::sprite16a(kPalette, list);
}

// Every cursor of the table, each slot's frame count its slot number modulo 3, plus one.
MemSource allCursors() {
  MemSource src;
  const auto& table = cursorTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int frames = static_cast<int>(i % 3) + 1;
    const std::string path = "graphics/" + std::string(table[i].path);
    if (table[i].format == kCursor256) {
      std::vector<testkit::SheetFrame> list(static_cast<std::size_t>(frames),
                                            testkit::SheetFrame{1, 2, {2, -1}});
      src.put(path, testkit::sheet256(list, kPalette));
    } else {
      src.put(path, cursor16a(frames));
    }
  }
  return src;
}

TEST(Cursors, RegistryOfEveryGame) {
  MemSource src = allCursors();
  struct Case {
    std::vector<std::string> games;
    HotSpot move;
    HotSpot arrow3;
  };
  const Case cases[] = {
      {{"kes1"}, {15, 15}, {23, 22}},
      {{}, {15, 15}, {23, 22}},
      {{"kes2", "kes1"}, {2, 3}, {23, 24}},
  };
  for (const Case& c : cases) {
    const CursorArt art = loadCursorArt(&src, c.games);
    ASSERT_FALSE(art.RegistryErr.has_value()) << art.RegistryErr->message();
    ASSERT_NE(art.Registry, nullptr);
    const CursorRegistry& r = *art.Registry;
    ASSERT_EQ(r.Slots.size(), 28u);
    for (std::size_t i = 0; i < 28; ++i) {
      const CursorSlot* slot = r.Find(cursorTable()[i].name);
      ASSERT_EQ(slot, &r.Slots[i]) << cursorTable()[i].name;
      EXPECT_EQ(slot->FrameCount, static_cast<std::int64_t>(i % 3) + 1);
      EXPECT_EQ(slot->Frames.size(), static_cast<std::size_t>(slot->FrameCount));
    }
    EXPECT_EQ(r.Find("move")->Hotspot, c.move);
    EXPECT_EQ(r.Find("arrow3")->Hotspot, c.arrow3);
    EXPECT_EQ(r.Find("move")->PeriodMillis, 100);
    EXPECT_EQ(r.Find("pickup")->PeriodMillis, 66);
    EXPECT_EQ(r.Find("default")->PeriodMillis, 2000000000);
    EXPECT_EQ(r.Find("pointer"), nullptr);
    EXPECT_EQ(r.Slots[3].Name, "attack");
    EXPECT_EQ(r.Slots[12].Name, "arrow2");

    // The pictures: .16a coverage 15 is fully opaque red, unpainted pixels are clear; .256
    // cursors take their palette for opaque pixels.
    const image::RGBA& def = r.Find("default")->Frames[0];
    EXPECT_EQ(def.at(0, 0), (image::RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(def.at(1, 0), (image::RGBA8{}));
    const image::RGBA& smove = r.Find("smove")->Frames[0];
    EXPECT_EQ(smove.at(0, 0), (image::RGBA8{0, 200, 100, 255}));
    EXPECT_EQ(smove.at(0, 1), (image::RGBA8{}));

    ASSERT_NE(art.AttackPointer, nullptr);
    EXPECT_EQ(*art.AttackPointer, r.Find("attack")->Frames[0]);
  }
}

TEST(Cursors, CoverageBecomesPremultipliedAlpha) {
  const auto bytes =
      testkit::sprite16a(kPalette, {{3, 1, {Pixel16a{1, 0}, Pixel16a{1, 7}, Pixel16a{200, 15}}}});
  auto frames = decodeCursor16AFrames("c.16a", bytes);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  const image::RGBA& f = (*frames)[0];
  EXPECT_EQ(f.at(0, 0), (image::RGBA8{15, 0, 0, 15}));    // (0 * 255 + 255) / 16
  EXPECT_EQ(f.at(1, 0), (image::RGBA8{127, 0, 0, 127}));  // (7 * 255 + 255) / 16
  EXPECT_EQ(f.at(2, 0), (image::RGBA8{0, 0, 0, 255}));    // an index past the colours: black
}

TEST(Cursors, FailingSlots) {
  {
    // A missing first slot loses the registry but not the attack pointer.
    MemSource src = allCursors();
    src.files.erase("graphics/cursors/default/sprites.16a");
    src.files.erase("graphics/cursors/swarm/sprites.16a");
    const CursorArt art = loadCursorArt(&src, std::vector<std::string>{"kes1"});
    EXPECT_EQ(art.Registry, nullptr);
    ASSERT_TRUE(art.RegistryErr.has_value());
    EXPECT_EQ(art.RegistryErr->message(),
              "cursor slot \"default\": readfile graphics/cursors/default/sprites.16a: file does "
              "not exist");
    EXPECT_TRUE(errs::is(*art.RegistryErr, errs::ErrNotExist));
    EXPECT_NE(art.AttackPointer, nullptr);
    EXPECT_FALSE(art.AttackPointerErr.has_value());
  }
  {
    MemSource src = allCursors();
    src.files.erase("graphics/cursors/attack/sprites.16a");
    const CursorArt art = loadCursorArt(&src, std::vector<std::string>{"kes2"});
    EXPECT_EQ(art.AttackPointer, nullptr);
    ASSERT_TRUE(art.AttackPointerErr.has_value());
    EXPECT_EQ(art.AttackPointerErr->message(),
              "readfile graphics/cursors/attack/sprites.16a: file does not exist");
    ASSERT_TRUE(art.RegistryErr.has_value());
    EXPECT_TRUE(art.RegistryErr->message().starts_with("cursor slot \"attack\": "));
  }
  {
    const CursorArt art = loadCursorArt(nullptr, {});
    EXPECT_EQ(art.AttackPointerErr->message(),
              "graphics/cursors/attack/sprites.16a: no graphics archive");
    EXPECT_EQ(art.RegistryErr->message(), "cursor registry: no graphics archive");
  }
}

TEST(Cursors, DecodingRefusals) {
  const auto zero_width =
      testkit::sprite16a(kPalette, {{2, 1, {Pixel16a{1, 15}, Pixel16a{1, 15}}}, {0, 1, {}}});
  const auto no_frames = testkit::sprite16a(kPalette, {});
  EXPECT_EQ(decodeCursor16AFrames("c.16a", zero_width).error().message(),
            "c.16a frame 1 is 0x1 and would draw nothing");
  EXPECT_EQ(decodeCursor16AFrames("c.16a", no_frames).error().message(), "c.16a holds no frames");
  EXPECT_TRUE(decodeCursor16AFrames("c.16a", std::vector<std::uint8_t>{1, 2})
                  .error()
                  .message()
                  .starts_with("c.16a: spr16: "));

  const auto unpaletted = testkit::sheet256({testkit::solidFrame(1, 1, 0)}, std::nullopt);
  const auto empty256 = testkit::sheet256({}, kPalette);
  EXPECT_EQ(decodeCursor256Frames("c.256", unpaletted).error().message(), "c.256: no palette");
  EXPECT_EQ(decodeCursor256Frames("c.256", empty256).error().message(), "c.256 holds no frames");

  MemSource src;
  src.put("graphics/x.bin", cursor16a(1));
  EXPECT_EQ(loadCursorSlot(&src, "x", "x.bin", 7, 100).error().message(),
            "graphics/x.bin: unhandled format");

  const Result<std::vector<image::RGBA>> none = std::vector<image::RGBA>{};
  EXPECT_EQ(attackPointer(none).error().message(),
            "graphics/cursors/attack/sprites.16a holds 0 frames, with no frame 0 to draw");
}

}  // namespace
}  // namespace vellmark::screens
