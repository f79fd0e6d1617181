#include "formats/databin/databin.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <utility>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"

namespace vellmark::databin {

namespace {

using bytesio::le16;
using bytesio::le32;

// One row of the grammar: which parts the entries of a group carry.
struct GroupShape {
  databin::ID ID;
  std::string_view shape;
  bool titles;
  bool one_based;
  int kind;      // 0: name and nine doubles; 1: name, params, raw, strings; 2: adds a second array
  int raw_size;  // kind 1 only; kind 0 always has 72, kind 2 takes the layout's ArmorRaw
  int strings;
};

constexpr std::string_view kNames[kGroupCount] = {
    "Shapes",     "Materials", "Magic",  "Armors",    "Shields", "Weapons",
    "MagicItems", "Units",     "Humans", "Buildings", "Spells",
};

constexpr GroupShape dataBinGrammar[kGroupCount] = {
    {ID::Shapes, "A", true, false, 0, 0, 0},    {ID::Materials, "A", false, false, 0, 0, 0},
    {ID::Magic, "B", true, false, 1, 0, 0},     {ID::Armors, "C", true, true, 2, 10, 0},
    {ID::Shields, "C", false, true, 2, 10, 0},  {ID::Weapons, "C", false, true, 2, 10, 0},
    {ID::MagicItems, "D", true, true, 1, 1, 1}, {ID::Units, "E", true, true, 1, 0, 2},
    {ID::Humans, "F", true, true, 1, 0, 10},    {ID::Buildings, "G", true, true, 1, 0, 0},
    {ID::Spells, "H", true, true, 1, 0, 1},
};

constexpr std::size_t kDoublesRaw = 72;

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}

  void group(const GroupShape& g) {
    shape_ = g.shape;
    name_ = kNames[static_cast<int>(g.ID)];
    entry_ = -1;
  }
  void entry(std::int64_t j) { entry_ = j; }
  std::size_t offset() const { return off_; }
  std::size_t left() const { return data_.size() - off_; }

  Error errf(std::size_t at, const std::string& msg) const {
    std::string where = gofmt::sprintf("group %s %s", shape_, name_);
    if (entry_ >= 0) where = gofmt::sprintf("%s entry %d", where, entry_);
    return gofmt::errorf("databin: %s at +%#x: %s", where, at, msg);
  }

  Result<std::span<const std::uint8_t>> take(std::uint64_t n) {
    if (n > left()) {
      return errs::fail(errf(off_, gofmt::sprintf("wants %d byte(s), %d left", n, left())));
    }
    auto out = data_.subspan(off_, static_cast<std::size_t>(n));
    off_ += static_cast<std::size_t>(n);
    return out;
  }

  Result<std::uint16_t> u16() {
    VM_TRY(auto bytes, take(2));
    return le16(bytes.data());
  }
  Result<std::uint32_t> u32() {
    VM_TRY(auto bytes, take(4));
    return le32(bytes.data());
  }

  Result<std::string> str() {
    VM_TRY(auto first, take(1));
    std::uint32_t len = first[0];
    if (len == 255) {
      VM_TRY(len, u16());
      if (len == 0xFFFF) {
        return errs::fail(
            errf(off_,
                 gofmt::sprintf("string length escape %#04x is not defined by this grammar", len)));
      }
    }
    if (len > left()) {
      return errs::fail(errf(
          off_, gofmt::sprintf("string of %d byte(s) runs past the end (%d left)", len, left())));
    }
    VM_TRY(auto bytes, take(len));
    return std::string(bytesio::asText(bytes));
  }

  Result<std::vector<std::string>> strArray() {
    VM_TRY(const std::uint16_t c, u16());
    if (c > left()) {
      return errs::fail(
          errf(off_, gofmt::sprintf("string array of %d cannot be satisfied by the %d byte(s) left",
                                    c, left())));
    }
    std::vector<std::string> out;
    out.reserve(c);
    for (std::uint16_t i = 0; i < c; ++i) {
      VM_TRY(std::string s, str());
      out.push_back(std::move(s));
    }
    return out;
  }

  Result<std::vector<std::int32_t>> params() {
    VM_TRY(const std::uint16_t c, u16());
    if (std::uint64_t{c} * 4 > left()) {
      return errs::fail(errf(
          off_, gofmt::sprintf("parameter array of %d value(s) runs past the end (%d byte(s) left)",
                               c, left())));
    }
    VM_TRY(auto bytes, take(std::uint64_t{c} * 4));
    std::vector<std::int32_t> out(c);
    for (std::uint16_t i = 0; i < c; ++i) {
      out[i] = static_cast<std::int32_t>(le32(bytes.data() + 4 * std::size_t{i}));
    }
    return out;
  }

  Result<std::vector<std::uint8_t>> raw(std::uint64_t n) {
    if (n > left()) {
      return errs::fail(errf(
          off_, gofmt::sprintf("raw record of %d byte(s) runs past the end (%d left)", n, left())));
    }
    VM_TRY(auto bytes, take(n));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }

  Result<Entry> readEntry(const GroupShape& g, std::uint64_t armor_raw) {
    Entry e;
    VM_TRY(e.Name, str());
    if (g.kind == 0) {
      VM_TRY(e.Raw, raw(kDoublesRaw));
      return e;
    }
    VM_TRY(e.Params, params());
    const std::uint64_t raw_size = g.kind == 2 ? armor_raw : static_cast<std::uint64_t>(g.raw_size);
    if (raw_size > 0) {
      VM_TRY(e.Raw, raw(raw_size));
    }
    if (g.kind == 2) {
      VM_TRY(e.Params2, params());
    }
    e.Strings.reserve(static_cast<std::size_t>(g.strings));
    for (int s = 0; s < g.strings; ++s) {
      VM_TRY(std::string text, str());
      e.Strings.push_back(std::move(text));
    }
    return e;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t off_ = 0;
  std::string_view shape_;
  std::string_view name_;
  std::int64_t entry_ = -1;
};

// The fewest bytes an entry of the group can take, to size lists by what the file can hold.
std::uint64_t minEntryBytes(const GroupShape& g, std::uint64_t armor_raw) {
  switch (g.kind) {
    case 0:
      return 1 + kDoublesRaw;
    case 2:
      return 1 + 2 + armor_raw + 2;
    default:
      return 1 + 2 + static_cast<std::uint64_t>(g.raw_size) + static_cast<std::uint64_t>(g.strings);
  }
}

const Entry& entryAt(const Collection& c, int i) {
  static const Entry empty;
  if (i < 0 || i >= c.Len()) return empty;
  return c.Entries[static_cast<std::size_t>(i)];
}

}  // namespace

std::string String(ID id) {
  const int n = static_cast<int>(id);
  if (n >= 0 && n < kGroupCount) return std::string(kNames[n]);
  return gofmt::sprintf("collection(%d)", n);
}

const std::string& Collection::EntryName(int i) const {
  return entryAt(*this, i).Name;
}
const std::vector<std::int32_t>& Collection::EntryParams(int i) const {
  return entryAt(*this, i).Params;
}
const std::vector<std::string>& Collection::EntryStrings(int i) const {
  return entryAt(*this, i).Strings;
}

std::vector<double> Collection::EntryDoubles(int i) const {
  const Entry& e = entryAt(*this, i);
  if (e.Raw.size() < kDoublesRaw) return {};
  std::vector<double> out(9);
  for (std::size_t k = 0; k < 9; ++k) {
    out[k] = std::bit_cast<double>(bytesio::le64(e.Raw.data() + 8 * k));
  }
  return out;
}

std::vector<std::uint8_t> Collection::EntryRaw(int i) const {
  return entryAt(*this, i).Raw;
}

Result<File> ParseWith(std::span<const std::uint8_t> data, Layout layout) {
  if (layout.ArmorRaw < 0) {
    return errs::fail(gofmt::sprintf("databin: layout asks for %d raw bytes", layout.ArmorRaw));
  }
  const auto armor_raw = static_cast<std::uint64_t>(layout.ArmorRaw);
  File file;
  Cursor cur(data);
  for (const GroupShape& g : dataBinGrammar) {
    cur.group(g);
    Collection& col = file.Collections[static_cast<std::size_t>(g.ID)];
    col.ID = g.ID;
    col.OneBased = g.one_based;
    if (g.titles) {
      VM_TRY(col.Titles, cur.strArray());
    }
    VM_TRY(const std::uint32_t n, cur.u32());
    if (n > cur.left()) {
      return errs::fail(
          cur.errf(cur.offset(),
                   gofmt::sprintf("collection count %d cannot be satisfied by the %d byte(s) left",
                                  n, cur.left())));
    }
    // Grow with what is actually read; a count can promise more than the bytes deliver.
    col.Entries.reserve(std::min<std::uint64_t>(n, cur.left() / minEntryBytes(g, armor_raw) + 1));
    std::uint32_t j = 0;
    if (g.one_based && n > 0) {
      col.Entries.emplace_back();
      j = 1;
    }
    for (; j < n; ++j) {
      cur.entry(j);
      VM_TRY(Entry entry, cur.readEntry(g, armor_raw));
      col.Entries.push_back(std::move(entry));
    }
    cur.entry(-1);
  }
  if (cur.left() != 0) {
    return errs::fail(
        gofmt::sprintf("databin: %d byte(s) left over after the last group, at +%#x of %d",
                       cur.left(), cur.offset(), data.size()));
  }
  file.Consumed = data.size();
  return file;
}

}  // namespace vellmark::databin
