// The services of other topics that script checks and instants call, before those topics are
// built: a world holding none of the topic's state passes through; otherwise the call fails with
// a worded error.
#include <algorithm>

#include "sim/cellentry.h"
#include "sim/notyet.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

namespace {

bool carries(const World& w, std::size_t row) {
  return row < w.carried.size() && !w.carried[row].empty();
}

// The instant's holder and the first stack of its item, as the item instants find them.
std::optional<std::size_t> itemHolder(const World& w, const ScriptInstant& in) {
  if (!in.HasUnit || !in.HasItem || in.Item == 0) return std::nullopt;
  const std::int64_t i = indexOfEntity(w.entities, in.Unit);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

bool holdsCode(const World& w, std::size_t row, std::uint16_t code) {
  if (row >= w.carried.size()) return false;
  return std::any_of(w.carried[row].begin(), w.carried[row].end(),
                     [code](const ItemStack& s) { return s.Item.Code == code; });
}

}  // namespace

Status setCellEffectTime(World& w, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  if (w.effects.empty()) return {};
  return errs::fail(notAvailable("setting the time of an area effect"));
}

Status giveScriptItem(World& w, CastObservation*, const ScriptInstant& in) {
  if (!itemHolder(w, in)) return {};
  return errs::fail(notAvailable("giving a unit a new item"));
}

Status destroyScriptItem(World& w, const ScriptInstant& in) {
  const auto row = itemHolder(w, in);
  if (!row || !holdsCode(w, *row, in.Item)) return {};
  return errs::fail(notAvailable("taking an item from a unit"));
}

Status dropScriptItems(World& w, std::size_t row) {
  if (!carries(w, row)) return {};
  return errs::fail(notAvailable("dropping a unit's items"));
}

Status giveAllItems(World& w, std::size_t giver, std::size_t) {
  if (!carries(w, giver)) return {};
  return errs::fail(notAvailable("giving a unit's items to another"));
}

Status moveScriptItem(World& w, const ScriptInstant& in) {
  const auto row = itemHolder(w, in);
  if (!row || !in.HasUnit2 || in.Unit2 == in.Unit || !holdsCode(w, *row, in.Item)) return {};
  if (indexOfEntity(w.entities, in.Unit2) < 0) return {};
  return errs::fail(notAvailable("moving an item between units"));
}

Result<bool> landScriptArea(World&, const SpellRule&, const detail::ScriptCast&, std::int32_t,
                            std::int32_t, CastObservation*) {
  return errs::fail(notAvailable("landing an area spell"));
}

Result<std::optional<std::vector<ScriptCastVictim>>> landScriptPoint(World&, const SpellRule&,
                                                                     const detail::ScriptCast&,
                                                                     std::size_t) {
  return errs::fail(notAvailable("landing a point spell"));
}

}  // namespace vellmark::sim
