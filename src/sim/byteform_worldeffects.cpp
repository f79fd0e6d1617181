// The world-effect trailer of the core byte form: the game-form area and projectile drivers,
// then the body's length. The tokens travel with the spell graph, and a projectile driver's
// owner is not carried.
#include <cstring>

#include "bytesio/bytesio.h"
#include "sim/areadrivers.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::size_t kFloor = 38;
constexpr std::uint32_t kMaxBody = 64u << 20;
constexpr std::uint32_t kMaxAreas = 32767;
constexpr std::uint32_t kMaxProjectiles = 65535;
constexpr std::uint32_t kMaxCells = 65536;
constexpr std::size_t kAreaMin = 22;
constexpr std::size_t kProjectileLen = 9;

std::uint8_t driverFlags(const SavedProjectileDriver& d) {
  return static_cast<std::uint8_t>(d.HasTarget | d.Retired << 1 | d.TargetDetached << 2 |
                                   d.TargetStructure << 3);
}

}  // namespace

Bytes appendSavedWorldEffects(const World& w, Bytes form) {
  bytesio::Writer body;
  const SavedWorldEffects* set = w.savedWorldEffects ? &*w.savedWorldEffects : nullptr;
  if (set != nullptr && (!set->Areas.empty() || !set->Projectiles.empty())) {
    body.u32(static_cast<std::uint32_t>(set->Areas.size()));
    for (const SavedAreaDriver& d : set->Areas) {
      body.u32(d.ID);
      body.i32(d.Root);
      body.u32(d.Identity);
      body.u16(d.Key);
      body.u8(d.Layer);
      body.u8(d.Mode);
      body.u16(d.Spell);
      body.u32(static_cast<std::uint32_t>(d.Cells.size()));
      for (std::uint16_t c : d.Cells) body.u16(c);
    }
    body.u32(static_cast<std::uint32_t>(set->Projectiles.size()));
    for (const SavedProjectileDriver& d : set->Projectiles) {
      body.u16(d.ID);
      body.u16(d.Phases);
      body.u32(d.Target);
      body.u8(driverFlags(d));
    }
  }
  form.insert(form.end(), body.data().begin(), body.data().end());
  bytesio::Writer len;
  len.u32(static_cast<std::uint32_t>(body.size()));
  form.insert(form.end(), len.data().begin(), len.data().end());
  return form;
}

Result<SplitWorldEffects> splitSavedWorldEffects(ByteSpan form) {
  const auto bad = [] { return errs::fail("sim: invalid world-effect continuation footer"); };
  if (form.size() < kFloor) return bad();
  const std::uint32_t len = bytesio::le32(form.data() + form.size() - 4);
  if (len == 0) return SplitWorldEffects{form.first(form.size() - 4), std::nullopt};
  if (len < 8 || len > kMaxBody || len > form.size() - kFloor) return bad();
  const std::size_t start = form.size() - 4 - len;
  bytesio::Reader r(form.subspan(start, len));
  SavedWorldEffects set;
  std::uint32_t areas = 0;
  if (!r.u32(areas) || areas > kMaxAreas || std::uint64_t{areas} * kAreaMin + 4 > r.remaining()) {
    return bad();
  }
  set.Areas.resize(areas);
  for (SavedAreaDriver& d : set.Areas) {
    std::uint32_t cells = 0;
    if (!r.u32(d.ID) || !r.i32(d.Root) || !r.u32(d.Identity) || !r.u16(d.Key) || !r.u8(d.Layer) ||
        !r.u8(d.Mode) || !r.u16(d.Spell) || !r.u32(cells) || cells > kMaxCells ||
        std::uint64_t{cells} * 2 > r.remaining()) {
      return bad();
    }
    d.Cells.resize(cells);
    for (std::uint16_t& c : d.Cells) r.u16(c);
  }
  std::uint32_t projectiles = 0;
  if (!r.u32(projectiles) || projectiles > kMaxProjectiles ||
      r.remaining() != std::uint64_t{projectiles} * kProjectileLen) {
    return bad();
  }
  set.Projectiles.resize(projectiles);
  for (SavedProjectileDriver& d : set.Projectiles) {
    std::uint8_t flags = 0;
    r.u16(d.ID);
    r.u16(d.Phases);
    r.u32(d.Target);
    r.u8(flags);
    if (flags > 15) return bad();
    d.HasTarget = (flags & 1) != 0;
    d.Retired = (flags & 2) != 0;
    d.TargetDetached = (flags & 4) != 0;
    d.TargetStructure = (flags & 8) != 0;
  }
  return SplitWorldEffects{form.first(start), std::move(set)};
}

}  // namespace vellmark::sim
