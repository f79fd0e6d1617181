#include "render/text/capture.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/callstack.h"

namespace vellmark::text {

namespace {

struct Store {
  std::vector<DrawCall> calls;
  bool capturing = false;
  GlyphAudit* audit = nullptr;
};

Store& store() {
  static Store s;
  return s;
}

bool isZero(Color c) {
  return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
}

std::size_t startIndex(std::int64_t start) {
  return start < 0 ? 0 : static_cast<std::size_t>(start);
}

bool insidePicture(const image::RGBA& dst, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < dst.width && y < dst.height;
}

Rect64 span(Point a, Point b) {
  return Rect64{{std::min(a.X, b.X), std::min(a.Y, b.Y)}, {std::max(a.X, b.X), std::max(a.Y, b.Y)}};
}

// Whether a frame runs this package's own code; its tests call it from outside. Without a file
// name (no debug information) the function's scope decides.
bool inPackage(const platform::CallFrame& f) {
  if (f.file.empty()) return f.function.starts_with("vellmark::text::");
  // The build may name files relative to another folder: match the package's folder itself.
  constexpr std::string_view folder = "render/text/";
  const std::size_t at = f.file.rfind(folder);
  if (at == std::string::npos || f.file.find('/', at + folder.size()) != std::string::npos) {
    return false;
  }
  return !f.file.ends_with("_test.cpp") && !f.file.ends_with("_test.h");
}

// Whether a frame is the program's own code rather than the standard library's plumbing (the
// function objects that carry calls between the package's pieces).
bool programFrame(const platform::CallFrame& f) {
  if (f.function.empty()) return false;
  if (f.function.starts_with("std::") || f.function.starts_with("__gnu_cxx::")) return false;
  return f.file.find("/include/") == std::string::npos;
}

}  // namespace

Rect64 Rect64::Intersect(const Rect64& o) const {
  Rect64 r{{std::max(Min.X, o.Min.X), std::max(Min.Y, o.Min.Y)},
           {std::min(Max.X, o.Max.X), std::min(Max.Y, o.Max.Y)}};
  if (r.Empty()) return Rect64{};
  return r;
}

Point DrawCall::Cell(std::int64_t i) const {
  const std::int64_t w = Glyph->Width;
  const std::int64_t t = Times();
  return Point{X + t * (i % w), Y + t * (i / w)};
}

Point DrawCall::Size() const {
  if (Glyph == nullptr) return Point{};
  return Point{Glyph->Width * Times(), Glyph->Height * Times()};
}

Color DrawCall::CellColor(std::uint8_t level) const {
  return Flat ? Color : Shade(Color, level);
}

Color DrawCall::ShownColor(std::uint8_t level) const {
  return Tinted(Tint, CellColor(level));
}

Color DrawCall::NativeColor(std::uint8_t level, std::int64_t i) const {
  if (i >= 0 && i < static_cast<std::int64_t>(RasterColors.size())) {
    return Tinted(Tint, RasterColors[static_cast<std::size_t>(i)]);
  }
  text::Color c = CellColor(level);
  if (SourceOver && i >= 0 && i < static_cast<std::int64_t>(Under.size())) {
    const text::Color u = Under[static_cast<std::size_t>(i)];
    c = Flat ? Tinted(c, u) : Mix(u, Color, level);
  }
  return Tinted(Tint, c);
}

Color Tinted(Color top, Color base) {
  if (isZero(top)) return base;
  const std::uint64_t a = 65535 - 257 * static_cast<std::uint64_t>(top.a);
  auto ch = [a](std::uint8_t t, std::uint8_t b) {
    const std::uint64_t v = 257 * static_cast<std::uint64_t>(t) + 257 * b * a / 65535;
    return static_cast<std::uint8_t>(v >> 8);
  };
  return Color{ch(top.r, base.r), ch(top.g, base.g), ch(top.b, base.b), ch(top.a, base.a)};
}

void ResetCapture() {
  store().capturing = false;
  store().calls.clear();
}

void SetCapture() {
  store().capturing = true;
}

void StopCapture() {
  store().capturing = false;
}

bool Capturing() {
  return store().capturing;
}

std::int64_t CapturedLen() {
  return static_cast<std::int64_t>(store().calls.size());
}

std::vector<DrawCall>& Captured() {
  return store().calls;
}

std::vector<DrawCall> Record(const std::function<void()>& draw) {
  Store& s = store();
  std::vector<DrawCall> saved = std::exchange(s.calls, {});
  const bool was = s.capturing;
  s.capturing = true;
  if (draw) draw();
  std::vector<DrawCall> taken = std::exchange(s.calls, std::move(saved));
  s.capturing = was;
  return taken;
}

void Append(const std::vector<DrawCall>& calls) {
  if (!store().capturing) return;
  store().calls.insert(store().calls.end(), calls.begin(), calls.end());
}

void MarkErased(std::vector<DrawCall>& calls) {
  for (DrawCall& c : calls) c.Erased = true;
}

void SetGlyphAudit(GlyphAudit* audit) {
  store().audit = audit;
}

GlyphAudit* CurrentGlyphAudit() {
  return store().audit;
}

namespace detail {

std::string auditCallSite() {
  std::string site;
  int named = 0;
  platform::WalkCallers([&](const platform::CallFrame& f) {
    if (inPackage(f) || !programFrame(f)) return true;
    if (named > 0) site += " <- ";
    site += f.function + ":" + std::to_string(f.line);
    return ++named < 2;
  });
  return site.empty() ? std::string("?:0") : site;
}

void auditGlyph(const Glyph& g, bool recorded) {
  GlyphAudit* audit = store().audit;
  if (audit == nullptr || !g.inked()) return;
  if (recorded) {
    ++audit->Recorded;
    return;
  }
  ++audit->Unrecorded;
  ++audit->Sites[auditCallSite()];
}

std::vector<Color> recordUnder(const image::RGBA& dst, const Glyph& g, std::int64_t x,
                               std::int64_t y) {
  std::vector<Color> under(g.Pixels.size());
  if (g.Width <= 0) return under;
  for (std::size_t i = 0; i < g.Pixels.size(); ++i) {
    if (!g.Pixels[i].Painted) continue;
    const std::int64_t px = x + static_cast<std::int64_t>(i) % g.Width;
    const std::int64_t py = y + static_cast<std::int64_t>(i) / g.Width;
    if (insidePicture(dst, px, py)) under[i] = dst.at(static_cast<int>(px), static_cast<int>(py));
  }
  return under;
}

namespace {

DrawCall callOf(const image::RGBA& dst, const Glyph& g, std::int64_t x, std::int64_t y, Color c) {
  DrawCall call;
  call.Glyph = &g;
  call.X = x;
  call.Y = y;
  call.Color = c;
  call.Under = recordUnder(dst, g, x, y);
  call.Clip = Rect64{{0, 0}, {dst.width, dst.height}};
  if (call.Clip.Empty()) call.Clip = Rect64{};
  return call;
}

}  // namespace

void recordGlyph(const image::RGBA& dst, const Glyph& g, std::int64_t x, std::int64_t y, Color c,
                 DrawMode mode) {
  DrawCall call = callOf(dst, g, x, y, c);
  call.Flat = mode == DrawMode::Flat;
  call.SourceOver = mode == DrawMode::Over && g.CoverageLevels;
  store().calls.push_back(std::move(call));
}

}  // namespace detail

void DrawGlyphOver(image::RGBA* dst, const Glyph* g, std::int64_t x, std::int64_t y, Color c) {
  if (dst == nullptr || g == nullptr || g->Width <= 0) return;
  detail::auditGlyph(*g, store().capturing);
  if (store().capturing) {
    DrawCall call = detail::callOf(*dst, *g, x, y, c);
    call.Flat = true;
    call.SourceOver = true;
    store().calls.push_back(std::move(call));
  }
  for (std::size_t i = 0; i < g->Pixels.size(); ++i) {
    if (!g->Pixels[i].Painted) continue;
    const std::int64_t px = x + static_cast<std::int64_t>(i) % g->Width;
    const std::int64_t py = y + static_cast<std::int64_t>(i) / g->Width;
    if (!insidePicture(*dst, px, py)) continue;
    const int ix = static_cast<int>(px);
    const int iy = static_cast<int>(py);
    dst->set(ix, iy, Tinted(c, dst->at(ix, iy)));
  }
}

void TintSince(std::int64_t start, Point min, Point max, Color tint) {
  if (!store().capturing || tint.a == 0 || tint.a == 255) return;
  const Rect64 box{min, max};
  auto& calls = store().calls;
  for (std::size_t k = startIndex(start); k < calls.size(); ++k) {
    DrawCall& call = calls[k];
    if (call.Glyph == nullptr || call.Glyph->Width < 1) continue;
    bool inside = true;
    for (std::size_t i = 0; i < call.Glyph->Pixels.size() && inside; ++i) {
      if (!call.Glyph->Pixels[i].Painted) continue;
      const Point p = call.Cell(static_cast<std::int64_t>(i));
      const bool visible = call.Clip.Empty() || call.Clip.Contains(p.X, p.Y);
      if (visible && !box.Contains(p.X, p.Y)) inside = false;
    }
    if (inside) call.Tint = Tinted(tint, call.Tint);
  }
}

void Underlay(std::int64_t start, const image::RGBA* dst) {
  if (!store().capturing || dst == nullptr) return;
  auto& calls = store().calls;
  for (std::size_t k = startIndex(start); k < calls.size(); ++k) {
    DrawCall& call = calls[k];
    if (call.Glyph == nullptr || call.Glyph->Width < 1 ||
        call.Under.size() != call.Glyph->Pixels.size()) {
      continue;
    }
    for (std::size_t i = 0; i < call.Glyph->Pixels.size(); ++i) {
      if (!call.Glyph->Pixels[i].Painted) continue;
      const Point p = call.Cell(static_cast<std::int64_t>(i));
      if (insidePicture(*dst, p.X, p.Y)) {
        call.Under[i] = dst->at(static_cast<int>(p.X), static_cast<int>(p.Y));
      }
    }
  }
}

void ShiftCaptured(std::int64_t start, std::int64_t dx, std::int64_t dy) {
  auto& calls = store().calls;
  for (std::size_t k = startIndex(start); k < calls.size(); ++k) {
    DrawCall& call = calls[k];
    call.X += dx;
    call.Y += dy;
    if (!call.Clip.Empty()) {
      call.Clip.Min.X += dx;
      call.Clip.Min.Y += dy;
      call.Clip.Max.X += dx;
      call.Clip.Max.Y += dy;
    }
  }
}

void ScaleCaptured(std::int64_t start, std::int64_t ox, std::int64_t oy, std::int64_t k, Point min,
                   Point max) {
  auto& calls = store().calls;
  const Rect64 limit{min, max};
  std::size_t out = std::min(startIndex(start), calls.size());
  for (std::size_t n = out; n < calls.size(); ++n) {
    DrawCall call = std::move(calls[n]);
    const std::int64_t t = call.Times();
    call.X = ox + k * call.X;
    call.Y = oy + k * call.Y;
    Rect64 area;
    if (call.Clip.Empty()) {
      const std::int64_t w = call.Glyph == nullptr ? 0 : call.Glyph->Width;
      const std::int64_t h = call.Glyph == nullptr ? 0 : call.Glyph->Height;
      area = span(Point{call.X, call.Y}, Point{call.X + w * t * k, call.Y + h * t * k});
    } else {
      area = span(Point{ox + k * call.Clip.Min.X, oy + k * call.Clip.Min.Y},
                  Point{ox + k * call.Clip.Max.X, oy + k * call.Clip.Max.Y});
    }
    call.Clip = area.Intersect(limit);
    call.Scale = t * k;
    if (call.Clip.Empty()) continue;
    calls[out++] = std::move(call);
  }
  calls.resize(out);
}

}  // namespace vellmark::text
