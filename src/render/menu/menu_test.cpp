#include "render/menu/menu.h"

#include <gtest/gtest.h>

#include <memory>

#include "gofmt/gofmt.h"

namespace vellmark::menu {
namespace {

screenart::PicturePtr solid(int w, int h, image::RGBA8 c) {
  auto p = std::make_shared<image::RGBA>(image::RGBA::make(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->set(x, y, c);
  return p;
}

// The main menu's art for a layout: base grey, hover n in (n, 0, 0), pressed n in (0, n, 0),
// caption n in (0, 0, n); the mask marks one pixel of each button.
screenart::Set menuArt(const Layout& l) {
  screenart::Set s;
  s.Frames["base"] = {solid(640, 480, {50, 50, 50, 255})};
  auto mask = std::make_shared<image::Paletted>(image::Paletted::make(640, 480));
  for (int k = 0; k < 8; ++k) mask->setIndex(k, 0, static_cast<std::uint8_t>(128 + 16 * k));
  mask->setIndex(10, 0, 144);
  mask->setIndex(11, 0, 136);
  mask->setIndex(12, 0, 255);
  s.Masks["mask"] = mask;
  for (int i = 0; i < 8; ++i) {
    const auto n = static_cast<std::uint8_t>(i + 1);
    s.Frames[gofmt::sprintf("hover/%d", i)] = {
        solid(l.Hover[i].dx(), l.Hover[i].dy(), {n, 0, 0, 255})};
    s.Frames[gofmt::sprintf("pressed/%d", i)] = {
        solid(l.Pressed[i].dx(), l.Pressed[i].dy(), {0, n, 0, 255})};
    if (!l.Captions[i].empty()) {
      s.Frames[l.Captions[i]] = {solid(l.CaptionAt.dx(), l.CaptionAt.dy(), {0, 0, n, 255})};
    }
  }
  return s;
}

TEST(Menu, LayoutsOfBothGames) {
  const Actions one = KES1Layout().Actions;
  EXPECT_EQ(one.Buttons[0], (Button{Action::ActionNewGame, "new game"}));
  EXPECT_EQ(one.Buttons[4], (Button{Action::ActionLoadGame, "load game"}));
  EXPECT_EQ(one.Buttons[5], Button{});
  EXPECT_FALSE(one.LoadNeedsSave || one.EscapeStays || one.CreditsCatchUp);
  EXPECT_EQ(KES1Layout().Pressed[7], (image::Rect{320, 272, 532, 412}));
  const Layout& two = KES2Layout();
  EXPECT_EQ(two.Actions.Buttons[5], (Button{Action::ActionNone, "server"}));
  EXPECT_EQ(two.Hover[2], (image::Rect{124, 252, 220, 340}));
  EXPECT_EQ(two.Captions[7], "caption/7");
  EXPECT_TRUE(two.Actions.HallKeepsEscape && two.Actions.CaptionAfterMove);
}

TEST(Menu, LoadFailsOnTheFirstMissingEntry) {
  const screenart::Set full = menuArt(KES2Layout());
  ASSERT_TRUE(Load(&full, KES2Layout()).has_value());
  struct Case {
    const char* drop;
    const char* want;
  };
  const Case cases[] = {
      {"base", "menu: art entry \"base\" is not an RGBA picture"},
      {"mask", "menu: art entry \"mask\" is missing"},
      {"pressed/3", "menu: art entry \"pressed/3\" is not an RGBA picture"},
      {"caption/0", "menu: art entry \"caption/0\" is not an RGBA picture"},
  };
  for (const Case& c : cases) {
    screenart::Set s = full;
    s.Frames.erase(c.drop);
    s.Masks.erase(c.drop);
    const auto a = Load(&s, KES2Layout());
    ASSERT_FALSE(a.has_value()) << c.drop;
    EXPECT_EQ(a.error().message(), c.want);
  }
  EXPECT_EQ(Load(nullptr, KES1Layout()).error().message(),
            "menu: art entry \"base\" is not an RGBA picture");
  // The first game has no captions to load.
  screenart::Set one = menuArt(KES1Layout());
  EXPECT_TRUE(Load(&one, KES1Layout()).has_value());
}

TEST(Menu, HitTestBindingsAndLocks) {
  const screenart::Set s = menuArt(KES2Layout());
  const Assets a = *Load(&s, KES2Layout());
  struct Case {
    std::int64_t x, y, want;
  };
  for (const Case c : {Case{10, 0, 2}, Case{11, 0, 0}, Case{12, 0, 0}, Case{13, 0, 0},
                       Case{7, 0, 8}, Case{640, 0, 0}, Case{-1, 0, 0}, Case{0, 480, 0}}) {
    EXPECT_EQ(ButtonAt(&a, c.x, c.y), c.want) << c.x;
  }
  EXPECT_EQ(ButtonAt(nullptr, 0, 0), 0);
  EXPECT_EQ(MaskRegions(&a), (std::array<std::int64_t, 8>{1, 2, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(MaskRegions(nullptr), (std::array<std::int64_t, 8>{}));
  EXPECT_EQ(Binding(&a, 0), Button{});
  EXPECT_EQ(Binding(&a, 9), Button{});
  EXPECT_EQ(Binding(&a, 8).Action, Action::ActionExit);
  EXPECT_EQ(Bindings(nullptr), Actions{});
  EXPECT_TRUE(Locked(&a, 5, false));
  EXPECT_FALSE(Locked(&a, 5, true));
  EXPECT_FALSE(Locked(&a, 1, false));
  const screenart::Set s1 = menuArt(KES1Layout());
  const Assets a1 = *Load(&s1, KES1Layout());
  EXPECT_FALSE(Locked(&a1, 5, false));
}

TEST(Menu, ComposePressedWithCaption) {
  const screenart::Set s = menuArt(KES2Layout());
  const Assets a = *Load(&s, KES2Layout());
  EXPECT_EQ(Compose(&a, State{0, false}), *s.Picture("base"));
  const image::RGBA pic = Compose(&a, State{3, true});
  image::RGBA want = *s.Picture("base");
  for (int y = 252; y < 340; ++y)
    for (int x = 124; x < 220; ++x) want.set(x, y, {0, 3, 0, 255});
  for (int y = 200; y < 280; ++y)
    for (int x = 232; x < 412; ++x) want.set(x, y, {0, 0, 3, 255});
  EXPECT_EQ(pic, want);
  const Overlay hover = OverlayOf(&a, State{8, false});
  EXPECT_TRUE(hover.Present);
  EXPECT_EQ(hover.Rect, (image::Rect{344, 348, 416, 428}));
  EXPECT_FALSE(OverlayOf(&a, State{9, false}).Present);
  EXPECT_EQ(Compose(nullptr, State{1, false}), image::RGBA::make(640, 480));
}

TEST(Menu, SelectionLatchesThePressedButton) {
  Selection s;
  s.Press(3);
  s.Move(5);
  EXPECT_EQ(s.State(), (State{0, false}));
  EXPECT_EQ(s.Release(5), 0);
  EXPECT_EQ(s.State(), (State{5, false}));
  s.Press(3);
  EXPECT_EQ(s.State(), (State{3, true}));
  s.Press(4);  // a second press moves the hover, not the latch
  EXPECT_EQ(s.Latched(), 3);
  EXPECT_EQ(s.State(), (State{0, false}));
  EXPECT_EQ(s.Release(3), 3);
  EXPECT_EQ(s.Latched(), 0);
  s.Press(0);
  EXPECT_EQ(s.Latched(), 0);
  s.Press(2);
  s.Clear();
  EXPECT_EQ(s.State(), (State{2, false}));
}

}  // namespace
}  // namespace vellmark::menu
