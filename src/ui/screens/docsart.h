// The documents screen: its panel art (sheet, page arrows, OK button), its font, and the pages
// of the town's documents, each a picture page or a text page of the install.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "installinfo/lazy.h"
#include "installtext/installtext.h"
#include "render/text/installfont.h"
#include "screenart/screenart.h"
#include "ui/screens/screens.h"
#include "vfs/source.h"

namespace vellmark::screens {

struct DocumentPanelArt {
  screenart::PicturePtr Sheet;
  std::array<screenart::PicturePtr, 3> Left;  // page arrows in three states
  std::array<screenart::PicturePtr, 3> Right;
  std::array<screenart::PicturePtr, 4> OK;  // the OK button in four states
};

// A campaign document of the town.
struct Document {
  std::int64_t Value = 0;  // the document's number
  int Kind = 0;            // 0 a picture page, 1 a text page
};

struct DocumentPage {
  screenart::PicturePtr Picture;
  std::string Text;  // in the game's code page
};

Result<DocumentPanelArt> LoadDocumentPanelArt(const vfs::EntrySource* src, const Screens* screens,
                                              screenart::Library* lib = nullptr);

// One document's page, or nothing when it cannot be found.
std::optional<DocumentPage> LoadDocumentPage(const vfs::EntrySource* src, const Screens* screens,
                                             std::int64_t value, int kind,
                                             const installtext::TextCode& code,
                                             screenart::Library* lib = nullptr);

// The pages of the documents, in order; documents that yield nothing are left out, and there
// are none without the install's art.
std::vector<DocumentPage> documentPages(const InstallArt* art, std::span<const Document> documents);

// The presentation's memo slots of the documents screen.
struct DocumentSlots {
  installinfo::Lazy<std::shared_ptr<const DocumentPanelArt>> docArtCache;
  installinfo::Lazy<text::FontPtr> docFontCache;
};

// The panel art, loaded once; null when it cannot be had.
std::shared_ptr<const DocumentPanelArt> documentArt(DocumentSlots& slots, const InstallArt* art);
// The character-generation name font when there is one, else "font4" (a .16a atlas) with the
// install's language selector; loaded once, null when it cannot be had.
text::FontPtr documentFont(DocumentSlots& slots, const InstallArt* art,
                           const text::FontPtr& chargen_name);

}  // namespace vellmark::screens
