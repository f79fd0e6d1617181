#include "testkit/zmp_builder.h"

#include <algorithm>

namespace vellmark::testkit::zmpfile {

void put8(Bytes& b, std::uint8_t v) {
  b.push_back(v);
}
void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, static_cast<std::uint16_t>(v));
  put16(b, static_cast<std::uint16_t>(v >> 16));
}
void set16(Bytes& b, std::size_t off, std::uint16_t v) {
  b.at(off) = static_cast<std::uint8_t>(v);
  b.at(off + 1) = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t off, std::uint32_t v) {
  set16(b, off, static_cast<std::uint16_t>(v));
  set16(b, off + 2, static_cast<std::uint16_t>(v >> 16));
}
std::uint32_t get32(const Bytes& b, std::size_t off) {
  return static_cast<std::uint32_t>(b.at(off)) | static_cast<std::uint32_t>(b.at(off + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(off + 2)) << 16 |
         static_cast<std::uint32_t>(b.at(off + 3)) << 24;
}
void putFixed(Bytes& b, std::string_view text, std::size_t width) {
  const std::size_t n = std::min(text.size(), width);
  b.insert(b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  b.insert(b.end(), width - n, 0);
}
void append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}

Bytes recordBytes(const Rec& r) {
  Bytes b;
  put32(b, r.tag);
  put32(b, r.hdr_len);
  put32(b, r.size_field.value_or(static_cast<std::uint32_t>(r.payload.size())));
  put32(b, r.type);
  put32(b, r.word10);
  append(b, r.payload);
  return b;
}

Bytes assemble(const Header& h, const std::vector<Rec>& records, const Bytes& trailing) {
  Bytes b;
  put32(b, h.magic);
  put32(b, h.hdr_len);
  put32(b, h.data_size);
  put32(b, h.record_count.value_or(static_cast<std::uint32_t>(records.size())));
  put32(b, h.version);
  for (const Rec& r : records) append(b, recordBytes(r));
  append(b, trailing);
  return b;
}

Bytes metaPayload(int game, const Meta& m) {
  Bytes b;
  put32(b, m.width);
  put32(b, m.height);
  put32(b, m.angle_bits);
  put32(b, m.word0c);
  put32(b, m.word10);
  put32(b, m.word14);
  put32(b, m.bitmask);
  put32(b, m.count5);
  put32(b, m.count4);
  put32(b, m.count6);
  put32(b, m.word28);
  put32(b, m.word2c);
  if (game == 1) {
    put32(b, m.count10);                   // 48
    for (auto c : m.count11) put32(b, c);  // 52
    put32(b, m.count12);                   // 64
    putFixed(b, m.name, 64);               // 68
    put32(b, m.word70);                    // 132
    put32(b, m.word74);                    // 136
    for (auto e : m.extra) put32(b, e);    // 140
  } else {
    putFixed(b, m.name, 64);  // 48
    put32(b, m.word70);       // 112
    put32(b, m.word74);       // 116
  }
  putFixed(b, m.description, 64);
  putFixed(b, std::string_view(reinterpret_cast<const char*>(m.slots.data()), m.slots.size()), 448);
  return b;
}

Bytes objectRecord(const Object& o) {
  Bytes b;
  put32(b, o.x);
  put32(b, o.y);
  put32(b, o.kind);
  put16(b, o.field0c);
  put32(b, o.owner);
  put16(b, o.key);
  if (o.ext) b.insert(b.end(), o.ext->begin(), o.ext->end());
  return b;
}

Bytes groupRecord(const Group& g) {
  Bytes b;
  put32(b, g.color);
  put32(b, g.participant);
  put32(b, g.scalar);
  putFixed(b, g.name, 32);
  for (auto r : g.relation) put16(b, r);
  return b;
}

Bytes unitRecord1(const Unit1& u) {
  Bytes b;
  put32(b, u.x);           // 0
  put32(b, u.y);           // 4
  put16(b, u.class_id);    // 8
  put16(b, u.class_sub);   // 10
  put32(b, u.flags);       // 12
  put32(b, u.def_id);      // 16
  put32(b, u.owner);       // 20
  put32(b, u.loot_link);   // 24
  put32(b, u.word28);      // 28
  put16(b, u.hp);          // 32
  put16(b, u.word34);      // 34
  put16(b, u.mana);        // 36
  put16(b, u.mana_max);    // 38
  put16(b, u.health_max);  // 40
  put16(b, u.word42);      // 42
  for (auto v : {u.body, u.mind, u.spirit, u.reaction, u.speed, u.defence, u.absorption, u.facing,
                 u.sight, u.byte53}) {
    put8(b, v);  // 44..53
  }
  b.insert(b.end(), u.skill.begin(), u.skill.end());            // 54
  b.insert(b.end(), u.protection.begin(), u.protection.end());  // 59
  put16(b, u.unit_id);                                          // 64
  put32(b, u.group_id);                                         // 66
  return b;
}

Bytes unitRecord2(const Unit2& u) {
  Bytes b;
  put32(b, u.x);          // 0
  put32(b, u.y);          // 4
  put16(b, u.class_id);   // 8
  put16(b, u.class_sub);  // 10
  put32(b, u.flags);      // 12
  put32(b, u.def_id);     // 16
  put32(b, u.server_id);  // 20
  put32(b, u.owner);      // 24
  put32(b, u.word28);     // 28
  put32(b, u.word32);     // 32
  put16(b, u.hp);         // 36
  put16(b, u.hp_max);     // 38
  put16(b, u.unit_id);    // 40
  put16(b, u.word42);     // 42
  put32(b, u.group_id);   // 44
  return b;
}

Bytes lootRecord(const LootRec& r, bool gold_head) {
  Bytes b;
  put32(b, r.count.value_or(static_cast<std::uint32_t>(r.items.size())));
  put32(b, r.owner);
  put32(b, r.x);
  put32(b, r.y);
  if (gold_head) put32(b, r.gold);
  for (const LootItem& it : r.items) {
    put32(b, it.code);
    put16(b, it.field04);
    put32(b, it.marker);
  }
  return b;
}

Bytes markerRecord(const Marker& m) {
  Bytes b;
  put32(b, m.tag);
  put32(b, m.x);
  put32(b, m.y);
  put16(b, m.a);
  put16(b, m.b);
  put16(b, m.c);
  put32(b, m.spell_raw);
  put32(b, static_cast<std::uint32_t>(m.elements.size()));
  for (const auto& e : m.elements) {
    for (auto v : e) put16(b, v);
  }
  return b;
}

Node typedNode(std::uint32_t id, std::uint32_t opcode,
               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& slots,
               std::string label) {
  Node n{.label = std::move(label), .opcode = opcode, .id = id};
  for (std::size_t i = 0; i < slots.size() && i < n.values.size(); ++i) {
    n.types[i] = slots[i].first;
    n.values[i] = slots[i].second;
  }
  return n;
}

Bytes scriptNode(const Node& n) {
  Bytes b;
  putFixed(b, n.label, 64);
  put32(b, n.opcode);
  put32(b, n.id);
  put32(b, 0);
  for (auto v : n.values) put32(b, v);
  for (auto t : n.types) put32(b, t);
  b.resize(796, 0);
  return b;
}

Bytes trigger7(const Trigger7& t) {
  Bytes b;
  putFixed(b, t.name, 64);
  b.resize(128, 0);
  for (int j = 0; j < 3; ++j) {
    put32(b, t.left[static_cast<std::size_t>(j)]);
    put32(b, t.right[static_cast<std::size_t>(j)]);
  }
  for (auto a : t.acts) put32(b, a);
  for (auto c : t.cmp) put32(b, c);
  put32(b, t.once);
  return b;
}

Bytes scriptSection(const std::vector<Node>& actions, const std::vector<Node>& conditions,
                    const std::vector<Trigger7>& triggers) {
  Bytes b;
  put32(b, static_cast<std::uint32_t>(actions.size()));
  for (const Node& n : actions) append(b, scriptNode(n));
  put32(b, static_cast<std::uint32_t>(conditions.size()));
  for (const Node& n : conditions) append(b, scriptNode(n));
  put32(b, static_cast<std::uint32_t>(triggers.size()));
  for (const Trigger7& t : triggers) append(b, trigger7(t));
  return b;
}

Bytes xTrigger(const XTrigger& t) {
  Bytes b;
  putFixed(b, t.name, 64);
  put32(b, t.once);
  put32(b, static_cast<std::uint32_t>(t.checks.size()));
  put32(b, static_cast<std::uint32_t>(t.acts.size()));
  for (const XCheck& c : t.checks) {
    put32(b, c.group);
    put32(b, c.left);
    put32(b, c.right);
    put32(b, c.cmp);
  }
  for (auto a : t.acts) put32(b, a);
  return b;
}

Bytes scriptRecordPayload(std::uint32_t variables, const std::vector<XTrigger>& triggers,
                          std::uint32_t version) {
  Bytes b;
  put32(b, version);
  put32(b, variables);
  put32(b, static_cast<std::uint32_t>(triggers.size()));
  for (const XTrigger& t : triggers) append(b, xTrigger(t));
  return b;
}

Bytes textsRecordPayload(const std::vector<std::pair<std::string, Bytes>>& pages,
                         std::uint32_t version) {
  Bytes b;
  put32(b, version);
  put32(b, static_cast<std::uint32_t>(pages.size()));
  for (const auto& [name, page] : pages) {
    put32(b, static_cast<std::uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    put32(b, static_cast<std::uint32_t>(page.size()));
    append(b, page);
  }
  return b;
}

MapLayout basicMap(int game, std::uint32_t width, std::uint32_t height) {
  MapLayout s;
  s.game = game;
  s.version = game == 1 ? 1300 : 990;
  s.meta.width = width;
  s.meta.height = height;
  const std::size_t n = static_cast<std::size_t>(width) * height;
  s.tiles.assign(n, 0x0041);
  s.altitudes.assign(n, 10);
  Group g;
  g.color = 1;
  g.name = "Self";
  g.relation.fill(1);
  g.relation[0] = 2;
  s.groups = std::vector<Bytes>{groupRecord(g)};
  return s;
}

std::vector<Rec> mapRecords(const MapLayout& s) {
  Meta meta = s.meta;
  if (s.auto_counts) {
    if (s.objects) meta.count4 = static_cast<std::uint32_t>(s.objects->size());
    if (s.groups) meta.count5 = static_cast<std::uint32_t>(s.groups->size());
    if (s.units) meta.count6 = static_cast<std::uint32_t>(s.units->size());
    if (s.loot) meta.word2c = static_cast<std::uint32_t>(s.loot->size());
  }
  auto concat = [](const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) append(b, p);
    return b;
  };
  std::vector<Rec> recs;
  recs.push_back({.type = 0, .payload = metaPayload(s.game, meta)});
  Bytes tiles;
  for (auto t : s.tiles) put16(tiles, t);
  recs.push_back({.type = 1, .payload = std::move(tiles)});
  recs.push_back({.type = 2, .payload = s.altitudes});
  if (s.overlay) recs.push_back({.type = 3, .payload = *s.overlay});
  if (s.objects) recs.push_back({.type = 4, .payload = concat(*s.objects)});
  if (s.groups) recs.push_back({.type = 5, .payload = concat(*s.groups)});
  if (s.units) recs.push_back({.type = 6, .payload = concat(*s.units)});
  if (s.script) recs.push_back({.type = 7, .payload = *s.script});
  if (s.loot) recs.push_back({.type = 8, .payload = concat(*s.loot)});
  if (s.markers) {
    Bytes b;
    put32(b, static_cast<std::uint32_t>(s.markers->size()));
    append(b, concat(*s.markers));
    recs.push_back({.type = 9, .payload = std::move(b)});
  }
  if (s.ext10) recs.push_back({.type = 10, .payload = *s.ext10});
  if (s.ext11) recs.push_back({.type = 11, .payload = *s.ext11});
  if (s.ext12) recs.push_back({.type = 12, .payload = *s.ext12});
  for (const Rec& r : s.extra) recs.push_back(r);
  return recs;
}

Header mapHeader(const MapLayout& s) {
  Header h;
  h.version = s.version;
  const std::size_t n = s.tiles.size();
  h.data_size = static_cast<std::uint32_t>(4 * n + 72);
  return h;
}

Bytes build(const MapLayout& s) {
  return assemble(mapHeader(s), mapRecords(s));
}

}  // namespace vellmark::testkit::zmpfile
