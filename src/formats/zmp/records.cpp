// Payloads of record types 1 to 9: terrain, objects, groups, units and the kept sections.
#include <algorithm>
#include <cstring>

#include "formats/zmp/internal.h"
#include "gofmt/gofmt.h"

namespace vellmark::zmp {

using bytesio::le16;
using bytesio::le32;

namespace {

constexpr std::size_t kObjectSize = 20;
constexpr std::size_t kObjectExtSize = 8;
constexpr std::uint32_t kVariableKind = 0x21;
constexpr std::uint32_t kWideKindBit = 1u << 24;
constexpr std::size_t kUnitSize1 = 70;
constexpr std::size_t kUnitSize2 = 48;
constexpr std::uint32_t kSkipGearFlag = 0x80;
constexpr std::uint32_t kNoLootFlag = 0x100;

std::int16_t signed16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(le16(p));
}

// Reserves room for `count` elements of `size` bytes, never more than the payload can hold.
template <class T>
void reserveFor(std::vector<T>& v, std::uint64_t count, std::size_t payload, std::size_t size) {
  v.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, payload / size)));
}

}  // namespace

UnitTail DefaultTail() {
  UnitTail t;
  t.Mana = -1;
  return t;
}

Extent Object::VariableExtent() const {
  if ((Kind & 0xFFFF) != kVariableKind || Ext.size() < kObjectExtSize) return {};
  if (Ext[0] + Ext[4] <= 0) return {};
  return {.First = Ext[0], .Second = Ext[4], .Ok = true};
}

Unit Unit::WithoutTail() const {
  Unit u = *this;
  if (Tail.SkipGear) u.Flags &= ~kSkipGearFlag;
  u.Flags &= ~kNoLootFlag;
  u.Tail = DefaultTail();
  u.CurrentHP = -1;
  u.HasCurrentHP = false;
  return u;
}

Status decodeGrids(Map& m, ByteSpan t1, ByteSpan t2, bool has3, ByteSpan t3) {
  // Width and Height are 32-bit, so their product fits in 64 bits.
  const std::uint64_t n =
      static_cast<std::uint64_t>(m.Width) * static_cast<std::uint64_t>(m.Height);
  if (t1.size() % 2 != 0 || t1.size() / 2 != n) {
    return errs::fail(gofmt::errorf(
        "zmp: type1 payload is %d bytes, want an even 2*W*H (W*H = %d cells)", t1.size(), n));
  }
  if (t2.size() != n) {
    return errs::fail(gofmt::errorf("zmp: type2 payload is %d bytes, want %d (W*H)", t2.size(), n));
  }
  if (has3 && t3.size() != n) {
    return errs::fail(gofmt::errorf("zmp: type3 payload is %d bytes, want %d (W*H)", t3.size(), n));
  }
  const std::size_t cells = t2.size();
  m.Tiles.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) m.Tiles[i] = le16(t1.data() + 2 * i);
  m.Altitudes.assign(t2.begin(), t2.end());
  if (has3) {
    m.Overlay.assign(t3.begin(), t3.end());
  } else {
    m.Overlay.assign(cells, 0);
  }
  return {};
}

Status decodeObjects(Map& m, ByteSpan payload, Format format) {
  const bool wide_bit = dialectOf(format).wide_object_bit;
  const std::size_t len = payload.size();
  std::size_t off = 0;
  std::vector<Object> objects;
  reserveFor(objects, m.Meta.Count4, len, kObjectSize);
  for (std::uint32_t i = 0; i < m.Meta.Count4; ++i) {
    if (!bytesio::fits(len, off, kObjectSize)) {
      return errs::fail(
          gofmt::errorf("zmp: type4 record %d does not fit in payload (%d bytes)", i, len));
    }
    const std::uint8_t* r = payload.data() + off;
    Object o;
    o.X = le32(r);
    o.Y = le32(r + 4);
    o.Kind = le32(r + 8);
    o.Field0C = le16(r + 12);
    o.Field0E = le32(r + 14);
    o.Field12 = le16(r + 18);
    off += kObjectSize;
    if (o.Kind == kVariableKind || (wide_bit && (o.Kind & kWideKindBit) != 0)) {
      if (!bytesio::fits(len, off, kObjectExtSize)) {
        return errs::fail(
            gofmt::errorf("zmp: type4 record %d: kind==0x21 extension does not fit in payload", i));
      }
      o.Ext.assign(payload.begin() + static_cast<std::ptrdiff_t>(off),
                   payload.begin() + static_cast<std::ptrdiff_t>(off + kObjectExtSize));
      off += kObjectExtSize;
    }
    objects.push_back(std::move(o));
  }
  if (off != len) {
    return errs::fail(gofmt::errorf("zmp: type4 walk consumed %d of %d payload bytes", off, len));
  }
  m.Objects = std::move(objects);
  return {};
}

Status decodeGroups(Map& m, ByteSpan payload) {
  const std::uint64_t want = static_cast<std::uint64_t>(m.Meta.Count5) * kGroupSize;
  if (payload.size() != want) {
    return errs::fail(
        gofmt::errorf("zmp: type5 payload is %d bytes, want %d (76*#type5)", payload.size(), want));
  }
  std::vector<Group> groups(payload.size() / kGroupSize);
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const std::uint8_t* r = payload.data() + k * kGroupSize;
    Group& g = groups[k];
    g.Color = le32(r);
    g.Participant = le32(r + 4);
    g.Scalar = le32(r + 8);
    ByteSpan name(r + 12, 32);
    g.Name = decodeASCII(name);  // the stored bytes up to the first zero, unconverted
    for (std::size_t j = 0; j < g.Relation.size(); ++j) g.Relation[j] = le16(r + 44 + 2 * j);
  }
  m.Groups = std::move(groups);
  return {};
}

UnitTail decodeUnitTail(const std::uint8_t* r) {
  UnitTail t;
  const std::uint32_t flags = le32(r + 12);
  t.Body = r[44];
  t.Mind = r[45];
  t.Spirit = r[46];
  t.Reaction = r[47];
  t.Mana = signed16(r + 36);
  t.HasMana = t.Mana != -1;
  t.Defence = r[49];
  t.Absorption = r[50];
  std::memcpy(t.Skill.data(), r + 54, t.Skill.size());
  std::memcpy(t.Protection.data(), r + 59, t.Protection.size());
  t.SkipGear = (flags & kSkipGearFlag) != 0;
  t.Speed = r[48];
  t.Facing = r[51];
  t.Sight = r[52];
  t.HealthMax = le16(r + 40);
  const std::int16_t mana_max = signed16(r + 38);
  t.ManaMax = static_cast<std::uint16_t>(std::max<std::int16_t>(mana_max, 0));
  t.NoLoot = (flags & kNoLootFlag) != 0;
  return t;
}

namespace {

void setHP(Unit& u, std::int16_t hp) {
  u.CurrentHP = hp;
  u.HasCurrentHP = hp != -1;
}

}  // namespace

namespace {

// Where the two games keep a unit record's fields; the first game has no server identity and
// carries a tail of extra words.
struct UnitLayout {
  std::size_t size;
  std::size_t server_id;  // 0: none
  std::size_t owner;
  std::size_t hp;
  std::size_t unit_id;
  std::size_t group_id;
  bool tail;
};

constexpr UnitLayout kUnitLayouts[2] = {
    {kUnitSize1, 0, 20, 32, 64, 66, true},
    {kUnitSize2, 20, 24, 36, 40, 44, false},
};

Status decodeUnitsWith(Map& m, ByteSpan payload, const UnitLayout& l) {
  const std::uint64_t want = static_cast<std::uint64_t>(m.Meta.Count6) * l.size;
  if (payload.size() != want) {
    return errs::fail(gofmt::errorf("zmp: type6 payload is %d bytes, want %d (%d*#type6)",
                                    payload.size(), want, l.size));
  }
  std::vector<Unit> units(payload.size() / l.size);
  for (std::size_t k = 0; k < units.size(); ++k) {
    const std::uint8_t* r = payload.data() + k * l.size;
    Unit& u = units[k];
    u.X = le32(r);
    u.Y = le32(r + 4);
    u.ClassID = signed16(r + 8);
    u.ClassSubID = le16(r + 10);
    u.Flags = le32(r + 12);
    u.DefID = le32(r + 16);
    u.ServerID = l.server_id != 0 ? le32(r + l.server_id) : 0;
    u.Owner = le32(r + l.owner);
    setHP(u, signed16(r + l.hp));
    u.UnitID = le16(r + l.unit_id);
    u.GroupID = le32(r + l.group_id);
    u.Tail = l.tail ? decodeUnitTail(r) : UnitTail{};
  }
  m.Units = std::move(units);
  m.AuthoredUnits = m.Units;
  return {};
}

}  // namespace

Status decodeUnits(Map& m, ByteSpan payload) {
  return decodeUnitsWith(m, payload, kUnitLayouts[0]);
}

Status decodeUnitsKES2(Map& m, ByteSpan payload) {
  return decodeUnitsWith(m, payload, kUnitLayouts[1]);
}

Status decodeTriggers(Map& m, ByteSpan t7, ByteSpan t8, bool has7, bool has9, ByteSpan t9) {
  if (has7) {
    if (t7.size() < 4) {
      return errs::fail(gofmt::errorf(
          "zmp: type7 payload %d bytes too small for the entryCount word", t7.size()));
    }
    m.Triggers.EntryCount = le32(t7.data());
    m.Triggers.Body.assign(t7.begin() + 4, t7.end());
  }
  m.LootSection.Body.assign(t8.begin(), t8.end());
  if (has9) {
    if (t9.size() < 4) {
      return errs::fail(
          gofmt::errorf("zmp: type9 payload %d bytes too small for the count word", t9.size()));
    }
    m.TileMarkers.Count = le32(t9.data());
    m.TileMarkers.Body.assign(t9.begin() + 4, t9.end());
  }
  return {};
}

}  // namespace vellmark::zmp
