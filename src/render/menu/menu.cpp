#include "render/menu/menu.h"

#include <algorithm>

#include "gofmt/gofmt.h"

namespace vellmark::menu {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Place {
  int x, y, w, h;
};

image::Rect rect(Place p) {
  const int x1 = p.x + p.w;
  const int y1 = p.y + p.h;
  return {std::min(p.x, x1), std::min(p.y, y1), std::max(p.x, x1), std::max(p.y, y1)};
}

std::array<image::Rect, 8> rects(const std::array<Place, 8>& places) {
  std::array<image::Rect, 8> out;
  for (std::size_t i = 0; i < 8; ++i) out[i] = rect(places[i]);
  return out;
}

// Topmost first, then leftmost.
bool less(const image::Rect& a, const image::Rect& b) {
  return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
}

// The topmost hover place on one side of x = 320, as a 0-based index.
std::size_t topmost(const std::array<image::Rect, 8>& hover, bool right) {
  std::size_t best = 8;
  for (std::size_t i = 0; i < 8; ++i) {
    if ((hover[i].x0 >= 320) != right) continue;
    if (best == 8 || less(hover[i], hover[best])) best = i;
  }
  return best;
}

Layout makeKES1() {
  Layout l;
  l.Hover = rects({{{112, 64, 212, 136},
                    {84, 88, 236, 148},
                    {84, 236, 236, 152},
                    {112, 276, 212, 136},
                    {320, 60, 212, 140},
                    {324, 88, 236, 148},
                    {324, 236, 236, 152},
                    {324, 276, 208, 136}}});
  l.Pressed = rects({{{116, 64, 208, 138},
                      {88, 88, 236, 152},
                      {88, 236, 236, 152},
                      {116, 272, 208, 140},
                      {320, 64, 212, 140},
                      {324, 88, 232, 152},
                      {324, 236, 236, 152},
                      {320, 272, 212, 140}}});
  auto& b = l.Actions.Buttons;
  b[1] = {Action::ActionMultiPlayer, "multi player"};
  b[2] = {Action::ActionCutscenes, "cutscenes"};
  b[3] = {Action::ActionCredits, "credits"};
  b[6] = {Action::ActionHallOfFame, "hall of fame"};
  b[7] = {Action::ActionExit, "exit"};
  // New and load game sit at the top of each half of the picture.
  const std::size_t new_game = topmost(l.Hover, false);
  const std::size_t load_game = topmost(l.Hover, true);
  if (new_game < 8) b[new_game] = {Action::ActionNewGame, "new game"};
  if (load_game < 8) b[load_game] = {Action::ActionLoadGame, "load game"};
  return l;
}

Layout makeKES2() {
  Layout l;
  l.Hover = rects({{{204, 52, 104, 96},
                    {124, 156, 108, 76},
                    {124, 252, 96, 88},
                    {208, 340, 100, 100},
                    {340, 52, 88, 100},
                    {424, 152, 84, 88},
                    {412, 260, 96, 84},
                    {344, 348, 72, 80}}});
  l.Pressed = l.Hover;
  for (std::size_t i = 0; i < 8; ++i) l.Captions[i] = gofmt::sprintf("caption/%d", i);
  l.CaptionAt = {232, 200, 412, 280};
  l.Actions.Buttons = {{{Action::ActionNewGame, "new game"},
                        {Action::ActionMultiPlayer, "multi player"},
                        {Action::ActionCutscenes, "cutscenes"},
                        {Action::ActionCredits, "credits"},
                        {Action::ActionLoadGame, "load game"},
                        {Action::ActionNone, "server"},
                        {Action::ActionHallOfFame, "hall of fame"},
                        {Action::ActionExit, "exit"}}};
  l.Actions.LoadNeedsSave = l.Actions.EscapeStays = l.Actions.HallKeepsEscape =
      l.Actions.CaptionAfterMove = l.Actions.CreditsCatchUp = true;
  return l;
}

Result<screenart::PicturePtr> picture(const screenart::Set* set, const std::string& name) {
  screenart::PicturePtr p = set == nullptr ? nullptr : set->Picture(name);
  if (p == nullptr) {
    return errs::fail(gofmt::sprintf("menu: art entry %q is not an RGBA picture", name));
  }
  return p;
}

// Mask value 128 + 16k is button k + 1.
std::int64_t buttonOf(std::uint8_t v) {
  if (v < 128 || v % 16 != 0) return 0;
  return (v - 128) / 16 + 1;
}

// Copies src into dst with its corner at the rectangle's, replacing pixels, never beyond the
// rectangle.
void copyInto(image::RGBA& dst, const image::RGBA& src, const image::Rect& r) {
  for (int y = 0; y < std::min(src.height, r.dy()); ++y) {
    for (int x = 0; x < std::min(src.width, r.dx()); ++x) dst.set(r.x0 + x, r.y0 + y, src.at(x, y));
  }
}

}  // namespace

const Layout& KES1Layout() {
  static const Layout l = makeKES1();
  return l;
}

const Layout& KES2Layout() {
  static const Layout l = makeKES2();
  return l;
}

Result<Assets> Load(const screenart::Set* set, const Layout& layout) {
  Assets a;
  a.Layout = layout;
  VM_TRY(a.Base, picture(set, "base"));
  a.Mask = set == nullptr ? nullptr : set->Mask("mask");
  if (a.Mask == nullptr) return errs::fail(gofmt::sprintf("menu: art entry %q is missing", "mask"));
  for (std::size_t i = 0; i < 8; ++i) {
    VM_TRY(a.Hover[i], picture(set, gofmt::sprintf("hover/%d", i)));
    VM_TRY(a.Pressed[i], picture(set, gofmt::sprintf("pressed/%d", i)));
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (layout.Captions[i].empty()) continue;
    VM_TRY(a.Captions[i], picture(set, layout.Captions[i]));
  }
  return a;
}

Button Binding(const Assets* a, std::int64_t n) {
  if (a == nullptr || n < 1 || n > 8) return Button{};
  return a->Layout.Actions.Buttons[static_cast<std::size_t>(n - 1)];
}

Actions Bindings(const Assets* a) {
  return a == nullptr ? Actions{} : a->Layout.Actions;
}

bool Locked(const Assets* a, std::int64_t n, bool save_exists) {
  return a != nullptr && a->Layout.Actions.LoadNeedsSave && !save_exists &&
         Binding(a, n).Action == Action::ActionLoadGame;
}

std::int64_t ButtonAt(const Assets* a, std::int64_t x, std::int64_t y) {
  if (a == nullptr || a->Mask == nullptr) return 0;
  const image::Paletted& m = *a->Mask;
  if (x < 0 || y < 0 || x >= m.width || y >= m.height) return 0;
  return buttonOf(m.index(static_cast<int>(x), static_cast<int>(y)));
}

Overlay OverlayOf(const Assets* a, State s) {
  if (a == nullptr || s.Selected < 1 || s.Selected > 8) return Overlay{};
  const auto i = static_cast<std::size_t>(s.Selected - 1);
  Overlay o;
  o.Picture = s.Pressed ? a->Pressed[i] : a->Hover[i];
  o.Rect = s.Pressed ? a->Layout.Pressed[i] : a->Layout.Hover[i];
  o.Present = o.Picture != nullptr;
  return o;
}

image::RGBA Compose(const Assets* a, State s) {
  image::RGBA out = image::RGBA::make(kWidth, kHeight);
  if (a == nullptr || a->Base == nullptr) return out;
  copyInto(out, *a->Base, out.bounds());
  const Overlay o = OverlayOf(a, s);
  if (!o.Present) return out;
  copyInto(out, *o.Picture, o.Rect);
  const screenart::PicturePtr& caption = a->Captions[static_cast<std::size_t>(s.Selected - 1)];
  if (caption != nullptr) copyInto(out, *caption, a->Layout.CaptionAt);
  return out;
}

std::array<std::int64_t, 8> MaskRegions(const Assets* a) {
  std::array<std::int64_t, 8> counts{};
  if (a == nullptr || a->Mask == nullptr) return counts;
  for (const std::uint8_t v : a->Mask->pix) {
    const std::int64_t b = buttonOf(v);
    if (b != 0) ++counts[static_cast<std::size_t>(b - 1)];
  }
  return counts;
}

void Selection::Press(std::int64_t n) {
  hit = n;
  press.Press(n, n != 0);
}

std::int64_t Selection::Release(std::int64_t n) {
  hit = n;
  const auto [id, activated] = press.Release(n, true);
  return activated ? id : 0;
}

std::int64_t Selection::Latched() const {
  const auto [id, held] = press.Latched();
  return held ? id : 0;
}

State Selection::State() const {
  if (!press.Holds()) return menu::State{hit, false};
  if (press.Pressed(hit)) return menu::State{hit, true};
  return menu::State{0, false};
}

}  // namespace vellmark::menu
