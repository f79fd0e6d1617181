#include "render/terrain/boundaryshadow.h"

#include <span>
#include <utility>

#include "formats/pal/pal.h"

namespace vellmark::terrain {

namespace {

std::string pairedKey(const std::string& main, const std::string& boundary) {
  std::string key = main;
  key.push_back('\0');
  key += boundary;
  key.push_back('\0');
  key += "paired";
  return key;
}

std::string tierKey(const std::string& name, const std::string& palette) {
  std::string key = name;
  key.push_back('\0');
  key += palette;
  return key;
}

}  // namespace

Palette opaquePalette(const spr256::Sprite& sheet) {
  Palette out{};
  const auto table = sheet.Table();
  if (!table) return out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = (*table)[i];
    out[i].a = 255;
  }
  return out;
}

std::shared_ptr<const spr256::Sprite> SheetCache::sheet(const std::string& name) {
  if (auto it = sheets_.find(name); it != sheets_.end()) return it->second;
  std::shared_ptr<const spr256::Sprite> decoded;
  if (src_ != nullptr && !name.empty()) {
    ++reads_;
    auto bytes = src_->ReadFile("graphics/" + name);
    if (bytes) {
      auto sprite = spr256::Decode(*bytes);
      if (sprite) decoded = std::make_shared<const spr256::Sprite>(std::move(*sprite));
    }
  }
  sheets_.emplace(name, decoded);
  return decoded;
}

std::shared_ptr<const spr256::Sprite> SheetCache::heldSheet(const std::string& name) const {
  const auto it = sheets_.find(name);
  return it == sheets_.end() ? nullptr : it->second;
}

FramePtr SheetCache::frame(const std::string& name, std::int64_t index) {
  if (auto it = lists_.find(name); it != lists_.end()) {
    if (index < 0 || index >= static_cast<std::int64_t>(it->second.size())) return nullptr;
    return it->second[static_cast<std::size_t>(index)];
  }
  const auto s = sheet(name);
  if (!s || index < 0 || index >= static_cast<std::int64_t>(s->Frames.size()) || !s->Table()) {
    return nullptr;
  }
  const spr256::Frame& f = s->Frames[static_cast<std::size_t>(index)];
  auto out = std::make_shared<StaticFrame>();
  out->Width = f.Width;
  out->Height = f.Height;
  out->Pixels.reserve(f.Pixels.size());
  for (const spr256::Pixel& p : f.Pixels) out->Pixels.push_back({p.Index, p.Opaque});
  out->Palette = opaquePalette(*s);
  return out;
}

FrameList SheetCache::frames(const std::string& name) {
  if (auto it = lists_.find(name); it != lists_.end()) return it->second;
  FrameList list;
  if (const auto s = sheet(name)) {
    const std::int64_t n = static_cast<std::int64_t>(s->Frames.size());
    list.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
      FramePtr f = frame(name, i);
      if (!f) {
        list.clear();
        break;
      }
      list.push_back(std::move(f));
    }
  }
  lists_[name] = list;
  return list;
}

FrameList SheetCache::boundaryFrames(const FrameList& frames, const std::string& main,
                                     const std::string& boundary) {
  if (boundary.empty() || frames.empty()) return {};
  const auto m = sheet(main);
  const auto b = sheet(boundary);
  if (!m || !b || !m->Table() || b->Frames.size() != frames.size()) return {};

  const std::string key = pairedKey(main, boundary);
  auto it = lists_.find(key);
  if (it == lists_.end()) {
    // Build the boundary's frames under the main sheet's palette by lending the cache a
    // recoloured copy of the boundary sheet, then put the boundary sheet back as it was.
    auto recoloured = std::make_shared<spr256::Sprite>(*b);
    recoloured->HasPalette = m->HasPalette;
    recoloured->Palette = m->Palette;
    std::shared_ptr<const spr256::Sprite> before;
    const bool had = sheets_.contains(boundary);
    if (had) before = sheets_[boundary];
    sheets_[boundary] = recoloured;
    lists_.erase(boundary);
    FrameList paired = this->frames(boundary);
    lists_.erase(boundary);
    if (had) {
      sheets_[boundary] = before;
    } else {
      sheets_.erase(boundary);
    }
    it = lists_.emplace(key, std::move(paired)).first;
  }
  const FrameList& paired = it->second;
  if (paired.size() != frames.size()) return {};
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i]->Boundary = paired[i];
  return paired;
}

FrameList SheetCache::tier(TierMap& tiers, const std::string& name, const std::string& palette) {
  const std::string key = tierKey(name, palette);
  if (auto it = tiers.find(key); it != tiers.end()) return it->second;

  FrameList out;
  const FrameList base = frames(name);
  if (!base.empty() && src_ != nullptr) {
    ++reads_;
    auto bytes = src_->ReadFile("graphics/" + palette);
    auto decoded =
        bytes ? pal::Decode(*bytes) : Result<pal::Palette>(std::unexpected(bytes.error()));
    if (decoded) {
      Palette colours{};
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const pal::Color c = (*decoded)[i];
        colours[i] = image::RGBA8{c.R, c.G, c.B, 255};
      }
      bool same = true;
      for (const FramePtr& f : base) same = same && f->Palette == colours;
      if (same) {
        out = base;
      } else {
        out.reserve(base.size());
        for (const FramePtr& f : base) {
          auto copy = std::make_shared<StaticFrame>(*f);
          copy->Palette = colours;
          if (f->Boundary) {
            auto edge = std::make_shared<StaticFrame>(*f->Boundary);
            edge->Palette = colours;
            copy->Boundary = std::move(edge);
          }
          out.push_back(std::move(copy));
        }
      }
    }
  }
  tiers.emplace(key, out);
  return out;
}

}  // namespace vellmark::terrain
