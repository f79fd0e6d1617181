#include "game/bottomhud.h"

#include "base/edition.h"
#include "game/archives.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"

namespace vellmark::game {

std::shared_ptr<const vfs::EntrySource> artSourceOf(const Archives* archives) {
  if (archives == nullptr) return nullptr;
  if (archives->art_source) return archives->art_source;
  return std::make_shared<FSSource>(archives->Containers);
}

const Screens* screensOf(const Archives* archives) {
  const base::Game game = archives == nullptr ? gameid::GameId::kes1 : base::Game(archives->Game());
  return screensNamed(game.Edition().Screens);
}

Result<BottomHUDArt> LoadBottomHUDArt(const vfs::EntrySource* src, const Screens* screens) {
  if (src == nullptr) return errs::fail("bottom HUD: no graphics archive");
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "bottom-hud"));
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

}  // namespace vellmark::game
