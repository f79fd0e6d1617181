// The town's character panes: the figure and statistics panels, the filler strip below them
// and the corner buttons, from three screens, each loaded once per presentation.
#pragma once

#include <memory>

#include "errs/errs.h"
#include "installinfo/lazy.h"
#include "screenart/screenart.h"
#include "ui/screens/screens.h"
#include "vfs/source.h"

namespace vellmark::screens {

struct TownPane {
  screenart::PicturePtr Body;
  screenart::PicturePtr Seam;
};

struct TownCharacterPaneArt {
  TownPane Figure;
  TownPane Stats;
};

struct CharacterPaneCornerArt {
  screenart::PicturePtr BackpackOpen, BackpackClosed, BookOpened, BookClosed, HumanMode, TextMode,
      Diskette, Ar1, Ar2;
};

Result<TownCharacterPaneArt> LoadTownCharacterPaneArt(const vfs::EntrySource* src,
                                                      const Screens* screens,
                                                      screenart::Library* lib = nullptr);
Result<CharacterPaneCornerArt> LoadCharacterPaneCornerArt(const vfs::EntrySource* src,
                                                          const Screens* screens,
                                                          screenart::Library* lib = nullptr);
Result<TownPane> LoadCharacterPaneFillerArt(const vfs::EntrySource* src, const Screens* screens,
                                            screenart::Library* lib = nullptr);

// The presentation's memo slots of the panes.
struct CharacterPaneSlots {
  installinfo::Lazy<TownCharacterPaneArt> characterPaneCache;
  installinfo::Lazy<std::shared_ptr<const CharacterPaneCornerArt>> characterCornerCache;
  installinfo::Lazy<TownPane> characterFillerCache;
};

// The cached getters. The first call marks its slot tried and loads from the install's art
// (nothing without it); a failed load is neither reported nor tried again.
TownCharacterPaneArt characterPanes(CharacterPaneSlots& slots, const InstallArt* art);
std::shared_ptr<const CharacterPaneCornerArt> characterPaneCorners(CharacterPaneSlots& slots,
                                                                   const InstallArt* art);
TownPane characterPaneFiller(CharacterPaneSlots& slots, const InstallArt* art);

}  // namespace vellmark::screens
