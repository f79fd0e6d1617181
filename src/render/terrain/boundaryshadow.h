// The sheet cache: a memo, for one load on one thread, of decoded .256 sheets and their frame
// lists by name (failures included, so a missing sheet is read once), which also pairs a sheet
// with its boundary-shadow sheet and recolours sheets for palette tiers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "formats/spr256/spr256.h"
#include "render/terrain/art.h"
#include "vfs/source.h"

namespace vellmark::terrain {

// Frame lists of (sheet, palette path) pairs, shared by the classes of one set build.
using TierMap = std::map<std::string, FrameList>;

// The frames of a .256 sheet turned into drawable frames, for tests and the loaders: the sheet's
// own palette with alpha 255.
Palette opaquePalette(const spr256::Sprite& sheet);

class SheetCache {
 public:
  // Names are paths below "graphics/"; the source may be null (every sheet is then absent).
  explicit SheetCache(const vfs::EntrySource* src) : src_(src) {}

  // The decoded sheet, or null when it cannot be read or decoded.
  std::shared_ptr<const spr256::Sprite> sheet(const std::string& name);
  // One frame: from the cached list when the name has one, else built afresh (and not cached);
  // null when the sheet is missing, has no 256-colour palette, or lacks the index.
  FramePtr frame(const std::string& name, std::int64_t index);
  // Every frame of the sheet, or an empty list when any one cannot be built.
  FrameList frames(const std::string& name);
  // The boundary frames paired with `frames` (set as each frame's Boundary), or an empty list
  // when the boundary sheet does not pair with the main sheet.
  FrameList boundaryFrames(const FrameList& frames, const std::string& main,
                           const std::string& boundary);
  // The sheet's frames under the palette file "graphics/" + palette; empty when either is
  // missing. Results are kept in `tiers`.
  FrameList tier(TierMap& tiers, const std::string& name, const std::string& palette);

  // What the cache holds, for tests: whether a sheet name has an entry (absent sheets too) and
  // the sheet it holds, and whether a frame list is cached under a key.
  bool holdsSheet(const std::string& name) const { return sheets_.contains(name); }
  std::shared_ptr<const spr256::Sprite> heldSheet(const std::string& name) const;
  bool holdsFrames(const std::string& key) const { return lists_.contains(key); }
  std::int64_t reads() const { return reads_; }

 private:
  const vfs::EntrySource* src_;
  std::map<std::string, std::shared_ptr<const spr256::Sprite>> sheets_;
  std::map<std::string, FrameList> lists_;
  std::int64_t reads_ = 0;
};

}  // namespace vellmark::terrain
