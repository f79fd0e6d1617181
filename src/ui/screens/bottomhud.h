// The mission HUD's bottom bars: the spell book bar and the pack bar with their side pieces
// and arrows, from the screen "bottom-hud".
#pragma once

#include <array>
#include <memory>

#include "errs/errs.h"
#include "screenart/screenart.h"
#include "ui/screens/screens.h"
#include "vfs/source.h"

namespace vellmark::screens {

// Every field a picture, or null.
struct BottomHUDArt {
  screenart::PicturePtr Book;
  screenart::PicturePtr UnknownSpell;
  std::array<screenart::PicturePtr, 2> BookLeft;  // 800 and 1024 pixels wide frames
  std::array<screenart::PicturePtr, 2> BookRight;
  screenart::PicturePtr Pack;
  screenart::PicturePtr PackItem;
  screenart::PicturePtr PackLeft;
  screenart::PicturePtr PackRight;
  std::array<screenart::PicturePtr, 4> PackArrow;
};

// Fails without a source, for a screen the description lacks, or for a missing required picture.
// The pictures are read through lib when one is given.
Result<BottomHUDArt> LoadBottomHUDArt(const vfs::EntrySource* src, const Screens* screens,
                                      screenart::Library* lib = nullptr);

}  // namespace vellmark::screens
