#include "render/terrain/effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "exact/exact.h"

namespace vellmark::terrain {

namespace {

std::int64_t trunc64(double v) {
  return exact::truncateOr<std::int64_t>(v, 0);
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

template <class M>
bool flag(const std::optional<M>& m, std::int64_t k) {
  if (!m) return false;
  const auto it = m->find(k);
  return it != m->end() && it->second;
}

void blessRing(std::vector<EffectMark>& out, std::int64_t program, std::int64_t picture,
               std::uint16_t t, std::int64_t s) {
  std::uint32_t k = 0;
  for (std::int64_t i = 0; i < 5; ++i) {
    const double angle = radians(static_cast<double>(program == 62 ? 18 * i : 89 - 18 * i));
    const std::int64_t c = trunc64(20 * std::cos(angle));
    const std::int64_t n = trunc64(20 * std::sin(angle));
    for (const auto& [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
      ++k;
      // Marks start in scattered phases.
      const std::uint32_t h = k * 1664525u + static_cast<std::uint32_t>(program) * 1013904223u;
      const std::int64_t m = (65535 - t) % 5 + (h ^ (h >> 16)) % 5;
      out.push_back({sx * c, -32 * s, sy * n, picture, m >= 5 ? m - 5 : m});
    }
  }
}

void secondRing(std::vector<EffectMark>& out, std::int64_t picture, std::uint16_t t, std::int64_t s,
                std::int64_t a, std::int64_t b) {
  for (std::int64_t i = 0; i < 5; ++i) {
    const std::int64_t f = a + b * i;
    const double angle = radians(static_cast<double>(f + 18 * (t % 5)));
    const std::int64_t c = trunc64(20 * std::cos(angle));
    const std::int64_t n = trunc64(20 * std::sin(angle));
    const std::int64_t phase = 4 - f / 18;
    for (const auto& [dx, depth] : {std::pair{c, n}, {n, -c}, {-c, -n}, {-n, c}}) {
      out.push_back({dx, -32 * s, depth, picture, phase});
    }
  }
}

void shield(std::vector<EffectMark>& out, std::int64_t picture, std::uint16_t t, std::int64_t s,
            std::int64_t p, bool keepSign) {
  const std::int64_t tp = t % 90;
  const double theta = radians(static_cast<double>(4 * tp));
  out.reserve(static_cast<std::size_t>(64 * s));
  for (const auto& [x, y] : detail::sampledCircle(16 * s, 4)) {
    const std::int64_t o = trunc64(static_cast<double>(x) * std::cos(theta));
    const std::int64_t e = trunc64(static_cast<double>(x) * std::sin(theta));
    const std::int64_t v = -trunc64(static_cast<double>(y) * static_cast<double>(28 * s) /
                                    static_cast<double>(16 * s));
    const std::int64_t phase =
        std::llabs(4 - trunc64(5 * std::fabs(static_cast<double>(y)) / static_cast<double>(p * s)));
    out.push_back({o, v, 11 * s + e, picture, phase});
    out.push_back({-e, v, 11 * s + o, picture, phase});
  }
  std::int64_t w = detail::sweepValue(s, tp);
  if (!keepSign) w = std::llabs(w);
  const std::int64_t r =
      trunc64(std::sin(std::numbers::pi / 2 -
                       std::asin(static_cast<double>(w) / static_cast<double>(28 * s))) *
              static_cast<double>(16 * s));
  const std::int64_t q = std::llabs(tp - 45) / 9;
  for (const auto& [x, y] : detail::sampledCircle(r, 8 - 2 * q)) {
    out.push_back({x, -11 * s - w, y, picture, 4 - q});
    out.push_back({x, w - 11 * s, y, picture, 4 - q});
  }
}

}  // namespace

image::RGBA EffectFrame::RGBA() const {
  return FrameRGBA(this);
}

image::RGBA FrameRGBA(const EffectFrame* f) {
  if (f == nullptr || f->Width <= 0 || f->Height <= 0 || f->Width > INT32_MAX ||
      f->Height > INT32_MAX) {
    return image::RGBA::make(1, 1);
  }
  image::RGBA out = image::RGBA::make(static_cast<int>(f->Width), static_cast<int>(f->Height));
  const std::size_t n = std::min(f->Pixels.size(), out.pix.size() / 4);
  for (std::size_t i = 0; i < n; ++i) {
    out.pix[i * 4] = f->Pixels[i].r;
    out.pix[i * 4 + 1] = f->Pixels[i].g;
    out.pix[i * 4 + 2] = f->Pixels[i].b;
    out.pix[i * 4 + 3] = f->Pixels[i].a;
  }
  return out;
}

const EffectFrame* Frame(const EffectSheet* s, std::int64_t index) {
  if (s == nullptr || index < 0 || index >= static_cast<std::int64_t>(s->Frames.size())) {
    return nullptr;
  }
  return &s->Frames[static_cast<std::size_t>(index)];
}

const EffectSheet* SmokeSheet(const EffectSet* s, std::int64_t index) {
  if (s == nullptr || index < 0 || index > 1) return nullptr;
  return s->Smoke[static_cast<std::size_t>(index)].get();
}

const EffectSheet* Sheet(const EffectSet* s, std::int64_t picture) {
  if (s == nullptr) return nullptr;
  const auto it = s->Sheets.find(picture);
  return it == s->Sheets.end() ? nullptr : &it->second;
}

bool Homes(const EffectSet* s, std::int64_t picture) {
  return s != nullptr && flag(s->Homing, picture);
}

bool Smokes(const EffectSet* s, std::int64_t picture) {
  return s != nullptr && !flag(s->Unpaletted, picture);
}

bool HasPicture(const EffectSet* s, std::int64_t picture) {
  if (s == nullptr) return false;
  if (s->Pictures) return flag(s->Pictures, picture);
  return s->Sheets.contains(picture);
}

namespace detail {

std::vector<std::pair<std::int64_t, std::int64_t>> sampledCircle(std::int64_t R, std::int64_t P) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  if (R <= 0) return out;
  std::int64_t x = 0, y = R, err = 2 - 2 * R, i = P;
  while (y > 0) {
    if (i >= P) {
      out.insert(out.end(), {{x, y}, {-x, y}, {x, -y}, {-x, -y}});
      i = 0;
    }
    bool horizontal = false, vertical = false;
    if (err < 0) {
      horizontal = err + y <= 0;
    } else if (err > 0) {
      vertical = err > x;
    }
    if (horizontal) {
      err += 2 * x + 3;
      ++x;
    } else if (vertical) {
      err += 3 - 2 * y;
      --y;
    } else {
      err += 2 * x - 2 * y + 6;
      ++x;
      --y;
    }
    ++i;
  }
  return out;
}

std::int64_t sweepValue(std::int64_t s, std::int64_t t) {
  // Each step rounded on its own in binary64; the build keeps multiply and add unfused.
  const double k = 1.0 / 45;
  const double product = static_cast<double>(t) * k;
  const double diff = product - 1;
  return trunc64(diff * static_cast<double>(28 * s));
}

}  // namespace detail

std::vector<EffectMark> EffectMarkRecords(std::int64_t program, std::int64_t picture,
                                          std::uint16_t t, std::int64_t size) {
  // Sizes come from the unit tables: a huge one would size reservations and circles.
  const std::int64_t s = std::clamp<std::int64_t>(size, 1, MaxMarkSize);
  std::vector<EffectMark> out;
  auto spark = [&](std::int64_t dx, std::int64_t dy) {
    out.push_back({dx, dy, 0, picture, t % 6});
  };
  switch (program) {
    case 18:
      spark(-6, -32 * s);
      break;
    case 24:
      spark(0, -32 * s);
      break;
    case 28:
      spark(6, -32 * s);
      break;
    case 40:
      spark(0, -6 - 32 * s);
      break;
    case 52:
      spark(0, 6 - 32 * s);
      break;
    case 54:
    case 62:
      blessRing(out, program, picture, t, s);
      break;
    case 304:
      secondRing(out, picture, t, s, 89, -18);
      break;
    case 320:
      secondRing(out, picture, t, s, 0, 18);
      break;
    case 44:
      shield(out, picture, t, s, 16, false);
      break;
    case 318:
      shield(out, picture, t, s, 28, true);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace vellmark::terrain
