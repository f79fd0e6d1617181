#include "ui/screens/docsart.h"

#include <gtest/gtest.h>

#include "installinfo/archives.h"
#include "testkit/art_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::screens {
namespace {

using testkit::MemSource;

// The install's art over an in-memory file system whose reads are counted.
struct CountedArchives {
  int reads = 0;
  InstallArt art;

  explicit CountedArchives(const MemSource& src) {
    vfs::FS fs;
    for (const auto& [name, bytes] : src.files) {
      fs.Overlay(name, [this, bytes]() -> Result<vfs::Bytes> {
        ++reads;
        return bytes;
      });
    }
    art =
        NewInstallArt(std::make_shared<vfs::FS>(fs), screensNamed("kes1"), installtext::TextCode{});
  }
};

TEST(DocumentArt, PagesFromPicturesAndTexts) {
  MemSource src;
  src.put("graphics/interface/docs/1.bmp", testkit::bmp24(2, 2, {5, 5, 5}));
  src.put("graphics/interface/docs/3.bmp", testkit::bmp24(3, 3, {5, 5, 5}));
  src.put("main/text/docs/4.txt", std::string_view("Page\r\nfour"));
  src.put("main/text/docs/6.txt", std::string_view(""));
  CountedArchives a(src);
  const std::vector<Document> town = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 1}, {1, 7}};
  const std::vector<DocumentPage> pages = documentPages(&a.art, town);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].Picture->width, 2);
  EXPECT_EQ(pages[1].Picture->width, 3);
  EXPECT_EQ(pages[2].Picture, nullptr);
  EXPECT_EQ(pages[2].Text, "Page\r\nfour");
  EXPECT_TRUE(documentPages(nullptr, town).empty());

  // A source of the caller's own gets a library of its own.
  const auto page = LoadDocumentPage(&src, screensNamed("kes1"), 3, 0, installtext::TextCode{});
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->Picture->height, 3);
  EXPECT_FALSE(LoadDocumentPage(&src, nullptr, 3, 0, installtext::TextCode{}).has_value());
  EXPECT_FALSE(
      LoadDocumentPage(nullptr, screensNamed("kes1"), 3, 0, installtext::TextCode{}).has_value());
}

TEST(DocumentArt, PanelArtAndFontAreLoadedOnce) {
  MemSource src;  // no panel pictures: the panel art fails
  src.put("graphics/font4/font4.16a",
          testkit::sprite16a({{0, 0, 0}}, {{1, 1, {testkit::Pixel16a{0, 3}}}}));
  src.put("graphics/font4/font4.dat", testkit::advanceTable({1}));
  src.put("main/id", std::string_view("vellmark-1"));
  CountedArchives a(src);
  DocumentSlots slots;
  EXPECT_EQ(documentArt(slots, &a.art), nullptr);
  const int after = a.reads;
  EXPECT_EQ(documentArt(slots, &a.art), nullptr);
  EXPECT_EQ(a.reads, after);

  // The character-generation name font is the document font, and font4 is not read.
  DocumentSlots with_name;
  const text::FontPtr name = std::make_shared<const text::Font>();
  EXPECT_EQ(documentFont(with_name, &a.art, name), name);
  EXPECT_EQ(a.reads, after);

  DocumentSlots own;
  const text::FontPtr font4 = documentFont(own, &a.art, nullptr);
  ASSERT_NE(font4, nullptr);
  EXPECT_EQ(font4->Selector, 1);
  EXPECT_EQ(documentFont(own, &a.art, name), font4);

  DocumentSlots empty;
  EXPECT_EQ(documentFont(empty, nullptr, name), nullptr);
  EXPECT_TRUE(empty.docFontCache.Tried());
}

}  // namespace
}  // namespace vellmark::screens
