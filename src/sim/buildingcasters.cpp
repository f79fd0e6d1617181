// Buildings that cast by themselves: every sixteen ticks each active caster of the second game
// picks a living unit within its reach, an enemy for an offensive spell or a friend for a
// defensive one, and queues its spell at it as a script cast; and their byte-form section.
#include "sim/buildingcasters.h"

#include <algorithm>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/casting.h"
#include "sim/lifestate.h"
#include "sim/perception.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kBuildingCasterVersion = 135;
constexpr const char* kBuildingCasterRefusal = "malformed building caster section";
constexpr std::size_t kRecordLen = 9;
// The second game's invisibility spell: a unit under it is never a building's target.
constexpr std::uint16_t kInvisibilitySpell = 12;

}  // namespace

void DeclareBuildingCasters(World& w, std::vector<BuildingCaster> casters) {
  if (BuildsCasters(w)) {
    w.buildingCasters = std::move(casters);
  } else {
    w.authoredBuildingCasters = std::move(casters);
  }
}

std::vector<BuildingCaster> BuildingCasters(const World& w) {
  return w.buildingCasters;
}

bool BuildsCasters(const World& w) {
  return w.game.buildingCasters == 1;
}

Status buildingCasterAct(World& w, std::size_t caster) {
  const BuildingCaster c = w.buildingCasters[caster];
  const SpellRule* rule = firstSpellRow(w.spells, c.Spell);
  if (rule == nullptr) return {};
  std::vector<EntityID> candidates;
  for (const Entity& e : w.entities) {
    if (!Alive(e) || e.OffMap) continue;
    const std::int64_t d =
        std::max(std::llabs(std::int64_t{e.X} - c.X), std::llabs(std::int64_t{e.Y} - c.Y));
    if (d > c.Reach) continue;
    const bool hostile = w.relations.Hostile(c.Owner, e.Owner);
    if (hostile == rule->Defensive) continue;
    if (effectIndex(w, static_cast<std::uint32_t>(e.ID), kInvisibilitySpell).second) continue;
    candidates.push_back(e.ID);
  }
  if (candidates.empty()) return {};
  const std::int64_t r = w.rng.raw();
  const EntityID target = candidates[static_cast<std::size_t>(
      r * static_cast<std::int64_t>(candidates.size()) / 32768)];
  w.casts.push_back(detail::ScriptCast{.FromX = c.X,
                                       .FromY = c.Y,
                                       .Spell = c.Spell,
                                       .Power = c.Power,
                                       .Target = static_cast<std::uint32_t>(target),
                                       .AtUnit = true});
  return {};
}

Result<Bytes> appendBuildingCasters(const World& w, Bytes form) {
  if (w.buildingCasters.empty()) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, static_cast<std::uint32_t>(w.buildingCasters.size()));
  for (const BuildingCaster& c : w.buildingCasters) {
    form.insert(form.end(), {c.X, c.Y, c.Spell, c.Power, c.Reach});
    detail::appendU16(form, static_cast<std::uint16_t>(c.Owner & 0xFFFF));
    detail::appendU16(form, c.Cell);
  }
  return endWrapper(std::move(form), prior, inner_len, kBuildingCasterVersion);
}

Status unmarshalBuildingCasters(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kBuildingCasterVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < 4) return errs::fail(kBuildingCasterRefusal);
  const std::uint64_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count == 0 || len != count * kRecordLen + 4) return errs::fail(kBuildingCasterRefusal);
  return commitSection(w, o, form, proven, kBuildingCasterRefusal, [&](World& copy) {
    copy.buildingCasters.clear();
    for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += kRecordLen) {
      const std::uint8_t* p = form.data() + off;
      copy.buildingCasters.push_back({.X = p[0],
                                      .Y = p[1],
                                      .Spell = p[2],
                                      .Power = p[3],
                                      .Reach = p[4],
                                      .Owner = bytesio::le16(p + 5),
                                      .Cell = bytesio::le16(p + 7)});
    }
    return true;
  });
}

}  // namespace vellmark::sim
