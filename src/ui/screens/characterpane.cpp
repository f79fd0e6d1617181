#include "ui/screens/characterpane.h"

namespace vellmark::screens {

namespace {

// The memo protocol over a loader of the install's art; without it the slot is tried and stays
// empty.
template <class T, class Load>
const T& paneMemo(installinfo::Lazy<T>& slot, const InstallArt* art, Load load) {
  return slot.memo([&]() -> Result<T> {
    if (art == nullptr || art->Files == nullptr) return errs::fail("no install archives");
    return load(art->Files.get(), art->Descriptions, art->Library.get());
  });
}

}  // namespace

Result<TownCharacterPaneArt> LoadTownCharacterPaneArt(const vfs::EntrySource* src,
                                                      const Screens* screens,
                                                      screenart::Library* lib) {
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "character-pane", {}, lib));
  return TownCharacterPaneArt{
      .Figure = {set.Picture("figure-body"), set.Picture("figure-seam")},
      .Stats = {set.Picture("stats-body"), set.Picture("stats-seam")},
  };
}

Result<CharacterPaneCornerArt> LoadCharacterPaneCornerArt(const vfs::EntrySource* src,
                                                          const Screens* screens,
                                                          screenart::Library* lib) {
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "character-pane-corners", {}, lib));
  return CharacterPaneCornerArt{
      .BackpackOpen = set.Picture("backpack-open"),
      .BackpackClosed = set.Picture("backpack-closed"),
      .BookOpened = set.Picture("book-opened"),
      .BookClosed = set.Picture("book-closed"),
      .HumanMode = set.Picture("human-mode"),
      .TextMode = set.Picture("text-mode"),
      .Diskette = set.Picture("diskette"),
      .Ar1 = set.Picture("ar1"),
      .Ar2 = set.Picture("ar2"),
  };
}

Result<TownPane> LoadCharacterPaneFillerArt(const vfs::EntrySource* src, const Screens* screens,
                                            screenart::Library* lib) {
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "character-pane-filler", {}, lib));
  return TownPane{set.Picture("body"), set.Picture("seam")};
}

TownCharacterPaneArt characterPanes(CharacterPaneSlots& slots, const InstallArt* art) {
  return paneMemo(slots.characterPaneCache, art, LoadTownCharacterPaneArt);
}

std::shared_ptr<const CharacterPaneCornerArt> characterPaneCorners(CharacterPaneSlots& slots,
                                                                   const InstallArt* art) {
  return paneMemo(
      slots.characterCornerCache, art,
      [](const vfs::EntrySource* src, const Screens* screens,
         screenart::Library* lib) -> Result<std::shared_ptr<const CharacterPaneCornerArt>> {
        VM_TRY(auto corners, LoadCharacterPaneCornerArt(src, screens, lib));
        return std::make_shared<const CharacterPaneCornerArt>(std::move(corners));
      });
}

TownPane characterPaneFiller(CharacterPaneSlots& slots, const InstallArt* art) {
  return paneMemo(slots.characterFillerCache, art, LoadCharacterPaneFillerArt);
}

}  // namespace vellmark::screens
