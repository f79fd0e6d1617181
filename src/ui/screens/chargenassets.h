// Character generation's art: the screen-art entries a generator description names, loaded
// through the screen-art library, with the screen's fonts and its words from the install's text
// tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/edition.h"
#include "errs/errs.h"
#include "installtext/installtext.h"
#include "render/text/installfont.h"
#include "screenart/screenart.h"
#include "ui/screens/characterpane.h"
#include "ui/screens/generator.h"
#include "vfs/source.h"

namespace vellmark::screens {

struct ChargenPresentation {
  std::shared_ptr<const GeneratorDescription> Layout;
  screenart::PicturePtr Background;
  screenart::MaskPtr PreMask;
  screenart::PicturePtr Amulet;
  screenart::PicturePtr Forward;
  screenart::PicturePtr Plate;
  std::array<std::array<screenart::PicturePtr, 3>, 4> Choices;  // [hero][picture]
  std::array<std::array<screenart::PicturePtr, 3>, 3> Levels;   // [level][picture]
  std::vector<screenart::PicturePtr> Sparkles;
  std::vector<screenart::Pictures> Loops;
  std::array<screenart::PicturePtr, 2> Columns;
  std::array<screenart::MaskPtr, 2> ColumnMask;
  std::array<std::array<std::array<screenart::PicturePtr, 3>, 5>, 2>
      Skills;                                                       // [class][skill][state]
  std::array<std::array<screenart::PicturePtr, 5>, 2> StatButtons;  // [minus, plus][state]
  screenart::PicturePtr NavArt;
  std::array<std::array<screenart::PicturePtr, 2>, 4> NavButtons;  // [command][off, on]
  screenart::PicturePtr NavSeam;
  screenart::PicturePtr PlateSeam;
  TownPane DollPane;
  screenart::PicturePtr CardSeam;
  screenart::PicturePtr CardBackground;
  text::FontPtr Font;
  text::FontPtr ValueFont;
  text::FontPtr NameFont;
  text::FontPtr TipFont;
};

struct ChargenAssets {
  ChargenPresentation Presentation;
  std::string Prompt;
  std::string Back, Play, Reset;
  std::string EmptyName, ReservedName;
  std::array<std::array<std::string, 5>, 2> SkillHover;
  int Selector = 0;
  std::array<std::string, 4> HeroNames;
  std::string EnterName;
};

// The screen-art entries of the screen "generator".
std::vector<screenart::Entry> generatorArt(const GeneratorDescription& d);

// The assets of a description; `game` picks the edition whose text code page the words use.
Result<ChargenAssets> LoadChargenAssets(const vfs::EntrySource* src,
                                        std::shared_ptr<const GeneratorDescription> d,
                                        std::string_view game);

// A description's font: a .16a atlas when its atlas is exactly "16a", else a .16 atlas.
Result<text::Font> chargenFont(const vfs::EntrySource* src, const GeneratorFont& ref);

}  // namespace vellmark::screens
