#include "ui/screens/bottomhud.h"

#include "gofmt/gofmt.h"

namespace vellmark::screens {

Result<BottomHUDArt> LoadBottomHUDArt(const vfs::EntrySource* src, const Screens* screens,
                                      screenart::Library* lib) {
  if (src == nullptr) return errs::fail("bottom HUD: no graphics archive");
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "bottom-hud", {}, lib));
  BottomHUDArt art;
  art.Book = set.Picture("book");
  art.UnknownSpell = set.Picture("unknown-spell");
  art.BookLeft = {set.Picture("book-left-800"), set.Picture("book-left-1024")};
  art.BookRight = {set.Picture("book-right-800"), set.Picture("book-right-1024")};
  art.Pack = set.Picture("pack");
  art.PackItem = set.Picture("pack-item");
  art.PackLeft = set.Picture("pack-left");
  art.PackRight = set.Picture("pack-right");
  for (std::size_t i = 0; i < art.PackArrow.size(); ++i) {
    art.PackArrow[i] = set.Picture(gofmt::sprintf("pack-arrow/%d", i));
  }
  return art;
}

}  // namespace vellmark::screens
