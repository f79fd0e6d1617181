#include <nlohmann/json.hpp>

#include "exact/exact.h"
#include "screenart/internal.h"
#include "screenart/keyfill.h"
#include "screenart/screenart.h"

namespace vellmark::screenart {

Bounds Rect::Rectangle() const {
  return Bounds{std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1), std::max(Y0, Y1)};
}

std::int64_t Index::size() const {
  return Values.empty() ? Count : static_cast<std::int64_t>(Values.size());
}

std::int64_t Index::number(std::int64_t i) const {
  if (Values.empty()) return exact::addWrap64(Base, i);
  return Values[static_cast<std::size_t>(i)];
}

bool Rule::same(const Rule& other) const {
  return Format == other.Format && Transparent == other.Transparent && Size == other.Size &&
         MaxSize == other.MaxSize;
}

std::string Rule::String() const {
  std::string s = Format;
  if (Size) s += gofmt::sprintf(" size %dx%d", Size->X, Size->Y);
  if (MaxSize) s += gofmt::sprintf(" within %dx%d", MaxSize->X, MaxSize->Y);
  if (!Transparent.empty()) s += " transparent " + Transparent;
  return s;
}

std::int64_t Entry::CountAt(std::int64_t i) const {
  if (i >= 0 && i < static_cast<std::int64_t>(Counts.size())) {
    return Counts[static_cast<std::size_t>(i)];
  }
  return Count;
}

std::int64_t Entry::FirstAt(std::int64_t i) const {
  if (i >= 0 && i < static_cast<std::int64_t>(Firsts.size())) {
    return Firsts[static_cast<std::size_t>(i)];
  }
  return First;
}

screenart::Rule Entry::rule() const {
  screenart::Rule r;
  if (Format == "mask") {
    r.Format = "mask";
    r.Size = Size;
  } else if (Format == "picture" || Format == "series") {
    r.Format = "picture";
    r.Size = Size;
    r.MaxSize = MaxSize;
    r.Transparent = Transparent;
  } else {
    r.Format = "sheet";
  }
  return r;
}

namespace detail {

Result<std::string> fill(const std::string& key, std::int64_t n) {
  const gofmt::Arg args[] = {gofmt::Arg(n)};
  return FillKey(key, args);
}

std::int64_t frameNumber(std::int64_t first, std::int64_t j) {
  return exact::addWrap64(first, j);
}

Result<std::vector<Expanded>> expand(const Entry& e) {
  std::vector<Expanded> out;
  if (e.Indices.empty()) {
    // Without an index the key is the file name itself (a series fills it per frame).
    out.push_back({e.Name, e.Key, e.Count, e.First, std::nullopt});
    return out;
  }
  if (e.Indices.size() == 1) {
    const Index& ix = e.Indices[0];
    for (std::int64_t i = 0; i < ix.size(); ++i) {
      const std::int64_t n = ix.number(i);
      VM_TRY(std::string key, fill(e.Key, n));
      out.push_back(
          {gofmt::sprintf("%s/%d", e.Name, i), std::move(key), e.CountAt(i), e.FirstAt(i), n});
    }
    return out;
  }
  const Index& outer = e.Indices[0];
  const Index& inner = e.Indices[1];
  for (std::int64_t i = 0; i < outer.size(); ++i) {
    for (std::int64_t k = 0; k < inner.size(); ++k) {
      const gofmt::Arg args[] = {gofmt::Arg(outer.number(i)), gofmt::Arg(inner.number(k))};
      VM_TRY(std::string key, FillKey(e.Key, args));
      out.push_back({gofmt::sprintf("%s/%d/%d", e.Name, i, k), std::move(key), e.CountAt(k),
                     e.FirstAt(k), std::nullopt});
    }
  }
  return out;
}

}  // namespace detail

std::vector<std::string> Entry::Keys() const {
  std::vector<std::string> keys;
  if (Bound) return keys;
  // Check refuses entries whose templates do not fill; such an entry names no keys.
  auto expanded = detail::expand(*this);
  if (!expanded) return keys;
  for (const detail::Expanded& x : *expanded) {
    if (Format == "series") {
      for (std::int64_t j = 0; j < x.count; ++j) {
        auto key = detail::fill(x.key, detail::frameNumber(x.first, j));
        if (!key) return {};
        keys.push_back(std::move(*key));
      }
    } else {
      keys.push_back(x.key);
    }
  }
  return keys;
}

Status Check(std::span<const Entry> entries) {
  static const std::vector<std::string> formats{"picture", "series", "sprites", "frame", "mask"};
  static const std::string accepted = "picture, series, sprites, frame, mask";
  std::vector<std::string_view> seen;
  for (const Entry& e : entries) {
    if (std::find(formats.begin(), formats.end(), e.Format) == formats.end()) {
      return errs::fail(
          gofmt::sprintf("art %q has unknown format %q; accepted: %s", e.Name, e.Format, accepted));
    }
    if (e.Name.empty() || e.Key.empty()) return errs::fail("art entry without name or key");
    if (e.Indices.size() > 2) {
      return errs::fail(gofmt::sprintf("art %q has %d indices", e.Name, e.Indices.size()));
    }
    if (std::find(seen.begin(), seen.end(), e.Name) != seen.end()) {
      return errs::fail(gofmt::sprintf("art %q is named twice", e.Name));
    }
    seen.push_back(e.Name);
    // A bound entry's template is filled when it is bound.
    if (e.Bound) continue;
    VM_TRY(const auto expanded, detail::expand(e));
    if (e.Format == "series" && !expanded.empty()) {
      VM_CHECK(detail::fill(expanded.front().key, 0));
    }
  }
  return {};
}

namespace {

using jsonbind::Json;

Status readInts(const Json& v, const std::string& where, std::vector<std::int64_t>& out,
                std::size_t want, std::string_view type) {
  if (!v.is_array() || v.size() != want)
    return std::unexpected(jsonbind::typeError(v, where, type));
  out.clear();
  for (const Json& e : v) {
    if (!e.is_number_integer()) return std::unexpected(jsonbind::typeError(e, where, type));
    out.push_back(e.get<std::int64_t>());
  }
  return {};
}

Status readInt(const Json& v, const std::string& where, std::int64_t& out) {
  if (!v.is_number_integer()) return std::unexpected(jsonbind::typeError(v, where, "int"));
  out = v.get<std::int64_t>();
  return {};
}

Status readIndex(const Json& v, const std::string& where, Index& ix) {
  jsonbind::Object o(v, where);
  o.integer("count", ix.Count);
  o.integer("base", ix.Base);
  o.list("values", ix.Values, readInt);
  o.texts("cite", ix.Cite);
  return o.finish();
}

}  // namespace

Status ReadPoint(const Json& v, const std::string& where, Point& p) {
  std::vector<std::int64_t> n;
  VM_CHECK(readInts(v, where, n, 2, "screenart.Point"));
  p = Point{n[0], n[1]};
  return {};
}

Status ReadRect(const Json& v, const std::string& where, Rect& r) {
  std::vector<std::int64_t> n;
  VM_CHECK(readInts(v, where, n, 4, "screenart.Rect"));
  r = Rect{n[0], n[1], n[2], n[3]};
  return {};
}

Status ReadEntry(const Json& v, const std::string& where, Entry& out) {
  jsonbind::Object o(v, where);
  o.text("name", out.Name);
  o.text("format", out.Format);
  o.text("key", out.Key);
  o.list("index", out.Indices, readIndex);
  o.integer("count", out.Count);
  o.list("counts", out.Counts, readInt);
  o.integer("first", out.First);
  o.list("firsts", out.Firsts, readInt);
  o.integer("frame", out.Frame);
  o.optional<Point>("size", out.Size, ReadPoint);
  o.optional<Point>("max-size", out.MaxSize, ReadPoint);
  o.boolean("required", out.Required);
  o.text("transparent", out.Transparent);
  o.boolean("keep-missing", out.KeepMissing);
  o.list("required-bytes", out.RequiredBytes, readInt);
  o.optional<Point>("at", out.At, ReadPoint);
  o.optional<Rect>("inside", out.Inside, ReadRect);
  o.optional<Rect>("crop", out.Crop, ReadRect);
  o.boolean("bound", out.Bound);
  o.texts("cite", out.Cite);
  return o.finish();
}

}  // namespace vellmark::screenart
