// The map reader over arbitrary bytes: both games' openers, the summary, documents, the save
// form, the texts record operations and, on what opens, every view and the script decoders.
// The first input byte picks the mode; mode 2 patches a complete map of either game so that
// the deeper records are reached.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/zmp/document.h"
#include "formats/zmp/map.h"
#include "formats/zmp/script.h"
#include "formats/zmp/textsrecord.h"
#include "testkit/zmp_builder.h"

namespace {

using namespace vellmark;
namespace zf = testkit::zmpfile;

void check(bool ok) {
  if (!ok) std::abort();
}

zf::Bytes templateMap(int game) {
  zf::MapLayout s = zf::basicMap(game, 32, 32);
  s.overlay = zf::Bytes(32 * 32, 0);
  std::array<std::uint8_t, 8> ext{2, 0, 0, 0, 3, 0, 0, 0};
  s.objects = std::vector<zf::Bytes>{zf::objectRecord({.x = 5, .y = 6, .kind = 0x21, .ext = ext}),
                                     zf::objectRecord({.kind = 4, .key = 9})};
  if (game == 1) {
    s.units =
        std::vector<zf::Bytes>{zf::unitRecord2({.unit_id = 1}), zf::unitRecord2({.unit_id = 2})};
    s.meta.count10 = 1;
    s.ext10 = zf::Bytes(16, 1);
    s.meta.count11 = {1, 1, 1};
    s.ext11 = zf::Bytes(108, 2);
    s.meta.count12 = 1;
    s.ext12 = zf::Bytes(56, 3);
  } else {
    s.units = std::vector<zf::Bytes>{zf::unitRecord1({.owner = 0, .loot_link = 1, .unit_id = 1}),
                                     zf::unitRecord1({.loot_link = 3, .unit_id = 2})};
  }
  zf::Node n{.label = "say", .opcode = 2, .id = 1, .types = {1, 0, 5}};
  s.script = zf::scriptSection(
      {n}, {n}, game == 1 ? std::vector<zf::Trigger7>{{.name = "t"}} : std::vector<zf::Trigger7>{});
  s.loot = std::vector<zf::Bytes>{
      zf::lootRecord({.owner = 1, .items = {{.code = 7, .marker = 2}}}, true),
      zf::lootRecord({.owner = 99}, true)};
  s.markers = std::vector<zf::Bytes>{
      zf::markerRecord({.x = 1, .y = 2, .a = 1, .elements = {{1, 2, 0}, {3, 4, 0}}}),
      zf::markerRecord({.x = 1, .a = 4, .b = 9}), zf::markerRecord({.a = 8, .b = 1})};
  if (game == 0) {
    s.extra = {{.type = 100,
                .payload = zf::scriptRecordPayload(
                    2, {{.checks = {{0, 1, 1, 0}, {1, 2, 2, 1}}, .acts = {1}}})},
               {.type = 101, .payload = zf::textsRecordPayload({{"a", {1}}, {"b/c", {}}})}};
  }
  return zf::build(s);
}

void walkMap(const zmp::Map& m) {
  (void)m.Loot();
  (void)m.CellBindings();
  (void)m.BuildingCasters();
  for (const zmp::Unit& u : m.Units) (void)m.UnitSpellRecords(u.UnitID);
  (void)m.OutpostEntries();
  (void)m.StructureActions();
  (void)m.MusicAreas();
  (void)zmp::SavedTileGroupMask(zmp::Format::KES2, m.Meta.Bitmask, m.Tiles);
  if (auto s = m.Script()) {
    for (const zmp::ScriptNode& n : s->Actions) (void)n.InteractiveMessage(true);
    // A decoded extended script encodes again within the same limits.
    if (s->Extended) (void)zmp::EncodeScriptRecord(s->Variables, s->Triggers);
  }
}

void runFile(zmp::ByteSpan data) {
  for (zmp::Format f : {zmp::Format::KES1, zmp::Format::KES2}) {
    auto m = f == zmp::Format::KES2 ? zmp::OpenKES2(data) : zmp::Open(data);
    auto info = zmp::OpenInfo(data, f);
    if (m) {
      check(info.has_value());
      walkMap(*m);
    }
    if (auto saved = zmp::SaveForm(data, f)) {
      check(saved->size() == data.size());
      check(zmp::OpenDocument(*saved, f).has_value());
    }
  }
  (void)zmp::TextsOf(data);
  auto stripped = zmp::WithoutTextsRecord(data);
  if (stripped.Removed) {
    auto texts = zmp::TextsOf(stripped.File);
    check(texts.has_value() && !texts->Found);
  }
  (void)zmp::AppendTextsRecord(data, {{"p", {1, 2}}});
}

void runPayload(zmp::ByteSpan data) {
  (void)zmp::DecodeScriptRecord(data);
  (void)zmp::FrameScript(data);
  if (data.size() >= 4) {
    zmp::Triggers t{.EntryCount = bytesio::le32(data.data()),
                    .Body = {data.begin() + 4, data.end()}};
    (void)t.Decode();
  }
  if (auto pages = zmp::DecodeTextsRecord(data)) {
    // A page set that decodes is written back byte for byte.
    auto again = zmp::EncodeTextsRecord(*pages);
    check(again.has_value() && std::equal(again->begin(), again->end(), data.begin(), data.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const zmp::ByteSpan rest(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
    case 1:
      runFile(rest);
      break;
    case 2: {
      static const zf::Bytes templates[2] = {templateMap(0), templateMap(1)};
      zf::Bytes file = templates[data[0] / 4 % 2];
      // Each three input bytes overwrite one byte of the template: offset, then value.
      for (std::size_t i = 0; i + 3 <= rest.size(); i += 3) {
        const std::size_t off = (rest[i] | rest[i + 1] << 8) % file.size();
        file[off] = rest[i + 2];
      }
      runFile(file);
      break;
    }
    default:
      runPayload(rest);
  }
  return 0;
}
