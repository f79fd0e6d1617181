// The second game's extension records: outposts, structure tables and music areas.
#include "formats/zmp/internal.h"
#include "gofmt/gofmt.h"

namespace vellmark::zmp {

using bytesio::le32;

namespace {

constexpr std::size_t kOutpostSize = 16;
constexpr std::size_t kTable1Size = 12;
constexpr std::size_t kTable2Size = 84;
constexpr std::size_t kActionSize = 12;
constexpr std::size_t kMusicSize = 28;

std::int32_t signed32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(le32(p));
}

std::uint64_t tablesOffset(const Meta& m) {
  return static_cast<std::uint64_t>(m.Count11[0]) * kTable1Size +
         static_cast<std::uint64_t>(m.Count11[1]) * kTable2Size;
}

std::uint64_t tablesSize(const Meta& m) {
  return tablesOffset(m) + static_cast<std::uint64_t>(m.Count11[2]) * kActionSize;
}

MusicArea musicArea(const std::uint8_t* r) {
  return {.X = signed32(r),
          .Y = signed32(r + 4),
          .Radius = signed32(r + 8),
          .Themes = {signed32(r + 12), signed32(r + 16), signed32(r + 20), signed32(r + 24)}};
}

}  // namespace

Status decodeExtension(Map& m, const WalkedRecords& w) {
  const std::uint64_t want[3] = {
      static_cast<std::uint64_t>(m.Meta.Count10) * kOutpostSize,
      tablesSize(m.Meta),
      static_cast<std::uint64_t>(m.Meta.Count12) * kMusicSize + kMusicSize,
  };
  for (int k = 0; k < 3; ++k) {
    if (!w.ext_present[k]) continue;
    if (w.ext[k].size() != want[k]) {
      return errs::fail(gofmt::errorf("zmp: type%d payload is %d bytes, want %d", k + 10,
                                      w.ext[k].size(), want[k]));
    }
  }
  for (int k = 0; k < 3; ++k) m.Extension[k].assign(w.ext[k].begin(), w.ext[k].end());
  return {};
}

std::optional<std::vector<OutpostEntry>> Map::OutpostEntries() const {
  const Bytes& p = Extension[0];
  if (p.empty() || p.size() % kOutpostSize != 0) return std::nullopt;
  std::vector<OutpostEntry> out(p.size() / kOutpostSize);
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::uint8_t* r = p.data() + k * kOutpostSize;
    out[k] = {.Group = le32(r),
              .Percent = signed32(r + 4),
              .Flags = le32(r + 8),
              .Action = signed32(r + 12)};
  }
  return out;
}

std::optional<std::vector<StructureAction>> Map::StructureActions() const {
  const Bytes& p = Extension[1];
  if (p.empty() || p.size() != tablesSize(Meta)) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(tablesOffset(Meta));
  std::vector<StructureAction> out(Meta.Count11[2]);
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::uint8_t* r = p.data() + start + k * kActionSize;
    out[k] = {.ID = le32(r), .Gate = le32(r + 4), .Position = le32(r + 8)};
  }
  return out;
}

std::optional<MusicAreaList> Map::MusicAreas() const {
  const Bytes& p = Extension[2];
  if (p.size() < kMusicSize || (p.size() - kMusicSize) % kMusicSize != 0) return std::nullopt;
  MusicAreaList out;
  out.Default = musicArea(p.data());
  out.Areas.resize(p.size() / kMusicSize - 1);
  for (std::size_t k = 0; k < out.Areas.size(); ++k) {
    out.Areas[k] = musicArea(p.data() + kMusicSize * (k + 1));
  }
  return out;
}

}  // namespace vellmark::zmp
