// The main menu of both games: the buttons and their actions, the loaded art, the hit test
// through the paletted mask, the selection with its press latch, and the composed picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "errs/errs.h"
#include "image/image.h"
#include "render/latch/latch.h"
#include "screenart/screenart.h"

namespace vellmark::menu {

enum class Action : std::uint8_t {
  ActionNone = 0,
  ActionNewGame = 1,
  ActionLoadGame = 2,
  ActionHallOfFame = 3,
  ActionCutscenes = 4,
  ActionCredits = 5,
  ActionExit = 6,
  ActionMultiPlayer = 7,
};

struct Button {
  menu::Action Action = Action::ActionNone;
  std::string Name;
  friend bool operator==(const Button&, const Button&) = default;
};

struct Actions {
  std::array<Button, 8> Buttons;  // button n is element n - 1
  bool LoadNeedsSave = false;
  bool EscapeStays = false;
  bool HallKeepsEscape = false;
  bool CaptionAfterMove = false;
  bool CreditsCatchUp = false;
  friend bool operator==(const Actions&, const Actions&) = default;
};

struct Layout {
  std::array<image::Rect, 8> Hover;
  std::array<image::Rect, 8> Pressed;
  std::array<std::string, 8> Captions;  // art names; empty for none
  image::Rect CaptionAt;
  menu::Actions Actions;
};

const Layout& KES1Layout();
const Layout& KES2Layout();

struct State {
  std::int64_t Selected = 0;  // 1..8, 0 for none
  bool Pressed = false;
  friend bool operator==(const State&, const State&) = default;
};

struct Assets {
  screenart::PicturePtr Base;
  screenart::MaskPtr Mask;
  std::array<screenart::PicturePtr, 8> Hover;
  std::array<screenart::PicturePtr, 8> Pressed;
  menu::Layout Layout;
  std::array<screenart::PicturePtr, 8> Captions;  // null where the layout names none
};

// Loads the main menu's art set with a layout.
Result<Assets> Load(const screenart::Set* set, const Layout& layout);

// Queries accept absent assets and answer 0, empty or false.
Button Binding(const Assets* a, std::int64_t n);
Actions Bindings(const Assets* a);
bool Locked(const Assets* a, std::int64_t n, bool save_exists);
// The button under a point of the 640 x 480 frame, from the mask.
std::int64_t ButtonAt(const Assets* a, std::int64_t x, std::int64_t y);
struct Overlay {
  screenart::PicturePtr Picture;
  image::Rect Rect;
  bool Present = false;
};
menu::Overlay OverlayOf(const Assets* a, State s);
// A new 640 x 480 picture of the menu in the given state.
image::RGBA Compose(const Assets* a, State s);
std::array<std::int64_t, 8> MaskRegions(const Assets* a);

// The hovered button combined with a press latch.
struct Selection {
  std::int64_t hit = 0;
  latch::Latch press;

  void Move(std::int64_t n) { hit = n; }
  void Press(std::int64_t n);
  // The activated button, or 0.
  std::int64_t Release(std::int64_t n);
  void Clear() { press.Clear(); }
  std::int64_t Latched() const;
  menu::State State() const;
};

}  // namespace vellmark::menu
