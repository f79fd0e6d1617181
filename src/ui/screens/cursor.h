// Loading the cursors of the cursor table: every slot's frames as RGBA pictures, the registry
// with the game's hot spots, and the attack pointer that the mission view draws itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "image/image.h"
#include "ui/screens/cursorregistry.h"
#include "vfs/source.h"

namespace vellmark::screens {

struct CursorArt {
  std::shared_ptr<const image::RGBA> AttackPointer;
  std::optional<Error> AttackPointerErr;
  std::shared_ptr<const CursorRegistry> Registry;  // null when any slot failed
  std::optional<Error> RegistryErr;
};

// All 28 cursors; only the first of `games` counts (none counts as the first game).
CursorArt loadCursorArt(const vfs::EntrySource* src, std::span<const std::string> games);

Result<std::vector<image::RGBA>> loadCursorSlot(const vfs::EntrySource* src, std::string_view name,
                                                std::string_view path, CursorFormat format,
                                                std::int64_t period);

Result<std::vector<image::RGBA>> decodeCursor16AFrames(std::string_view path,
                                                       std::span<const std::uint8_t> bytes);
Result<std::vector<image::RGBA>> decodeCursor256Frames(std::string_view path,
                                                       std::span<const std::uint8_t> bytes);

// The first frame of the attack cursor.
Result<image::RGBA> attackPointer(const Result<std::vector<image::RGBA>>& frames);

}  // namespace vellmark::screens
