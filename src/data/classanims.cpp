#include "data/classanims.h"

#include <algorithm>

#include "data/classes.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

std::int64_t atLeastZero(std::int32_t v) {
  return std::max<std::int64_t>(v, 0);
}

std::string withSuffix(const std::string& base, std::string_view suffix) {
  if (base.empty()) return {};
  return base + std::string(suffix);
}

}  // namespace

std::vector<int> Timeline(std::span<const std::int32_t> time, std::span<const std::int32_t> frame) {
  std::vector<int> out;
  const std::size_t n = std::min(time.size(), frame.size());
  for (std::size_t i = 0; i < n && out.size() < kMaxTimeline; ++i) {
    if (time[i] <= 0) continue;
    const std::size_t room = kMaxTimeline - out.size();
    out.insert(out.end(), std::min(static_cast<std::size_t>(time[i]), room), frame[i]);
  }
  return out;
}

std::string palettePath(std::string_view base, int tier) {
  if (base.empty() || tier <= 0) return {};
  const std::size_t slash = base.rfind('/');
  std::string out(slash == std::string_view::npos ? std::string_view() : base.substr(0, slash + 1));
  out += "palette";
  if (tier > 1) out += gofmt::sprintf("%d", tier);
  return out + ".pal";
}

std::string PortraitTierPath(std::string_view name, int tier) {
  if (name.empty()) return {};
  if (tier == 1) return gofmt::sprintf("infowindow/%s.bmp", name);
  return gofmt::sprintf("infowindow/%s%d.bmp", name, tier);
}

std::string UnitClass::SpritePath() const {
  return withSuffix(base_, ".256");
}
std::string UnitClass::OverlayPath() const {
  return withSuffix(base_, "b.256");
}
std::string UnitClass::PalettePath(int tier) const {
  return palettePath(base_, tier);
}
int UnitClass::TierCount() const {
  return std::clamp(Palette, 0, 4);
}

UnitAnim UnitClass::Anim() const {
  UnitAnim a;
  const bool mirrored = Flip != 0;
  a.S = mirrored ? 9 : 16;
  a.D = mirrored ? 5 : 8;
  a.MoveWind = atLeastZero(MoveBeginPhases);
  a.MoveSlot = a.MoveWind + atLeastZero(MovePhases);
  a.AttackSlot = atLeastZero(AttackPhases);
  a.DyingSlot = atLeastZero(DyingPhases);
  a.IdleSlot = atLeastZero(IdlePhases);
  a.BoneSlot = atLeastZero(BonePhases);
  a.MoveBase = a.S;
  a.AttackBase = a.S + a.D * a.MoveSlot;
  a.DyingBase = a.S + a.D * (a.MoveSlot + a.AttackSlot);
  a.TailBase = a.S + a.D * (a.MoveSlot + a.AttackSlot + a.DyingSlot);
  a.Total =
      a.S + a.D * (a.MoveSlot + a.AttackSlot + a.DyingSlot + std::max(a.BoneSlot, a.IdleSlot));
  a.MoveTrack = data::Timeline(MoveAnimTime, MoveAnimFrame);
  a.IdleTrack = data::Timeline(IdleAnimTime, IdleAnimFrame);
  a.AttackTrack = data::Timeline(AttackAnimTime, AttackAnimFrame);
  a.MoveOK = MovePhases > 0 && !a.MoveTrack.empty();
  a.IdleOK = IdlePhases > 0 && !a.IdleTrack.empty();
  a.AttackOK = AttackPhases > 0 && !a.AttackTrack.empty();
  return a;
}

std::string ObjectClass::SpritePath() const {
  return withSuffix(base_, ".256");
}
std::string ObjectClass::OverlayPath() const {
  return withSuffix(base_, "b.256");
}
std::vector<int> ObjectClass::Timeline() const {
  return data::Timeline(AnimationTime, AnimationFrame);
}

std::string StructureClass::SpritePath() const {
  return withSuffix(base_, ".256");
}
std::string StructureClass::OverlayPath() const {
  return withSuffix(base_, "b.256");
}
std::vector<int> StructureClass::Timeline() const {
  return data::Timeline(AnimTime, AnimFrame);
}

}  // namespace vellmark::data
