// The binding of a unit to its actor record in the game's save: its checks against the unit and
// across the world, and its fixed byte layout.
#include <set>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::sim {

std::optional<Error> Validate(const SourceBinding& b, const Entity& e) {
  if (b.Class == 0) {
    if (b != SourceBinding{.RuntimeID = b.RuntimeID}) {
      return Error("sim: absent source binding has residue");
    }
    return std::nullopt;
  }
  const bool archived = b.Class >= 1 && b.Class <= 3;
  if (b.Class > 5 || (archived && b.ArchiveIndex == 0) ||
      (b.Generated() && (b.ArchiveIndex != 0 || b.Identity == 0)) ||
      e.Humanoid != (b.ActorClass() != 1)) {
    return gofmt::errorf("sim: source binding class/index disagrees with entity %d", e.ID);
  }
  // A human-form record is kept as a Human record.
  const std::uint8_t kind = b.ActorClass() == 3 ? 2 : b.ActorClass();
  if (!e.ActorLoad.Present || e.ActorLoad.Source.Class != kind) {
    return gofmt::errorf("sim: source binding lacks its canonical actor basis for entity %d", e.ID);
  }
  if (b.GroupIndex == 0 && (b.GroupSelector != 0 || b.GroupOwnerKey != 0 || b.GroupOwnerSlot != 0 ||
                            b.GroupOwnerResolved)) {
    return Error("sim: absent source Group has residue");
  }
  if (!b.GroupOwnerResolved && b.GroupOwnerSlot != 0) {
    return Error("sim: unresolved source Group owner has a slot");
  }
  return std::nullopt;
}

std::optional<Error> sourceBindingsFault(std::span<const Entity> units) {
  std::set<std::uint16_t> indices;
  std::set<std::uint32_t> identities;
  for (const Entity& e : units) {
    const SourceBinding& b = e.SourceBinding;
    if (auto err = Validate(b, e)) return err;
    if (b.Class == 0) continue;
    const bool duplicate = (b.ArchiveIndex != 0 && indices.contains(b.ArchiveIndex)) ||
                           (b.Identity != 0 && identities.contains(b.Identity));
    if (duplicate) return Error("sim: duplicate source actor identity");
    if (b.ArchiveIndex != 0) indices.insert(b.ArchiveIndex);
    if (b.Identity != 0) identities.insert(b.Identity);
  }
  return std::nullopt;
}

namespace {

void put16(std::span<std::uint8_t> d, std::size_t at, std::uint16_t v) {
  d[at] = static_cast<std::uint8_t>(v);
  d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::span<std::uint8_t> d, std::size_t at, std::uint32_t v) {
  put16(d, at, static_cast<std::uint16_t>(v));
  put16(d, at + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

void putSourceBinding(std::span<std::uint8_t> d, const SourceBinding& b) {
  d[0] = b.Class;
  put16(d, 1, b.ArchiveIndex);
  put32(d, 3, b.Identity);
  put32(d, 7, b.RuntimeID);
  // The high byte of a large token row travels in a section of its own.
  d[11] = static_cast<std::uint8_t>(b.TokenRow);
  put16(d, 12, b.TypeID);
  d[14] = b.Face;
  d[15] = b.ClassFlags;
  put32(d, 16, b.DisplayBacking);
  put32(d, 20, b.GroupIndex);
  put32(d, 24, b.GroupSelector);
  put32(d, 28, b.GroupOwnerKey);
  put16(d, 32, b.GroupOwnerSlot);
  d[34] = b.GroupOwnerResolved ? 1 : 0;
}

SourceBinding getSourceBinding(std::span<const std::uint8_t> s) {
  using bytesio::le16;
  using bytesio::le32;
  const std::uint8_t* p = s.data();
  return SourceBinding{.Class = p[0],
                       .ArchiveIndex = le16(p + 1),
                       .Identity = le32(p + 3),
                       .RuntimeID = le32(p + 7),
                       .TokenRow = p[11],
                       .TypeID = le16(p + 12),
                       .Face = p[14],
                       .ClassFlags = p[15],
                       .DisplayBacking = le32(p + 16),
                       .GroupIndex = le32(p + 20),
                       .GroupSelector = le32(p + 24),
                       .GroupOwnerKey = le32(p + 28),
                       .GroupOwnerSlot = le16(p + 32),
                       .GroupOwnerResolved = p[34] != 0};
}

}  // namespace vellmark::sim
