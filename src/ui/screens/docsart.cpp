#include "ui/screens/docsart.h"

#include <utility>

#include "gofmt/gofmt.h"

namespace vellmark::screens {

Result<DocumentPanelArt> LoadDocumentPanelArt(const vfs::EntrySource* src, const Screens* screens,
                                              screenart::Library* lib) {
  VM_TRY(const screenart::Set set, loadScreen(src, screens, "documents", {}, lib));
  DocumentPanelArt art;
  art.Sheet = set.Picture("sheet");
  for (std::size_t i = 0; i < 3; ++i) {
    art.Left[i] = set.Picture(gofmt::sprintf("left/%d", i));
    art.Right[i] = set.Picture(gofmt::sprintf("right/%d", i));
  }
  for (std::size_t i = 0; i < 4; ++i) art.OK[i] = set.Picture(gofmt::sprintf("ok/%d", i));
  return art;
}

std::optional<DocumentPage> LoadDocumentPage(const vfs::EntrySource* src, const Screens* screens,
                                             std::int64_t value, int kind,
                                             const installtext::TextCode& code,
                                             screenart::Library* lib) {
  if (src == nullptr) return std::nullopt;
  if (kind == 0) {
    const std::span<const screenart::Entry> entries =
        screens == nullptr ? std::span<const screenart::Entry>() : screens->Art("documents");
    std::shared_ptr<screenart::Library> own;
    if (lib == nullptr) {
      own = screenLibrary(src);
      lib = own.get();
    }
    const auto pictures = lib->Bind("documents", entries, "page", value);
    if (pictures && !pictures->empty()) return DocumentPage{pictures->front(), {}};
    return std::nullopt;
  }
  if (kind == 1) {
    const installtext::LineText text = installtext::installText(
        src,
        installtext::textrows::shopTips.with(gofmt::sprintf("%s%d.txt", "main/text/docs/", value)),
        code);
    if (text.ok && !text.bytes.empty()) return DocumentPage{nullptr, text.text()};
  }
  return std::nullopt;
}

std::vector<DocumentPage> documentPages(const InstallArt* art,
                                        std::span<const Document> documents) {
  std::vector<DocumentPage> out;
  if (art == nullptr || art->Files == nullptr) return out;
  // A copy, so that changes to the town during the walk do not matter.
  const std::vector<Document> list(documents.begin(), documents.end());
  for (const Document& d : list) {
    if (auto page = LoadDocumentPage(art->Files.get(), art->Descriptions, d.Value, d.Kind,
                                     art->Code, art->Library.get())) {
      out.push_back(std::move(*page));
    }
  }
  return out;
}

std::shared_ptr<const DocumentPanelArt> documentArt(DocumentSlots& slots, const InstallArt* art) {
  return slots.docArtCache.memo([&]() -> Result<std::shared_ptr<const DocumentPanelArt>> {
    if (art == nullptr || art->Files == nullptr) return errs::fail("no install archives");
    VM_TRY(auto panel,
           LoadDocumentPanelArt(art->Files.get(), art->Descriptions, art->Library.get()));
    return std::make_shared<const DocumentPanelArt>(std::move(panel));
  });
}

text::FontPtr documentFont(DocumentSlots& slots, const InstallArt* art,
                           const text::FontPtr& chargen_name) {
  return slots.docFontCache.memo([&]() -> Result<text::FontPtr> {
    if (art == nullptr || art->Files == nullptr) return errs::fail("no install archives");
    if (chargen_name) return chargen_name;
    return text::loadDisplayFont(art->Files.get(), "font4", text::kAtlas16A);
  });
}

}  // namespace vellmark::screens
