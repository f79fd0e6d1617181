// Views computed from a decoded map: loot, enchantment records, traps, unit spells, building
// casters and the tile-group mask.
#include <algorithm>

#include "formats/zmp/document.h"
#include "formats/zmp/internal.h"
#include "gofmt/gofmt.h"

namespace vellmark::zmp {

using bytesio::le16;
using bytesio::le32;

namespace {

constexpr std::uint32_t kGoldHeadVersion = 989;
constexpr std::uint16_t kTrapKinds = 4;  // A below this: a trap on a cell
constexpr std::uint16_t kCasterBit = 4;
constexpr std::uint16_t kUnitSpellBit = 8;

std::size_t lootHeadSize(const Map& m) {
  return m.FormatVersion >= kGoldHeadVersion ? 20 : 16;
}

std::uint8_t spellOf(std::uint32_t raw) {
  return static_cast<std::uint8_t>(raw);
}
std::uint8_t powerOf(std::uint32_t raw) {
  return static_cast<std::uint8_t>(raw >> 16);
}
std::uint32_t linkOf(const Enchantment& e) {
  return static_cast<std::uint32_t>(e.B) | static_cast<std::uint32_t>(e.C) << 16;
}

}  // namespace

Result<Loot> Map::Loot() const {
  const ByteSpan p = LootSection.Body;
  const std::size_t h = lootHeadSize(*this);
  const std::size_t len = p.size();
  zmp::Loot out;
  std::size_t o = 0;
  for (std::uint32_t i = 0; i < Meta.Word2C; ++i) {
    if (!bytesio::fits(len, o, h)) {
      return errs::fail(gofmt::errorf(
          "zmp: type8 record %d head does not fit in payload at offset %d (%d byte(s) left, want "
          "%d)",
          i, o, len - o, h));
    }
    const std::uint8_t* r = p.data() + o;
    const std::uint32_t n = le32(r);
    LootRecord rec;
    rec.Owner = le32(r + 4);
    rec.X = le32(r + 8);
    rec.Y = le32(r + 12);
    rec.Gold = h == 20 ? le32(r + 16) : 0;
    const std::size_t e = o + h;
    const std::uint64_t need = static_cast<std::uint64_t>(n) * kLootElementSize;
    if (!bytesio::fits(len, e, need)) {
      return errs::fail(gofmt::errorf(
          "zmp: type8 record %d declares %d element(s) at offset %d, which are %d byte(s), and %d "
          "remain",
          i, n, e, need, len - e));
    }
    rec.Elements.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* el = p.data() + e + k * kLootElementSize;
      rec.Elements[k] = {
          .Code = le32(el), .Field04 = le16(el + 4), .TileMarkerIndex = le32(el + 6)};
    }
    out.Records.push_back(std::move(rec));
    o = e + static_cast<std::size_t>(need);
  }
  if (o != len) {
    return errs::fail(gofmt::errorf("zmp: type8 walk consumed %d of %d payload bytes", o, len));
  }
  return out;
}

Result<std::vector<std::size_t>> lootHeads(const Map& m, ByteSpan payload) {
  const std::size_t h = lootHeadSize(m);
  const std::size_t len = payload.size();
  std::vector<std::size_t> heads;
  std::size_t o = 0;
  for (std::uint32_t i = 0; i < m.Meta.Word2C; ++i) {
    if (!bytesio::fits(len, o, h)) return errs::fail(Error(ErrSaveForm));
    const std::uint64_t need =
        static_cast<std::uint64_t>(le32(payload.data() + o)) * kLootElementSize;
    if (!bytesio::fits(len, o + h, need)) return errs::fail(Error(ErrSaveForm));
    heads.push_back(o);
    o += h + static_cast<std::size_t>(need);
  }
  return heads;
}

void decodeEnchantments(Map& m) {
  m.Enchantments.clear();
  if (!m.Present(9)) return;
  const ByteSpan b = m.TileMarkers.Body;
  const std::size_t len = b.size();
  std::vector<Enchantment> out;
  std::size_t o = 0;
  for (std::uint32_t i = 0; i < m.TileMarkers.Count; ++i) {
    if (!bytesio::fits(len, o, kEnchantmentHead)) return;
    const std::uint8_t* r = b.data() + o;
    Enchantment e;
    e.Tag = le32(r);
    e.X = le32(r + 4);
    e.Y = le32(r + 8);
    e.A = le16(r + 12);
    e.B = le16(r + 14);
    e.C = le16(r + 16);
    e.SpellRaw = le32(r + 18);
    const std::uint32_t n = le32(r + 22);
    const std::uint64_t need = static_cast<std::uint64_t>(n) * 6;
    if (!bytesio::fits(len, o + kEnchantmentHead, need)) return;
    e.Elements.resize(n);
    const std::uint8_t* el = r + kEnchantmentHead;
    for (std::uint32_t k = 0; k < n; ++k, el += 6) {
      e.Elements[k] = {.Kind = le16(el), .Low = le16(el + 2), .High = le16(el + 4)};
    }
    out.push_back(std::move(e));
    o += kEnchantmentHead + static_cast<std::size_t>(need);
  }
  if (o != len) return;
  m.Enchantments = std::move(out);
}

std::set<std::size_t> sackBound(const Map& m) {
  std::set<std::size_t> claimed;
  auto loot = m.Loot();
  if (!loot) return claimed;
  for (const LootRecord& r : loot->Records) {
    for (const LootElement& e : r.Elements) {
      if (e.TileMarkerIndex != 0) claimed.insert(static_cast<std::size_t>(e.TileMarkerIndex) - 1);
    }
  }
  return claimed;
}

Result<std::vector<CellBinding>> Map::CellBindings() const {
  if (Present(9) && TileMarkers.Count != Enchantments.size()) {
    return errs::fail("zmp: type-9 records do not tile the cell-binding payload");
  }
  std::vector<CellBinding> out;
  for (std::size_t i = 0; i < Enchantments.size(); ++i) {
    const Enchantment& e = Enchantments[i];
    if ((e.X == 0 && e.Y == 0) || e.A >= kTrapKinds) continue;
    if (e.Elements.size() < 2) {
      return errs::fail(gofmt::errorf("zmp: cell binding %d needs two tail records, has %d", i,
                                      e.Elements.size()));
    }
    out.push_back({.X = static_cast<std::uint8_t>(e.X),
                   .Y = static_cast<std::uint8_t>(e.Y),
                   .Spell = spellOf(e.SpellRaw),
                   .Power = powerOf(e.SpellRaw),
                   .SourceX = static_cast<std::uint8_t>(e.Elements[0].Kind),
                   .SourceY = static_cast<std::uint8_t>(e.Elements[0].Low),
                   .LastX = static_cast<std::uint8_t>(e.Elements[1].Kind),
                   .LastY = static_cast<std::uint8_t>(e.Elements[1].Low)});
  }
  return out;
}

std::map<std::uint16_t, std::vector<std::size_t>> Map::UnitSpellRecords(
    std::uint16_t unit_id) const {
  std::map<std::uint16_t, std::vector<std::size_t>> out;
  const std::set<std::size_t> claimed = sackBound(*this);
  for (std::size_t i = 0; i < Enchantments.size(); ++i) {
    const Enchantment& e = Enchantments[i];
    if ((e.A & kUnitSpellBit) == 0 || claimed.contains(i) || linkOf(e) != unit_id) continue;
    out[spellOf(e.SpellRaw)].push_back(i);
  }
  return out;
}

std::vector<BuildingCasterRecord> Map::BuildingCasters() const {
  std::vector<BuildingCasterRecord> out;
  const std::set<std::size_t> claimed = sackBound(*this);
  for (std::size_t i = 0; i < Enchantments.size(); ++i) {
    const Enchantment& e = Enchantments[i];
    if ((e.A & kCasterBit) == 0 || (e.X == 0 && e.Y == 0) || claimed.contains(i)) continue;
    out.push_back({.Key = linkOf(e),
                   .X = static_cast<std::uint8_t>(e.X),
                   .Y = static_cast<std::uint8_t>(e.Y),
                   .Spell = spellOf(e.SpellRaw),
                   .Power = powerOf(e.SpellRaw),
                   .Reach = static_cast<std::uint8_t>(e.Tag)});
  }
  return out;
}

std::uint32_t SavedTileGroupMask(Format format, std::uint32_t previous,
                                 std::span<const std::uint16_t> tiles) {
  constexpr std::uint32_t kHighGroups = 0xF00;
  constexpr std::uint32_t kCap = 0x1FFF;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  for (std::uint16_t t : tiles) {
    const unsigned g = (t & 0x1FFFu) >> 6;
    if (g <= 12) {
      low |= 1u << g;
    } else if (g <= 31) {
      high |= 1u << g;
    }
  }
  if (low > 255) low |= kHighGroups;
  low = std::min(low, kCap);
  std::uint32_t mask = low | high;
  if (!isKES2(format)) return mask;
  mask = (mask & kCap) | previous;
  if (mask > 255) mask |= kHighGroups;
  return std::min(mask, kCap);
}

}  // namespace vellmark::zmp
