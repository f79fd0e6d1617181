#include "render/textsmooth/fate.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

namespace vellmark::textsmooth {

namespace {

using text::Color;
using text::DrawCall;
using text::Point;
using text::Rect64;

enum PixelState : std::uint8_t { kUnseen = 0, kShown = 1, kCovered = 2, kUndetermined = 3 };

bool isZero(Color c) {
  return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
}

Rect64 intersect(const Rect64& a, const Rect64& b) {
  return Rect64{{std::max(a.Min.X, b.Min.X), std::max(a.Min.Y, b.Min.Y)},
                {std::min(a.Max.X, b.Max.X), std::min(a.Max.Y, b.Max.Y)}};
}

Rect64 clipOf(const Rect64& bounds, const DrawCall& call) {
  return call.Clip.Empty() ? bounds : intersect(bounds, call.Clip);
}

// The T x T capture pixels of glyph pixel i, within the limit.
Rect64 block(std::int64_t i, const Rect64& limit, const DrawCall& call) {
  const Point c = call.Cell(i);
  const std::int64_t t = call.Times();
  return intersect(Rect64{c, {c.X + t, c.Y + t}}, limit);
}

// Answers of the per-point question over a block: the first 0 ends it, else any 2, else 1.
int blockAnswer(const Point& cell, std::int64_t t,
                const std::function<int(std::int64_t, std::int64_t)>& ask) {
  bool unsure = false;
  for (std::int64_t dy = 0; dy < t; ++dy) {
    for (std::int64_t dx = 0; dx < t; ++dx) {
      const int v = ask(cell.X + dx, cell.Y + dy);
      if (v == 0) return 0;
      if (v == 2) unsure = true;
    }
  }
  return unsure ? 2 : 1;
}

// One glyph pixel covers T x T picture pixels: questions about its cell span the whole block.
Oracle scaled(const Oracle& o, std::int64_t t) {
  Oracle s;
  s.Below = o.Below;
  s.Verdict = [o, t](std::int64_t x, std::int64_t y, Color c) {
    return blockAnswer(Point{x, y}, t,
                       [&](std::int64_t px, std::int64_t py) { return o.Verdict(px, py, c); });
  };
  if (o.TintAbove) {
    s.TintAbove = [o, t](std::int64_t x, std::int64_t y, Color c) -> std::pair<Color, int> {
      const auto [tint, state] = o.TintAbove(x, y, c);
      if (state != 1) return {tint, state};
      const int all = blockAnswer(Point{x, y}, t, [&](std::int64_t px, std::int64_t py) {
        const auto [other, st] = o.TintAbove(px, py, c);
        if (st != 1) return st;
        return other == tint ? 1 : 0;
      });
      return {tint, all};
    };
  }
  return s;
}

int holds(const Oracle& o, Color d, std::int64_t x, std::int64_t y, Color c) {
  if (isZero(d) || !o.TintAbove) return o.Verdict(x, y, c);
  const auto [t, s] = o.TintAbove(x, y, c);
  if (s != 1) return s;
  return t == d ? 1 : 0;
}

Color dimOf(const Oracle& o, const Rect64& limit, const DrawCall& call) {
  if (!o.TintAbove) return Color{};
  const auto& pixels = call.Glyph->Pixels;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!pixels[i].Painted) continue;
    const Point p = call.Cell(static_cast<std::int64_t>(i));
    if (!limit.Contains(p.X, p.Y)) continue;
    const Color c = call.NativeColor(pixels[i].Level, static_cast<std::int64_t>(i));
    if (o.Verdict(p.X, p.Y, c) == 1) return Color{};
    const auto [t, s] = o.TintAbove(p.X, p.Y, c);
    if (s == 1) return t;
  }
  return Color{};
}

struct PointHash {
  std::size_t operator()(const Point& p) const {
    return std::hash<std::int64_t>{}(p.X * 0x9E3779B97F4A7C15LL ^ p.Y);
  }
};

// The kept calls, topmost first, and which native colour the topmost of them painted where.
struct Owners {
  std::vector<DrawCall> calls;
  std::size_t entered = 0;
  std::unordered_map<Point, Color, PointHash> cells;

  void add(const DrawCall& call) { calls.push_back(call); }

  std::optional<Color> at(const Point& p, const Rect64& bounds) {
    for (; entered < calls.size(); ++entered) {
      const DrawCall& call = calls[entered];
      const Rect64 limit = clipOf(bounds, call);
      const auto& pixels = call.Glyph->Pixels;
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (!pixels[i].Painted) continue;
        const Rect64 b = block(static_cast<std::int64_t>(i), limit, call);
        for (std::int64_t y = b.Min.Y; y < b.Max.Y; ++y) {
          for (std::int64_t x = b.Min.X; x < b.Max.X; ++x) {
            cells.try_emplace(Point{x, y},
                              call.NativeColor(pixels[i].Level, static_cast<std::int64_t>(i)));
          }
        }
      }
    }
    const auto it = cells.find(p);
    if (it == cells.end()) return std::nullopt;
    return it->second;
  }
};

std::optional<Color> composeOver(Color top, Color bottom) {
  if (top.a == 0) return bottom;
  if (top.a == 255) return top;
  const unsigned rest = 255u - top.a;
  std::uint8_t out[4];
  const std::uint8_t t[4] = {top.r, top.g, top.b, top.a};
  const std::uint8_t b[4] = {bottom.r, bottom.g, bottom.b, bottom.a};
  for (int k = 0; k < 4; ++k) {
    const unsigned p = b[k] * rest;
    if (p % 255 != 0) return std::nullopt;
    out[k] = static_cast<std::uint8_t>(std::min(t[k] + p / 255, 255u));
  }
  return Color{out[0], out[1], out[2], out[3]};
}

std::optional<Color> resolveUnder(const Oracle& o, Owners& owners, const Rect64& bounds, Color u,
                                  const Point& p, Color c) {
  if (!o.Below) return std::nullopt;
  auto [b, found] = o.Below(p.X, p.Y, c);
  if (!found) {
    const std::optional<Color> owner = owners.at(p, bounds);
    if (!owner) return std::nullopt;
    std::tie(b, found) = o.Below(p.X, p.Y, *owner);
    if (!found) return std::nullopt;
  }
  const std::optional<Color> r = composeOver(u, b);
  if (!r || r->a != 255) return std::nullopt;
  return r;
}

std::vector<bool> maskOf(const text::Glyph& g, const std::vector<std::uint8_t>& states) {
  const std::int64_t n = static_cast<std::int64_t>(g.Pixels.size());
  std::vector<bool> mask(g.Pixels.size());
  auto blocked = [&](std::int64_t i) {
    const std::int64_t r = i / g.Width;
    const std::int64_t c = i % g.Width;
    for (std::int64_t dr = -1; dr <= 1; ++dr) {
      for (std::int64_t dc = -1; dc <= 1; ++dc) {
        const std::int64_t rr = r + dr;
        const std::int64_t cc = c + dc;
        if (rr < 0 || rr >= g.Height || cc < 0 || cc >= g.Width) continue;
        const std::int64_t k = rr * g.Width + cc;
        if (k >= n) continue;
        const std::uint8_t s = states[static_cast<std::size_t>(k)];
        if (s == kCovered || s == kUndetermined) return true;
      }
    }
    return false;
  };
  for (std::int64_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    mask[k] = g.Pixels[k].Painted ? states[k] == kShown : !blocked(i);
  }
  return mask;
}

std::vector<Color> dimmed(const text::Glyph& g, const std::vector<Color>& under, Color t) {
  std::vector<Color> out(under.size());
  for (std::size_t i = 0; i < under.size() && i < g.Pixels.size(); ++i) {
    if (g.Pixels[i].Painted) out[i] = text::Tinted(t, under[i]);
  }
  return out;
}

// The identity of a draw for finding repeats.
struct Key {
  const text::Glyph* g;
  std::int64_t x, y;
  std::uint32_t c, tint;
  bool flat, over;
  std::int64_t k;
  auto operator<=>(const Key&) const = default;
};

std::uint32_t packColor(Color c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16) | (static_cast<std::uint32_t>(c.a) << 24);
}

}  // namespace

std::string String(Fate f) {
  switch (f) {
    case Fate::Kept:
      return "kept";
    case Fate::Blank:
      return "blank";
    case Fate::Repeat:
      return "repeat";
    case Fate::Hidden:
      return "hidden";
    case Fate::Translucent:
      return "translucent";
    case Fate::Undecided:
      return "undecided";
    case Fate::Unrecorded:
      return "unrecorded";
  }
  return "unknown";
}

std::pair<std::vector<Outcome>, bool> Explain(const std::vector<DrawCall>& calls, Rect64 bounds,
                                              const Oracle& oracle) {
  std::vector<Outcome> outcomes(calls.size());
  bool ok = true;
  std::vector<bool> pending(calls.size(), false);
  std::map<Key, std::size_t> keys;
  for (std::size_t n = 0; n < calls.size(); ++n) {
    const DrawCall& call = calls[n];
    if (call.Glyph == nullptr || call.Glyph->Width <= 0 ||
        (!call.Erased && call.Under.size() != call.Glyph->Pixels.size())) {
      outcomes[n].Fate = Fate::Unrecorded;
      continue;
    }
    const Key key{call.Glyph,           call.X,    call.Y,          packColor(call.Color),
                  packColor(call.Tint), call.Flat, call.SourceOver, call.Times()};
    const auto it = keys.find(key);
    if (it != keys.end()) {
      const DrawCall& earlier = calls[it->second];
      if (earlier.RasterColors == call.RasterColors &&
          (!call.SourceOver || earlier.Under == call.Under)) {
        outcomes[n].Fate = Fate::Repeat;
        continue;
      }
    }
    keys[key] = n;
    pending[n] = true;
  }

  Owners owners;
  for (std::size_t n = calls.size(); n-- > 0;) {
    if (!pending[n]) continue;
    const DrawCall& call = calls[n];
    const text::Glyph& g = *call.Glyph;
    const Rect64 limit = clipOf(bounds, call);
    const Oracle o = call.Times() >= 2 ? scaled(oracle, call.Times()) : oracle;
    const Color d = dimOf(o, limit, call);

    std::int64_t shown = 0, covered = 0, undetermined = 0, inside = 0;
    bool any_painted = false, translucent = false;
    std::vector<std::uint8_t> states(g.Pixels.size(), kUnseen);
    std::optional<std::vector<Color>> under_copy;

    for (std::size_t i = 0; i < g.Pixels.size(); ++i) {
      const text::Pixel& px = g.Pixels[i];
      if (!px.Painted) continue;
      any_painted = true;
      const Point cell = call.Cell(static_cast<std::int64_t>(i));
      if (!limit.Contains(cell.X, cell.Y)) continue;
      const Color c = call.NativeColor(px.Level, static_cast<std::int64_t>(i));
      ++inside;
      std::uint8_t state = kUnseen;
      if (!call.Erased && call.Under[i].a < 255) {
        // Drawn onto a translucent layer: only an exact, opaque recomposition keeps it.
        if (!isZero(call.Tint) || !isZero(d)) {
          translucent = true;
          break;
        }
        const std::optional<Color> r = resolveUnder(o, owners, bounds, call.Under[i], cell, c);
        if (!r) {
          translucent = true;
          break;
        }
        if (!under_copy) under_copy = call.Under;
        (*under_copy)[i] = *r;
        state = kShown;
      } else {
        auto unsure = [&call] { return call.Erased ? kShown : kUndetermined; };
        const int v = holds(o, d, cell.X, cell.Y, c);
        if (v == 1) {
          state = kShown;
        } else if (v == 2) {
          state = unsure();
        } else {
          const std::optional<Color> owner = owners.at(cell, bounds);
          if (!owner) {
            state = kCovered;
          } else {
            const int w = holds(o, d, cell.X, cell.Y, *owner);
            state = w == 1 ? kShown : w == 0 ? kCovered : unsure();
          }
        }
      }
      states[i] = state;
      shown += state == kShown;
      covered += state == kCovered;
      undetermined += state == kUndetermined;
    }

    Fate fate = Fate::Kept;
    if (!any_painted) {
      fate = Fate::Blank;
    } else if (inside == 0) {
      fate = Fate::Hidden;
    } else if (translucent) {
      fate = Fate::Translucent;
    } else if (shown == 0 && (covered > 0 || undetermined == 0)) {
      fate = Fate::Hidden;
    } else if (covered == 0 && undetermined > 0) {
      fate = Fate::Undecided;
      ok = false;
    }
    outcomes[n].Fate = fate;
    if (fate != Fate::Kept) continue;
    DrawCall kept = call;
    if (under_copy) kept.Under = std::move(*under_copy);
    if (covered > 0 || undetermined > 0) kept.Mask = maskOf(g, states);
    const Color t = text::Tinted(d, call.Tint);
    if (!isZero(t)) {
      kept.Tint = t;
      kept.Under = dimmed(g, call.Under, t);
    }
    outcomes[n].Call = std::move(kept);
    owners.add(call);
  }
  return {std::move(outcomes), ok};
}

std::pair<std::vector<DrawCall>, bool> DecideWith(const std::vector<DrawCall>& calls, Rect64 bounds,
                                                  const Oracle& oracle) {
  auto [outcomes, ok] = Explain(calls, bounds, oracle);
  std::vector<DrawCall> kept;
  for (Outcome& o : outcomes) {
    if (o.Fate == Fate::Kept) kept.push_back(std::move(o.Call));
  }
  return {std::move(kept), ok};
}

std::pair<std::vector<DrawCall>, bool> Decide(const image::RGBA& pic,
                                              const std::vector<DrawCall>& calls) {
  Oracle o;
  o.Verdict = [&pic](std::int64_t x, std::int64_t y, Color c) {
    if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) return c == Color{} ? 1 : 0;
    return pic.at(static_cast<int>(x), static_cast<int>(y)) == c ? 1 : 0;
  };
  return DecideWith(calls, Rect64{{0, 0}, {pic.width, pic.height}}, o);
}

std::vector<DrawCall> Settle(image::RGBA& pic, const std::vector<DrawCall>& calls) {
  std::vector<DrawCall> kept = Decide(pic, calls).first;
  Erase(pic, kept);
  return kept;
}

void Erase(image::RGBA& pic, const std::vector<DrawCall>& calls) {
  const Rect64 bounds{{0, 0}, {pic.width, pic.height}};
  for (std::size_t n = calls.size(); n-- > 0;) {
    const DrawCall& call = calls[n];
    if (call.Erased || call.Glyph == nullptr || call.Glyph->Width <= 0) continue;
    const auto& pixels = call.Glyph->Pixels;
    // A call without an under-colour for every pixel cannot be erased; a short mask counts as
    // none.
    if (call.Under.size() < pixels.size()) continue;
    const bool masked = !call.Mask.empty() && call.Mask.size() >= pixels.size();
    const Rect64 limit = clipOf(bounds, call);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (!pixels[i].Painted || (masked && !call.Mask[i])) continue;
      const Rect64 b = block(static_cast<std::int64_t>(i), limit, call);
      for (std::int64_t y = b.Min.Y; y < b.Max.Y; ++y) {
        for (std::int64_t x = b.Min.X; x < b.Max.X; ++x) {
          pic.set(static_cast<int>(x), static_cast<int>(y), call.Under[i]);
        }
      }
    }
  }
}

}  // namespace vellmark::textsmooth
