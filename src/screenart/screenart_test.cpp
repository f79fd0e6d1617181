#include "screenart/screenart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <map>
#include <thread>

namespace vellmark::screenart {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

image::RGBA solid(int w, int h, image::RGBA8 c = {10, 20, 30, 255}) {
  image::RGBA p = image::RGBA::make(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) p.set(x, y, c);
  }
  return p;
}

// A source over fixed files that counts what it is asked.
class FakeSource : public Source {
 public:
  std::map<std::string, image::RGBA> pictures;
  std::map<std::string, image::Paletted> masks;
  std::map<std::string, std::vector<image::RGBA>> sheets;
  mutable std::map<std::string, int> asked;

  Result<image::Paletted> Mask(std::string_view key) const override {
    ++asked[std::string(key)];
    auto it = masks.find(std::string(key));
    if (it == masks.end()) return errs::fail(std::string(key) + ": file does not exist");
    return it->second;
  }
  Result<image::RGBA> Picture(std::string_view key) const override {
    ++asked[std::string(key)];
    auto it = pictures.find(std::string(key));
    if (it == pictures.end()) return errs::fail(std::string(key) + ": file does not exist");
    return it->second;
  }
  std::vector<image::RGBA> Sprites(std::string_view key) const override {
    ++asked[std::string(key)];
    auto it = sheets.find(std::string(key));
    return it == sheets.end() ? std::vector<image::RGBA>{} : it->second;
  }
};

Entry picture(std::string name, std::string key) {
  Entry e;
  e.Name = std::move(name);
  e.Format = "picture";
  e.Key = std::move(key);
  return e;
}

std::vector<image::RGBA> frames(int n, int w = 8, int h = 8) {
  return std::vector<image::RGBA>(static_cast<std::size_t>(n), solid(w, h));
}

TEST(Check, RefusesTheFirstBadEntryWithItsOwnMessage) {
  Entry good = picture("a", "a.bmp");
  Entry unknown = picture("b", "b.bmp");
  unknown.Format = "movie";
  Entry nameless = picture("", "c.bmp");
  Entry keyless = picture("d", "");
  Entry three = picture("e", "e%d%d%d.bmp");
  three.Indices.resize(3);
  Entry twice = picture("a", "other.bmp");
  // An entry with an unknown format and no key fails on the format: it is checked first.
  Entry unknownKeyless = keyless;
  unknownKeyless.Format = "";

  struct Case {
    std::vector<Entry> entries;
    std::string want;
  };
  const std::vector<Case> cases{
      {{}, ""},
      {{good}, ""},
      {{good, unknown},
       "art \"b\" has unknown format \"movie\"; accepted: picture, series, sprites, frame, mask"},
      {{good, nameless}, "art entry without name or key"},
      {{keyless, unknown}, "art entry without name or key"},
      {{unknownKeyless},
       "art \"d\" has unknown format \"\"; accepted: picture, series, sprites, "
       "frame, mask"},
      {{three}, "art \"e\" has 3 indices"},
      {{good, twice}, "art \"a\" is named twice"},
  };
  for (const Case& c : cases) {
    auto st = Check(c.entries);
    if (c.want.empty()) {
      EXPECT_TRUE(st) << st.error().message();
    } else {
      ASSERT_FALSE(st) << c.want;
      EXPECT_EQ(st.error().message(), c.want);
    }
  }
}

TEST(Load, OneIndexNamesArtsByPositionAndKeysByNumber) {
  auto src = std::make_shared<FakeSource>();
  src->pictures["b29.bmp"] = solid(2, 2);
  src->pictures["b32.bmp"] = solid(3, 3);
  Entry e = picture("b", "b%d.bmp");
  e.Indices = {Index{.Values = {29, 30, 32}}};
  Library lib(src);
  auto set = lib.Load("s", std::span<const Entry>(&e, 1));
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_TRUE(set->Picture("b/0"));
  EXPECT_FALSE(set->Picture("b/1"));
  EXPECT_EQ(set->Picture("b/2")->width, 3);
  ASSERT_EQ(set->Problems.size(), 1u);
  EXPECT_THAT(set->Problems[0], HasSubstr("b30.bmp"));
  auto numbered = set->Numbered("b");
  ASSERT_EQ(numbered.size(), 2u);
  EXPECT_EQ(numbered.at(29).front()->width, 2);
  EXPECT_EQ(numbered.at(32).front()->width, 3);
  EXPECT_FALSE(numbered.contains(30));

  // Count and base: arrow/0 .. arrow/3 read files 1 to 4.
  Entry arrow = picture("arrow", "arrow%d.bmp");
  arrow.Indices = {Index{.Count = 4, .Base = 1}};
  EXPECT_THAT(arrow.Keys(), ElementsAre("arrow1.bmp", "arrow2.bmp", "arrow3.bmp", "arrow4.bmp"));

  // An index of count 0 and no values yields no art at all.
  Entry none = picture("none", "n%d.bmp");
  none.Indices = {Index{}};
  auto empty = lib.Load("s", std::span<const Entry>(&none, 1));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Frames.empty());
  EXPECT_TRUE(empty->Problems.empty());
}

TEST(Load, TwoIndicesTakeCountsFromTheInnerPosition) {
  auto src = std::make_shared<FakeSource>();
  Entry e;
  e.Name = "walk";
  e.Format = "sprites";
  e.Key = "u%d/d%d.256";
  e.Indices = {Index{.Count = 4}, Index{.Count = 2}};
  e.Counts = {31, 32};
  for (int i = 0; i < 4; ++i) {
    src->sheets[gofmt::sprintf("u%d/d0.256", i)] = frames(31);
    src->sheets[gofmt::sprintf("u%d/d1.256", i)] = frames(i == 3 ? 31 : 32);
  }
  Library lib(src);
  auto set = lib.Load("s", std::span<const Entry>(&e, 1));
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->pictures("walk/0/0").size(), 31u);
  EXPECT_EQ(set->pictures("walk/2/1").size(), 32u);
  EXPECT_TRUE(set->pictures("walk/3/1").empty());
  EXPECT_THAT(set->Problems, ElementsAre("u3/d1.256: expected 32 readable frames"));
  EXPECT_TRUE(set->numbers.empty());
}

TEST(Load, SpriteSheetsAndFramesAreCheckedAsWholes) {
  auto src = std::make_shared<FakeSource>();
  src->sheets["ten.256"] = frames(10);
  auto big = frames(3);
  big[1] = solid(40, 8);
  src->sheets["big.256"] = big;
  auto holed = frames(3);
  holed[2] = image::RGBA{};
  src->sheets["holed.256"] = holed;

  Entry sprites;
  sprites.Name = "s";
  sprites.Format = "sprites";
  sprites.Key = "ten.256";
  sprites.Required = true;

  struct Case {
    std::string name;
    Entry e;
    std::string want;  // "" for success
  };
  std::vector<Case> cases;
  {
    Entry e = sprites;
    e.Count = 12;
    cases.push_back({"count mismatch", e, "ten.256: expected 12 readable frames"});
  }
  cases.push_back({"any count", sprites, ""});
  {
    Entry e = sprites;
    e.Key = "big.256";
    e.MaxSize = Point{32, 32};
    cases.push_back({"frame beyond max-size", e, "big.256: no readable frames"});
  }
  {
    Entry e = sprites;
    e.Key = "missing.256";
    e.Count = 4;
    cases.push_back({"missing sheet with a count", e, "missing.256: expected 4 readable frames"});
  }
  {
    Entry e = sprites;
    e.Key = "missing.256";
    cases.push_back({"missing sheet", e, "missing.256: no readable frames"});
  }
  {
    Entry e = sprites;
    e.Format = "frame";
    e.Frame = 10;
    cases.push_back({"frame past the end", e, "ten.256: frame 10, sheet carries 10"});
    e.Frame = -1;
    cases.push_back({"negative frame", e, "ten.256: frame -1, sheet carries 10"});
    e.Frame = 2;
    e.Key = "holed.256";
    cases.push_back({"absent frame", e, "holed.256: frame 2 is empty"});
    e.Frame = 1;
    e.Size = Point{8, 9};
    cases.push_back({"frame size", e, "holed.256: size 8x8, want 8x9"});
    e.Size = Point{8, 8};
    cases.push_back({"frame with its size", e, ""});
  }
  for (const Case& c : cases) {
    Library lib(src);
    auto set = lib.Load("s", std::span<const Entry>(&c.e, 1));
    if (c.want.empty()) {
      ASSERT_TRUE(set) << c.name << ": " << set.error().message();
      EXPECT_FALSE(set->pictures("s").empty()) << c.name;
    } else {
      ASSERT_FALSE(set) << c.name;
      EXPECT_EQ(set.error().message(), c.want) << c.name;
    }
  }
}

TEST(Load, FramesOfOneSheetShareOneRead) {
  auto src = std::make_shared<FakeSource>();
  auto pieces = frames(9);
  pieces[4] = solid(5, 6);
  src->sheets["lm.256"] = pieces;
  std::vector<Entry> entries(2);
  for (int i = 0; i < 2; ++i) {
    entries[i].Name = gofmt::sprintf("piece/%d", i);
    entries[i].Format = "frame";
    entries[i].Key = "lm.256";
    entries[i].Frame = i * 4;
  }
  Entry scroll;
  scroll.Name = "scroll";
  scroll.Format = "sprites";
  scroll.Key = "lm.256";
  Library lib(src);
  auto set = lib.Load("a", entries);
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->Picture("piece/1")->width, 5);
  auto again = lib.Load("b", std::span<const Entry>(&scroll, 1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pictures("scroll").size(), 9u);
  EXPECT_EQ(lib.Reads(), 1);
  EXPECT_EQ(src->asked["lm.256"], 1);
  // The cached frames are the same objects for every reader.
  EXPECT_EQ(set->Picture("piece/1").get(), again->pictures("scroll")[4].get());
}

TEST(Load, ASecondRuleForAFileFailsOnlyItsReader) {
  auto src = std::make_shared<FakeSource>();
  src->pictures["menu.bmp"] = solid(640, 480);
  Entry first = picture("base", "menu.bmp");
  first.Size = Point{640, 480};
  first.Transparent = "black";
  Entry other = picture("base", "menu.bmp");
  other.Size = Point{320, 240};
  other.Required = true;
  Library lib(src);

  ASSERT_TRUE(lib.Load("main-menu", std::span<const Entry>(&first, 1)));
  auto conflict = lib.Load("credits", std::span<const Entry>(&other, 1));
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().message(),
            "menu.bmp: screen main-menu reads it as picture size 640x480 transparent black, "
            "screen credits as picture size 320x240");
  const auto reads = lib.Reads();
  auto third = lib.Load("hall", std::span<const Entry>(&first, 1));
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->Picture("base"));
  EXPECT_EQ(lib.Reads(), reads);
  EXPECT_EQ(src->asked["menu.bmp"], 1);
}

TEST(Load, FailedReadsAreCachedAndRequiredFailuresStopTheLoad) {
  auto src = std::make_shared<FakeSource>();
  src->pictures["ok.bmp"] = solid(4, 4);
  Entry optional = picture("gone", "gone.bmp");
  Entry ok = picture("ok", "ok.bmp");
  Entry required = picture("must", "gone.bmp");
  required.Required = true;
  Library lib(src);

  std::vector<Entry> soft{optional, ok};
  auto set = lib.Load("s", soft);
  ASSERT_TRUE(set);
  EXPECT_THAT(set->Problems, ElementsAre("gone.bmp: file does not exist"));
  EXPECT_FALSE(set->Picture("gone"));
  EXPECT_TRUE(set->Picture("ok"));

  std::vector<Entry> hard{ok, required};
  auto failed = lib.Load("s", hard);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "gone.bmp: file does not exist");
  EXPECT_EQ(src->asked["gone.bmp"], 1);
}

TEST(Load, SizeChecks) {
  auto src = std::make_shared<FakeSource>();
  src->pictures["p.bmp"] = solid(48, 32);
  struct Case {
    std::optional<Point> size, max;
    std::string want;
  };
  const std::vector<Case> cases{
      {Point{48, 32}, std::nullopt, ""},
      {Point{32, 32}, std::nullopt, "p.bmp: size 48x32, want 32x32"},
      {std::nullopt, Point{48, 32}, ""},
      {std::nullopt, Point{47, 40}, "p.bmp: invalid bounds (0,0)-(48,32)"},
  };
  for (const Case& c : cases) {
    Entry e = picture("p", "p.bmp");
    e.Size = c.size;
    e.MaxSize = c.max;
    e.Required = true;
    Library lib(src);
    auto set = lib.Load("s", std::span<const Entry>(&e, 1));
    if (c.want.empty()) {
      EXPECT_TRUE(set) << set.error().message();
    } else {
      ASSERT_FALSE(set);
      EXPECT_EQ(set.error().message(), c.want);
    }
  }
}

TEST(Load, SeriesFillsIndexThenFrameAndMayKeepMissingFrames) {
  auto src = std::make_shared<FakeSource>();
  for (int j = 1; j <= 11; ++j) {
    if (j != 7) src->pictures[gofmt::sprintf("t/a1%04d.bmp", j)] = solid(2, 2);
  }
  Entry e;
  e.Name = "torch";
  e.Format = "series";
  e.Key = "t/a%d%%04d.bmp";
  e.Indices = {Index{.Count = 1, .Base = 1}};
  e.First = 1;
  e.Count = 11;
  e.KeepMissing = true;
  Library lib(src);
  auto set = lib.Load("s", std::span<const Entry>(&e, 1));
  ASSERT_TRUE(set) << set.error().message();
  const Pictures slots = set->pictures("torch/0");
  ASSERT_EQ(slots.size(), 11u);
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i] == nullptr, i == 6) << i;
  EXPECT_EQ(e.Keys().size(), 11u);
  EXPECT_EQ(e.Keys()[6], "t/a10007.bmp");

  e.KeepMissing = false;
  e.Required = true;
  Library strict(src);
  auto failed = strict.Load("s", std::span<const Entry>(&e, 1));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "t/a10007.bmp: t/a10007.bmp: file does not exist");
}

TEST(Load, MaskRequiredBytesAreCheckedOnEveryRead) {
  auto src = std::make_shared<FakeSource>();
  image::Paletted m = image::Paletted::make(4, 1);
  m.pix = {0, 55, 55, 200};
  src->masks["mask.bmp"] = m;
  Library lib(src);
  struct Case {
    std::vector<std::int64_t> required;
    std::string want;
  };
  const std::vector<Case> cases{
      {{55, 200}, ""},
      {{55, 135}, "mask.bmp: missing required mask index 135"},
      {{256}, "mask.bmp: missing required mask index 256"},
      {{-1}, "mask.bmp: missing required mask index -1"},
  };
  for (const Case& c : cases) {
    Entry e;
    e.Name = "mask";
    e.Format = "mask";
    e.Key = "mask.bmp";
    e.Size = Point{4, 1};
    e.RequiredBytes = c.required;
    e.Required = true;
    auto set = lib.Load("s", std::span<const Entry>(&e, 1));
    if (c.want.empty()) {
      ASSERT_TRUE(set) << set.error().message();
      EXPECT_EQ(set->Mask("mask")->pix, m.pix);
    } else {
      ASSERT_FALSE(set);
      EXPECT_EQ(set.error().message(), c.want);
    }
  }
  EXPECT_EQ(lib.Reads(), 1);
}

TEST(Load, PlacingCropsAndKeysBlack) {
  auto src = std::make_shared<FakeSource>();
  image::RGBA strip = image::RGBA::make(480, 90);
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 480; ++x) {
      strip.set(x, y, {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y), 0, 255});
    }
  }
  src->pictures["strip.bmp"] = strip;
  image::RGBA keyed = image::RGBA::make(2, 1);
  keyed.set(0, 0, {0, 0, 0, 255});
  keyed.set(1, 0, {1, 0, 0, 255});
  src->pictures["keyed.bmp"] = keyed;
  src->pictures["patch.bmp"] = solid(10, 10);

  Entry crop = picture("crop", "strip.bmp");
  crop.Crop = Rect{464, 88, 432, 0};  // corners in either order
  Entry beyond = picture("beyond", "strip.bmp");
  beyond.Crop = Rect{470, 80, 490, 100};
  Entry black = picture("black", "keyed.bmp");
  black.Transparent = "black";
  Entry inside = picture("inside", "patch.bmp");
  inside.At = Point{5, 5};
  inside.Inside = Rect{0, 0, 15, 15};
  Entry outside = inside;
  outside.Name = "outside";
  outside.At = Point{6, 5};
  std::vector<Entry> entries{crop, beyond, black, inside, outside};

  Library lib(src);
  auto set = lib.Load("s", entries);
  ASSERT_TRUE(set) << set.error().message();
  const auto c = set->Picture("crop");
  ASSERT_EQ(c->width, 32);
  ASSERT_EQ(c->height, 88);
  EXPECT_EQ(c->at(0, 0), (image::RGBA8{static_cast<std::uint8_t>(432 % 256), 0, 0, 255}));
  EXPECT_EQ(c->at(31, 87), (image::RGBA8{static_cast<std::uint8_t>(463 % 256), 87, 0, 255}));
  const auto b = set->Picture("beyond");
  ASSERT_EQ(b->width, 20);
  EXPECT_EQ(b->at(9, 9).a, 255);
  EXPECT_EQ(b->at(10, 9), image::RGBA8{});
  EXPECT_EQ(b->at(9, 10), image::RGBA8{});
  const auto k = set->Picture("black");
  EXPECT_EQ(k->at(0, 0), (image::RGBA8{0, 0, 0, 0}));
  EXPECT_EQ(k->at(1, 0), (image::RGBA8{1, 0, 0, 255}));
  EXPECT_TRUE(set->Picture("inside"));
  EXPECT_THAT(set->Problems,
              ElementsAre("patch.bmp: patch (0,0)-(10,10) at (6,5) lies outside (0,0)-(15,15)"));
  // Crops are made per load; the cached picture stays whole.
  auto again = lib.Load("s", entries);
  EXPECT_NE(again->Picture("crop").get(), c.get());
}

// Descriptions may carry any 64-bit position: placements and crops at the far ends of the
// integers are judged, not wrapped around.
TEST(Load, PlacingAtTheEndsOfTheIntegers) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  auto src = std::make_shared<FakeSource>();
  src->pictures["patch.bmp"] = solid(10, 10);
  Entry far = picture("far", "patch.bmp");
  far.At = Point{kMax - 5, 0};
  far.Inside = Rect{kMin, kMin, kMax, kMax};
  Entry wide = picture("wide", "patch.bmp");
  wide.Crop = Rect{kMin, 0, kMax, 1};
  Entry edge = picture("edge", "patch.bmp");
  edge.Crop = Rect{kMax - 2, kMin, kMax, kMin + 3};
  const std::vector<Entry> entries{far, wide, edge};
  auto set = Library(src).Load("s", entries);
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_THAT(set->Problems,
              ElementsAre(HasSubstr("patch.bmp: patch (0,0)-(10,10) at (9223372036854775802,0) "
                                    "lies outside "),
                          HasSubstr("patch.bmp: crop ")));
  const auto e = set->Picture("edge");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->width, 2);
  EXPECT_EQ(e->height, 3);
  EXPECT_EQ(e->at(1, 2), image::RGBA8{});

  // Index and frame numbers past the last integer wrap around.
  Entry series = picture("run", "s%d/f%%d.bmp");
  series.Format = "series";
  series.Indices = {Index{.Count = 2, .Base = kMax}};
  series.First = kMax;
  series.Count = 2;
  EXPECT_THAT(series.Keys(), ElementsAre("s9223372036854775807/f9223372036854775807.bmp",
                                         "s9223372036854775807/f-9223372036854775808.bmp",
                                         "s-9223372036854775808/f9223372036854775807.bmp",
                                         "s-9223372036854775808/f-9223372036854775808.bmp"));
}

TEST(Bind, FillsTheKeyOfABoundEntryAndRequiresIt) {
  auto src = std::make_shared<FakeSource>();
  src->pictures["docs/7.bmp"] = solid(3, 3);
  Entry page = picture("page", "docs/%d.bmp");
  page.Bound = true;
  Entry sheet = picture("sheet", "docs/sheet.bmp");
  std::vector<Entry> entries{sheet, page};
  Library lib(src);

  auto set = lib.Load("documents", entries);
  ASSERT_TRUE(set);
  EXPECT_FALSE(set->Frames.contains("page"));
  EXPECT_EQ(src->asked.count("docs/%d.bmp"), 0u);
  EXPECT_TRUE(page.Keys().empty());

  auto seven = lib.Bind("documents", entries, "page", 7);
  ASSERT_TRUE(seven) << seven.error().message();
  ASSERT_EQ(seven->size(), 1u);
  EXPECT_EQ((*seven)[0]->width, 3);

  auto missing = lib.Bind("documents", entries, "page", 8);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "docs/8.bmp: file does not exist");

  auto unbound = lib.Bind("documents", entries, "sheet");
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error().message(), "screen documents names no bound art \"sheet\"");
}

TEST(Library, RereadFillsAnotherCache) {
  auto src = std::make_shared<FakeSource>();
  src->pictures["a.bmp"] = solid(2, 2);
  src->sheets["s.256"] = frames(2);
  Entry a = picture("a", "a.bmp");
  a.Size = Point{2, 2};
  Entry s;
  s.Name = "s";
  s.Format = "frame";
  s.Key = "s.256";
  std::vector<Entry> entries{a, s};
  Library first(src);
  ASSERT_TRUE(first.Load("x", entries));
  Library second(src);
  second.Reread(first);
  EXPECT_EQ(second.Reads(), 2);
  ASSERT_TRUE(second.Load("x", entries));
  EXPECT_EQ(second.Reads(), 2);
}

TEST(Library, ConcurrentLoadsReadEachFileOnce) {
  auto src = std::make_shared<FakeSource>();
  src->pictures["a.bmp"] = solid(2, 2);
  Entry a = picture("a", "a.bmp");
  Library lib(src);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 50; ++j) (void)lib.Load("x", std::span<const Entry>(&a, 1));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(lib.Reads(), 1);
  EXPECT_EQ(src->asked["a.bmp"], 1);
}

TEST(ReadEntry, ReadsEveryKeyAndRefusesUnknownOnes) {
  auto doc = jsonbind::parse(R"({
    "name": "pack-arrow", "format": "picture", "key": "invarrow%d.bmp",
    "index": [{"count": 4, "base": 1, "cite": ["x"]}], "count": 3, "counts": [1, 2],
    "first": 5, "firsts": [6], "frame": 2, "size": [32, 88], "max-size": [40, 90],
    "required": true, "transparent": "black", "keep-missing": true,
    "required-bytes": [20, 40], "at": [1, 2], "inside": [0, 0, 640, 480],
    "crop": [4, 3, 2, 1], "bound": false, "cite": ["note"]})");
  ASSERT_TRUE(doc);
  Entry e;
  ASSERT_TRUE(ReadEntry(*doc, "art[0]", e));
  EXPECT_EQ(e.Name, "pack-arrow");
  ASSERT_EQ(e.Indices.size(), 1u);
  EXPECT_EQ(e.Indices[0].size(), 4);
  EXPECT_EQ(e.Indices[0].number(3), 4);
  EXPECT_EQ(e.CountAt(1), 2);
  EXPECT_EQ(e.CountAt(2), 3);
  EXPECT_EQ(e.FirstAt(0), 6);
  EXPECT_EQ(e.FirstAt(-1), 5);
  EXPECT_EQ(e.Size, (Point{32, 88}));
  EXPECT_EQ(e.Crop->Rectangle(), (Bounds{2, 1, 4, 3}));
  EXPECT_EQ(e.RequiredBytes, (std::vector<std::int64_t>{20, 40}));
  EXPECT_EQ(e.Rule(), "picture size 32x88 within 40x90 transparent black");

  auto bad = jsonbind::parse(R"({"name": "a", "format": "picture", "key": "a", "sise": [1, 1]})");
  Entry x;
  auto st = ReadEntry(*bad, "art[0]", x);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "json: unknown field \"sise\"");

  auto point = jsonbind::parse(R"({"name": "a", "format": "picture", "key": "a", "at": [1]})");
  EXPECT_FALSE(ReadEntry(*point, "art[0]", x));
}

}  // namespace
}  // namespace vellmark::screenart
