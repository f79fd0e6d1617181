// The mission HUD's bottom bars: the spell book bar and the pack bar with their side pieces
// and arrows, from the screen "bottom-hud".
#pragma once

#include <array>
#include <memory>

#include "errs/errs.h"
#include "game/screens.h"
#include "screenart/screenart.h"
#include "vfs/source.h"

namespace vellmark::game {

struct Archives;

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
Result<BottomHUDArt> LoadBottomHUDArt(const vfs::EntrySource* src, const Screens* screens);

// The art source and the description a front end loads its screens with: the archives' source
// with their shared library (their file system alone when they have no library), and the
// description of the archives' game. No source without archives.
std::shared_ptr<const vfs::EntrySource> artSourceOf(const Archives* archives);
const Screens* screensOf(const Archives* archives);

}  // namespace vellmark::game
