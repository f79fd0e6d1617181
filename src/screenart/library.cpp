#include <algorithm>
#include <array>

#include "screenart/internal.h"
#include "screenart/keyfill.h"
#include "screenart/screenart.h"

namespace vellmark::screenart {

struct Library::Memo {
  screenart::Rule rule;
  std::string screen;
  std::string key;
  Pictures frames;
  MaskPtr mask;
  std::optional<Error> err;
};

namespace {

std::string boundsText(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  return gofmt::sprintf("(%d,%d)-(%d,%d)", x0, y0, x1, y1);
}

std::string pointText(Point p) {
  return gofmt::sprintf("(%d,%d)", p.X, p.Y);
}

Status checkSize(int w, int h, bool present, const std::string& key, Point want) {
  if (!present) return errs::fail(gofmt::sprintf("%s: missing image", key));
  if (w != want.X || h != want.Y) {
    return errs::fail(gofmt::sprintf("%s: size %dx%d, want %dx%d", key, w, h, want.X, want.Y));
  }
  return {};
}

Status checkMaxSize(const image::RGBA& p, const std::string& key, Point max) {
  if (p.width > 0 && p.height > 0 && p.width <= max.X && p.height <= max.Y) return {};
  return errs::fail(
      gofmt::sprintf("%s: invalid bounds %s", key, boundsText(0, 0, p.width, p.height)));
}

// Pure black becomes fully transparent; everything else is left alone.
void keyBlack(image::RGBA& p) {
  for (std::size_t i = 0; i + 3 < p.pix.size(); i += 4) {
    if (p.pix[i] == 0 && p.pix[i + 1] == 0 && p.pix[i + 2] == 0) p.pix[i + 3] = 0;
  }
}

Result<PicturePtr> place(const PicturePtr& pic, const std::string& key, const Entry& e) {
  if (e.Inside) {
    const Point at = e.At.value_or(Point{});
    const Bounds in = e.Inside->Rectangle();
    // A description may place a picture anywhere; a placement whose far edge lies beyond the
    // integers lies outside any rectangle.
    std::int64_t max_x = 0;
    std::int64_t max_y = 0;
    const bool far = __builtin_add_overflow(at.X, std::int64_t{pic->width}, &max_x) ||
                     __builtin_add_overflow(at.Y, std::int64_t{pic->height}, &max_y);
    const bool empty = pic->width <= 0 || pic->height <= 0;
    const bool contained =
        !far && at.X >= in.MinX && at.Y >= in.MinY && max_x <= in.MaxX && max_y <= in.MaxY;
    if (!empty && !contained) {
      return errs::fail(gofmt::sprintf("%s: patch %s at %s lies outside %s", key,
                                       boundsText(0, 0, pic->width, pic->height), pointText(at),
                                       boundsText(in.MinX, in.MinY, in.MaxX, in.MaxY)));
    }
  }
  if (e.Crop) {
    const Bounds c = e.Crop->Rectangle();
    // The corners are ordered, so the unsigned differences are the exact sizes.
    const std::uint64_t w = static_cast<std::uint64_t>(c.MaxX) - static_cast<std::uint64_t>(c.MinX);
    const std::uint64_t h = static_cast<std::uint64_t>(c.MaxY) - static_cast<std::uint64_t>(c.MinY);
    // Crops are made anew on every load; a rectangle beyond any picture is refused rather
    // than allocated.
    constexpr std::uint64_t kMaxSide = 1 << 15;
    if (w > kMaxSide || h > kMaxSide) {
      return errs::fail(gofmt::sprintf("%s: crop %s is too large", key,
                                       boundsText(c.MinX, c.MinY, c.MaxX, c.MaxY)));
    }
    auto out =
        std::make_shared<image::RGBA>(image::RGBA::make(static_cast<int>(w), static_cast<int>(h)));
    // Only the part of the crop that the picture covers is copied; the rest stays clear.
    const std::int64_t y0 = std::max<std::int64_t>(c.MinY, 0);
    const std::int64_t y1 = std::min<std::int64_t>(c.MaxY, pic->height);
    const std::int64_t x0 = std::max<std::int64_t>(c.MinX, 0);
    const std::int64_t x1 = std::min<std::int64_t>(c.MaxX, pic->width);
    for (std::int64_t sy = y0; sy < y1; ++sy) {
      for (std::int64_t sx = x0; sx < x1; ++sx) {
        out->set(static_cast<int>(sx - c.MinX), static_cast<int>(sy - c.MinY),
                 pic->at(static_cast<int>(sx), static_cast<int>(sy)));
      }
    }
    return PicturePtr(std::move(out));
  }
  return pic;
}

}  // namespace

Pictures Set::pictures(std::string_view name) const {
  auto it = Frames.find(std::string(name));
  return it == Frames.end() ? Pictures{} : it->second;
}

PicturePtr Set::Picture(std::string_view name) const {
  auto it = Frames.find(std::string(name));
  if (it == Frames.end() || it->second.empty()) return nullptr;
  return it->second.front();
}

MaskPtr Set::Mask(std::string_view name) const {
  auto it = Masks.find(std::string(name));
  return it == Masks.end() ? nullptr : it->second;
}

std::map<std::int64_t, Pictures> Set::Numbered(std::string_view entry) const {
  std::map<std::int64_t, Pictures> out;
  auto it = numbers.find(std::string(entry));
  if (it == numbers.end()) return out;
  for (const auto& [n, name] : it->second) {
    if (auto f = Frames.find(name); f != Frames.end()) out[n] = f->second;
  }
  return out;
}

Library::Library(std::shared_ptr<const Source> src) : src_(std::move(src)) {}

std::shared_ptr<Library> NewLibrary(std::shared_ptr<const Source> src) {
  return std::make_shared<Library>(std::move(src));
}

std::int64_t Library::Reads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return reads_;
}

std::shared_ptr<const Library::Memo> Library::cached(std::string_view screen,
                                                     const std::string& key,
                                                     const screenart::Rule& rule,
                                                     const std::function<void(Memo&)>& loader) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string ck = rule.Format + "|" + key;
  if (auto it = memo_.find(ck); it != memo_.end()) {
    const Memo& m = *it->second;
    if (m.rule.same(rule)) return it->second;
    auto conflict = std::make_shared<Memo>();
    conflict->err = Error(gofmt::sprintf("%s: screen %s reads it as %s, screen %s as %s", key,
                                         m.screen, m.rule.String(), screen, rule.String()));
    return conflict;
  }
  ++reads_;
  auto m = std::make_shared<Memo>();
  loader(*m);
  m->rule = rule;
  m->screen = std::string(screen);
  m->key = key;
  memo_.emplace(ck, m);
  return m;
}

Result<PicturePtr> Library::picture(std::string_view screen, const std::string& key,
                                    const Entry& e) {
  const screenart::Rule rule = e.rule();
  auto m = cached(screen, key, rule, [&](Memo& m) {
    auto p = src_ ? src_->Picture(key) : Result<image::RGBA>(errs::fail("no picture source"));
    if (!p) {
      m.err = p.error();
      return;
    }
    if (rule.Size) {
      if (auto st = checkSize(p->width, p->height, true, key, *rule.Size); !st) {
        m.err = st.error();
        return;
      }
    }
    if (rule.MaxSize) {
      if (auto st = checkMaxSize(*p, key, *rule.MaxSize); !st) {
        m.err = st.error();
        return;
      }
    }
    if (rule.Transparent == "black") keyBlack(*p);
    m.frames = {std::make_shared<const image::RGBA>(std::move(*p))};
  });
  if (m->err) return errs::fail(*m->err);
  return m->frames.front();
}

Result<Pictures> Library::sheet(std::string_view screen, const std::string& key, const Entry& e) {
  screenart::Rule rule;
  rule.Format = "sheet";
  auto m = cached(screen, key, rule, [&](Memo& m) {
    std::vector<image::RGBA> frames;
    if (src_) frames = src_->Sprites(key);
    if (frames.empty()) {
      m.err = Error(gofmt::sprintf("%s: no readable frames", key));
      return;
    }
    for (image::RGBA& f : frames) {
      m.frames.push_back(f.empty() ? nullptr : std::make_shared<const image::RGBA>(std::move(f)));
    }
  });
  if (m->err) {
    if (e.Format == "sprites" && e.Count > 0) {
      return errs::fail(gofmt::sprintf("%s: expected %d readable frames", key, e.Count));
    }
    return errs::fail(*m->err);
  }
  return m->frames;
}

Result<MaskPtr> Library::mask(std::string_view screen, const std::string& key, const Entry& e) {
  const screenart::Rule rule = e.rule();
  auto m = cached(screen, key, rule, [&](Memo& m) {
    auto p = src_ ? src_->Mask(key) : Result<image::Paletted>(errs::fail("no picture source"));
    if (!p) {
      m.err = p.error();
      return;
    }
    if (rule.Size) {
      if (auto st = checkSize(p->width, p->height, true, key, *rule.Size); !st) {
        m.err = st.error();
        return;
      }
    }
    m.mask = std::make_shared<const image::Paletted>(std::move(*p));
  });
  if (m->err) return errs::fail(*m->err);
  if (!e.RequiredBytes.empty()) {
    std::array<bool, 256> present{};
    for (std::uint8_t b : m->mask->pix) present[b] = true;
    for (std::int64_t want : e.RequiredBytes) {
      if (want < 0 || want > 255 || !present[static_cast<std::size_t>(want)]) {
        return errs::fail(gofmt::sprintf("%s: missing required mask index %d", key, want));
      }
    }
  }
  return m->mask;
}

Result<Set> Library::Load(std::string_view screen, std::span<const Entry> entries) {
  Set set;
  for (const Entry& e : entries) {
    if (e.Bound) continue;
    auto expanded = detail::expand(e);
    if (!expanded) {
      if (e.Required) return errs::fail(expanded.error());
      set.Problems.push_back(expanded.error().message());
      continue;
    }
    for (const detail::Expanded& x : *expanded) {
      if (x.number) set.numbers[e.Name][*x.number] = x.name;
      std::optional<Error> failure;
      if (e.Format == "mask") {
        auto m = mask(screen, x.key, e);
        if (m) {
          set.Masks[x.name] = *m;
        } else {
          failure = m.error();
        }
      } else if (e.Format == "picture") {
        auto p = picture(screen, x.key, e);
        if (p) p = place(*p, x.key, e);
        if (p) {
          set.Frames[x.name] = Pictures{*p};
        } else {
          failure = p.error();
        }
      } else if (e.Format == "series") {
        Pictures slots;
        for (std::int64_t j = 0; j < x.count && !failure; ++j) {
          auto filled = detail::fill(x.key, detail::frameNumber(x.first, j));
          if (!filled) {
            failure = filled.error();
            break;
          }
          const std::string fk = std::move(*filled);
          auto p = picture(screen, fk, e);
          if (p) p = place(*p, fk, e);
          if (p) {
            slots.push_back(*p);
          } else if (e.KeepMissing) {
            slots.push_back(nullptr);
          } else {
            failure = Error(gofmt::sprintf("%s: %v", fk, p.error()));
          }
        }
        if (!failure) set.Frames[x.name] = std::move(slots);
      } else if (e.Format == "sprites") {
        auto s = sheet(screen, x.key, e);
        if (!s) {
          failure = s.error();
        } else {
          const auto n = static_cast<std::int64_t>(s->size());
          bool ok = n > 0 && (x.count == 0 || x.count == n);
          for (const PicturePtr& f : *s) {
            if (!ok) break;
            ok = f && f->width > 0 && f->height > 0 &&
                 (!e.MaxSize || (f->width <= e.MaxSize->X && f->height <= e.MaxSize->Y));
          }
          if (ok) {
            set.Frames[x.name] = *s;
          } else if (x.count != 0) {
            failure = Error(gofmt::sprintf("%s: expected %d readable frames", x.key, x.count));
          } else {
            failure = Error(gofmt::sprintf("%s: no readable frames", x.key));
          }
        }
      } else if (e.Format == "frame") {
        auto s = sheet(screen, x.key, e);
        if (!s) {
          failure = s.error();
        } else if (e.Frame < 0 || e.Frame >= static_cast<std::int64_t>(s->size())) {
          failure =
              Error(gofmt::sprintf("%s: frame %d, sheet carries %d", x.key, e.Frame, s->size()));
        } else {
          const PicturePtr& f = (*s)[static_cast<std::size_t>(e.Frame)];
          if (!f || f->width <= 0 || f->height <= 0) {
            failure = Error(gofmt::sprintf("%s: frame %d is empty", x.key, e.Frame));
          } else if (e.Size) {
            if (auto st = checkSize(f->width, f->height, true, x.key, *e.Size); !st) {
              failure = st.error();
            }
          }
          if (!failure) set.Frames[x.name] = Pictures{f};
        }
      } else {
        failure = Error(gofmt::sprintf("%s: unknown art format %q", x.key, e.Format));
      }
      if (failure) {
        if (e.Required) return errs::fail(*failure);
        set.Problems.push_back(failure->message());
      }
    }
  }
  return set;
}

Result<Pictures> Library::Bind(std::string_view screen, std::span<const Entry> entries,
                               std::string_view name, std::span<const gofmt::Arg> args) {
  const Entry* found = nullptr;
  for (const Entry& e : entries) {
    if (e.Name == name && e.Bound) {
      found = &e;
      break;
    }
  }
  if (!found) return errs::fail(gofmt::sprintf("screen %s names no bound art %q", screen, name));
  Entry e = *found;
  VM_TRY(e.Key, FillKey(e.Key, args));
  e.Bound = false;
  e.Required = true;
  VM_TRY(const Set set, Load(screen, std::span<const Entry>(&e, 1)));
  return set.pictures(e.Name);
}

void Library::Reread(const Library& other) {
  std::vector<std::shared_ptr<const Memo>> memos;
  {
    std::lock_guard<std::mutex> lock(other.mu_);
    for (const auto& [k, m] : other.memo_) memos.push_back(m);
  }
  for (const auto& m : memos) {
    Entry e;
    e.Size = m->rule.Size;
    e.MaxSize = m->rule.MaxSize;
    e.Transparent = m->rule.Transparent;
    if (m->rule.Format == "mask") {
      e.Format = "mask";
      (void)mask(m->screen, m->key, e);
    } else if (m->rule.Format == "picture") {
      e.Format = "picture";
      (void)picture(m->screen, m->key, e);
    } else {
      e.Format = "frame";
      (void)sheet(m->screen, m->key, e);
    }
  }
}

}  // namespace vellmark::screenart
