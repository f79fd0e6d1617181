#include "testkit/databin_builder.h"

#include <bit>
#include <stdexcept>

namespace vellmark::testkit {

namespace {

struct GroupFormat {
  bool titles;
  bool one_based;
  int kind;  // 0 doubles, 1 params/raw/strings, 2 params/armor raw/params2
  int raw;
  int strings;
};

constexpr GroupFormat kFormats[kDataBinGroups] = {
    {true, false, 0, 72, 0}, {false, false, 0, 72, 0}, {true, false, 1, 0, 0},
    {true, true, 2, 0, 0},   {false, true, 2, 0, 0},   {false, true, 2, 0, 0},
    {true, true, 1, 1, 1},   {true, true, 1, 0, 2},    {true, true, 1, 0, 10},
    {true, true, 1, 0, 0},   {true, true, 1, 0, 1},
};

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void putRaw(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& raw, int size) {
  if (raw.size() > static_cast<std::size_t>(size)) {
    throw std::invalid_argument("testkit: data.bin raw record longer than its group allows");
  }
  out.insert(out.end(), raw.begin(), raw.end());
  out.insert(out.end(), static_cast<std::size_t>(size) - raw.size(), 0);
}

}  // namespace

void DataBinBuilder::putString(std::vector<std::uint8_t>& out, const std::string& s) {
  if (s.size() >= 0xFFFF) throw std::invalid_argument("testkit: data.bin string too long");
  if (s.size() < 255) {
    out.push_back(static_cast<std::uint8_t>(s.size()));
  } else {
    out.push_back(255);
    put16(out, static_cast<std::uint32_t>(s.size()));
  }
  out.insert(out.end(), s.begin(), s.end());
}

void DataBinBuilder::putParams(std::vector<std::uint8_t>& out, const std::vector<std::int32_t>& v) {
  put16(out, static_cast<std::uint32_t>(v.size()));
  for (std::int32_t x : v) put32(out, static_cast<std::uint32_t>(x));
}

int DataBinBuilder::row(int group, DataBinRow r) {
  DataBinGroupRows& g = groups_.at(static_cast<std::size_t>(group));
  g.rows.push_back(std::move(r));
  return static_cast<int>(g.rows.size()) - (kFormats[group].one_based ? 0 : 1);
}

std::vector<std::uint8_t> DataBinBuilder::bytes() const {
  std::vector<std::uint8_t> out;
  for (int id = 0; id < kDataBinGroups; ++id) {
    const GroupFormat& f = kFormats[id];
    const DataBinGroupRows& g = groups_[static_cast<std::size_t>(id)];
    if (f.titles) {
      put16(out, static_cast<std::uint32_t>(g.titles.size()));
      for (const std::string& t : g.titles) putString(out, t);
    }
    put32(out, g.count.value_or(static_cast<std::uint32_t>(g.rows.size() + (f.one_based ? 1 : 0))));
    for (const DataBinRow& r : g.rows) {
      putString(out, r.name);
      if (f.kind == 0) {
        if (r.doubles.size() > 9) throw std::invalid_argument("testkit: more than nine doubles");
        for (std::size_t k = 0; k < 9; ++k) {
          const double d = k < r.doubles.size() ? r.doubles[k] : 0.0;
          const auto bits = std::bit_cast<std::uint64_t>(d);
          put32(out, static_cast<std::uint32_t>(bits));
          put32(out, static_cast<std::uint32_t>(bits >> 32));
        }
        continue;
      }
      putParams(out, r.params);
      putRaw(out, r.raw, f.kind == 2 ? armor_raw_ : f.raw);
      if (f.kind == 2) putParams(out, r.params2);
      if (r.strings.size() > static_cast<std::size_t>(f.strings)) {
        throw std::invalid_argument("testkit: data.bin row has more strings than its group");
      }
      for (int s = 0; s < f.strings; ++s) {
        putString(out,
                  static_cast<std::size_t>(s) < r.strings.size() ? r.strings[s] : std::string());
      }
    }
  }
  return out;
}

}  // namespace vellmark::testkit
