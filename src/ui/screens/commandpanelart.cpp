#include "ui/screens/commandpanelart.h"

namespace vellmark::screens {

Result<CommandPanelArt> LoadCommandPanelArt(const vfs::EntrySource* src, const Screens* screens,
                                            screenart::Library* lib) {
  if (src == nullptr) return errs::fail("command panel: no graphics archive");
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "command-panel", {}, lib));
  CommandPanelArt art;
  art.Heads = set.Picture("heads");
  art.HeadsSeam = set.Picture("heads-seam");
  art.Active = set.Picture("active");
  art.ActiveSeam = set.Picture("active-seam");
  art.Disabled = set.Picture("disabled");
  art.Selected = set.Picture("selected");
  return art;
}

}  // namespace vellmark::screens
