// The install's fonts: a glyph atlas (.16 or .16a sprite, one frame a glyph) and an advance
// table (.dat) joined into one Font with a letter spacing of 2.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "installinfo/lazy.h"
#include "render/text/font.h"
#include "vfs/source.h"

namespace vellmark::text {

// The atlas form: 1 a .16a atlas (palette, then index, coverage and painted flag a pixel); any
// other value a .16 atlas (a value and a painted flag a pixel).
using FontAtlasClass = int;
inline constexpr FontAtlasClass kAtlas16 = 0;
inline constexpr FontAtlasClass kAtlas16A = 1;

// A loaded font; null where a font could not be had.
using FontPtr = std::shared_ptr<const Font>;

// The font named `name` ("graphics/<name>/<name>.16" or ".16a", and ".dat"), with Spacing 2
// and Selector 0; the caller sets the selector.
Result<Font> LoadFont(const vfs::EntrySource* src, std::string_view name, FontAtlasClass cls);

// The glyphs of an atlas, each with Advance 0.
Result<std::vector<Glyph>> glyphs(FontAtlasClass cls, std::span<const std::uint8_t> atlas);

// A display font: LoadFont with the install's language selector set.
Result<FontPtr> loadDisplayFont(const vfs::EntrySource* src, std::string_view name,
                                FontAtlasClass cls);

// The selector of the main font held in a front end's font slot (resolving a deferred slot);
// 0 without a slot or a font.
std::int64_t textSelector(const installinfo::Lazy<FontPtr>* main_font);

}  // namespace vellmark::text
