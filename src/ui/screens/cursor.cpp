#include "ui/screens/cursor.h"

#include <utility>

#include "formats/pal/pal.h"
#include "formats/spr16/spr16.h"
#include "formats/spr256/spr256.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"

namespace vellmark::screens {

namespace {

constexpr std::string_view kAttackPath = "graphics/cursors/attack/sprites.16a";

Status drawable(std::string_view path, std::size_t i, int w, int h) {
  if (w > 0 && h > 0) return {};
  return errs::fail(gofmt::sprintf("%s frame %d is %dx%d and would draw nothing", path, i, w, h));
}

}  // namespace

Result<std::vector<image::RGBA>> decodeCursor16AFrames(std::string_view path,
                                                       std::span<const std::uint8_t> bytes) {
  auto sprite = spr16::DecodeA(bytes, true);
  if (!sprite) return errs::fail(gofmt::errorf("%s: %w", path, sprite.error()));
  if (sprite->Frames.empty()) return errs::fail(gofmt::sprintf("%s holds no frames", path));
  for (std::size_t i = 0; i < sprite->Frames.size(); ++i) {
    VM_CHECK(drawable(path, i, sprite->Frames[i].Width, sprite->Frames[i].Height));
  }
  std::vector<image::RGBA> out;
  out.reserve(sprite->Frames.size());
  for (const spr16::FrameA& f : sprite->Frames) out.push_back(f.RGBA(sprite->Palette));
  return out;
}

Result<std::vector<image::RGBA>> decodeCursor256Frames(std::string_view path,
                                                       std::span<const std::uint8_t> bytes) {
  auto sprite = spr256::Decode(bytes);
  if (!sprite) return errs::fail(gofmt::errorf("%s: %w", path, sprite.error()));
  const auto table = sprite->Table();
  if (!table) return errs::fail(gofmt::sprintf("%s: no palette", path));
  if (sprite->Frames.empty()) return errs::fail(gofmt::sprintf("%s holds no frames", path));
  for (std::size_t i = 0; i < sprite->Frames.size(); ++i) {
    VM_CHECK(drawable(path, i, sprite->Frames[i].Width, sprite->Frames[i].Height));
  }
  std::vector<image::RGBA> out;
  out.reserve(sprite->Frames.size());
  for (const spr256::Frame& f : sprite->Frames) out.push_back(f.RGBA(*table));
  return out;
}

Result<std::vector<image::RGBA>> loadCursorSlot(const vfs::EntrySource* src,
                                                std::string_view /*name*/, std::string_view path,
                                                CursorFormat format, std::int64_t /*period*/) {
  const std::string full = "graphics/" + std::string(path);
  if (src == nullptr) return errs::fail(gofmt::sprintf("%s: no graphics archive", full));
  VM_TRY(const auto bytes, src->ReadFile(full));
  switch (format) {
    case kCursor16A:
      return decodeCursor16AFrames(full, bytes);
    case kCursor256:
      return decodeCursor256Frames(full, bytes);
    default:
      return errs::fail(gofmt::sprintf("%s: unhandled format", full));
  }
}

Result<image::RGBA> attackPointer(const Result<std::vector<image::RGBA>>& frames) {
  if (!frames) return std::unexpected(frames.error());
  if (frames->empty()) {
    return errs::fail(
        gofmt::sprintf("%s holds %d frames, with no frame %d to draw", kAttackPath, 0, 0));
  }
  return frames->front();
}

CursorArt loadCursorArt(const vfs::EntrySource* src, std::span<const std::string> games) {
  CursorArt art;
  const auto& hotspots =
      cursorHotspots(games.empty() ? gameid::Name(gameid::GameId::kes1) : games[0]);
  if (src == nullptr) {
    art.AttackPointerErr = Error(gofmt::sprintf("%s: no graphics archive", kAttackPath));
    art.RegistryErr = Error("cursor registry: no graphics archive");
    return art;
  }
  const auto& table = cursorTable();
  std::vector<CursorSlot> slots(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CursorRegistration& row = table[i];
    auto frames = loadCursorSlot(src, row.name, row.path, row.format, row.periodMillis);
    if (i == kAttackCursorSlot) {
      auto pointer = attackPointer(frames);
      if (pointer) {
        art.AttackPointer = std::make_shared<const image::RGBA>(std::move(*pointer));
      } else {
        art.AttackPointerErr = pointer.error();
      }
    }
    if (!frames) {
      if (!art.RegistryErr) {
        art.RegistryErr = gofmt::errorf("cursor slot %q: %w", row.name, frames.error());
      }
      continue;
    }
    CursorSlot& slot = slots[i];
    slot.Name = std::string(row.name);
    slot.FrameCount = static_cast<std::int64_t>(frames->size());
    slot.Frames = std::move(*frames);
    slot.Hotspot = hotspots[i];
    slot.PeriodMillis = row.periodMillis;
  }
  if (!art.RegistryErr) {
    art.Registry = std::make_shared<const CursorRegistry>(newCursorRegistry(std::move(slots)));
  }
  return art;
}

}  // namespace vellmark::screens
