// The mission HUD's command panel: the panel of unit heads and command buttons, from the
// screen "command-panel".
#pragma once

#include "errs/errs.h"
#include "screenart/screenart.h"
#include "ui/screens/screens.h"
#include "vfs/source.h"

namespace vellmark::screens {

struct CommandPanelArt {
  screenart::PicturePtr Heads;
  screenart::PicturePtr HeadsSeam;
  screenart::PicturePtr Active;
  screenart::PicturePtr ActiveSeam;
  screenart::PicturePtr Disabled;
  screenart::PicturePtr Selected;
};

Result<CommandPanelArt> LoadCommandPanelArt(const vfs::EntrySource* src, const Screens* screens,
                                            screenart::Library* lib = nullptr);

}  // namespace vellmark::screens
