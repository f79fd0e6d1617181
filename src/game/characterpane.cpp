#include "game/characterpane.h"

#include "game/archives.h"
#include "game/bottomhud.h"

namespace vellmark::game {

namespace {

// The memo protocol over a loader of the archives' art; without archives the slot is tried
// and stays empty.
template <class T, class Load>
const T& paneMemo(lazy<T>& slot, const Archives* archives, Load load) {
  return slot.memo([&]() -> Result<T> {
    const auto src = artSourceOf(archives);
    if (src == nullptr) return errs::fail("no install archives");
    return load(src.get(), screensOf(archives));
  });
}

}  // namespace

Result<TownCharacterPaneArt> LoadTownCharacterPaneArt(const vfs::EntrySource* src,
                                                      const Screens* screens) {
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "character-pane"));
  return TownCharacterPaneArt{
      .Figure = {set.Picture("figure-body"), set.Picture("figure-seam")},
      .Stats = {set.Picture("stats-body"), set.Picture("stats-seam")},
  };
}

Result<CharacterPaneCornerArt> LoadCharacterPaneCornerArt(const vfs::EntrySource* src,
                                                          const Screens* screens) {
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "character-pane-corners"));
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

Result<TownPane> LoadCharacterPaneFillerArt(const vfs::EntrySource* src, const Screens* screens) {
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "character-pane-filler"));
  return TownPane{set.Picture("body"), set.Picture("seam")};
}

TownCharacterPaneArt characterPanes(characterPaneSlots& slots, const Archives* archives) {
  return paneMemo(slots.characterPaneCache, archives, LoadTownCharacterPaneArt);
}

std::shared_ptr<const CharacterPaneCornerArt> characterPaneCorners(characterPaneSlots& slots,
                                                                   const Archives* archives) {
  return paneMemo(
      slots.characterCornerCache, archives,
      [](const vfs::EntrySource* src,
         const Screens* screens) -> Result<std::shared_ptr<const CharacterPaneCornerArt>> {
        VM_TRY(auto art, LoadCharacterPaneCornerArt(src, screens));
        return std::make_shared<const CharacterPaneCornerArt>(std::move(art));
      });
}

TownPane characterPaneFiller(characterPaneSlots& slots, const Archives* archives) {
  return paneMemo(slots.characterFillerCache, archives, LoadCharacterPaneFillerArt);
}

}  // namespace vellmark::game
