// Game-form world-effect drivers: the set a world rebuilt from a game save keeps, and the
// checks that it holds together with the world's cells, records and units.
#include "sim/areadrivers.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "gofmt/gofmt.h"
#include "sim/areaeffects.h"
#include "sim/cellrecords.h"
#include "sim/effectpass.h"
#include "sim/motions.h"
#include "sim/projectiles.h"
#include "sim/savedcells.h"
#include "sim/spellarms.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

constexpr std::size_t kMaxAreaDrivers = 32767;
constexpr std::size_t kMaxTokens = 65534;
constexpr std::size_t kMaxAreaCells = 65536;
constexpr std::uint8_t kLayers = 6;

const Error& invalidSet() {
  static const Error e("sim: invalid retained world-effect continuation");
  return e;
}

std::optional<Error> areaDriversFault(const World& w) {
  const SavedWorldEffects& set = *w.savedWorldEffects;
  // The cells of each (layer, owner) pair, in record order.
  std::map<std::pair<std::uint8_t, std::uint32_t>, std::vector<std::uint16_t>> owned;
  for (const SavedCellRecord& r : w.savedCellRecords) {
    for (std::uint8_t i = 0; i < kLayers; ++i) {
      if (r.SpellEffects[i] != 0) owned[{i, r.SpellEffects[i]}].push_back(r.Cell);
    }
  }
  std::set<std::uint32_t> identities;
  std::set<std::int32_t> roots;
  std::int64_t previous = 0;
  const auto effects = static_cast<std::int64_t>(w.savedSpellEffects.size());
  for (const SavedAreaDriver& d : set.Areas) {
    if (d.ID == 0 || std::int64_t{d.ID} <= previous) return invalidSet();
    previous = d.ID;
    if (d.Root < -1 || d.Root >= effects) return invalidSet();
    if (d.Mode < 1 || d.Mode > 3 || d.Spell < 1 || d.Spell > 29) return invalidSet();
    if (d.Mode == 3 && (d.Layer >= kLayers || d.Identity == 0 || identities.contains(d.Identity))) {
      return invalidSet();
    }
    if (d.Cells.size() > kMaxAreaCells) return invalidSet();
    identities.insert(d.Identity);
    if (d.Mode != 3 && (d.Layer != 255 || !d.Cells.empty())) return invalidSet();
    if (d.Root == -1 && d.Cells.empty()) continue;
    static const std::vector<std::uint16_t> none;
    auto it = owned.find({d.Layer, d.Identity});
    if (d.Cells != (it == owned.end() ? none : it->second)) return invalidSet();
    if (d.Root >= 0 && !roots.insert(d.Root).second) return invalidSet();
    const SavedSpellEffect* e = savedAreaEffect(w, d);
    if (e != nullptr && e->Class != kAreaEffectClass) return invalidSet();
    if (d.Mode == 2 && areaArmOrEmpty(SpellArmOf(w, d.Spell)).stages == 0) return invalidSet();
    std::int64_t last = -1;
    for (std::uint16_t c : d.Cells) {
      if ((c & 0xFF) >= w.bounds.Width || (c >> 8) >= w.bounds.Height || c <= last) {
        return invalidSet();
      }
      last = c;
    }
    if (auto err = savedAreaCellsFault(w, d)) return err;
  }
  return std::nullopt;
}

}  // namespace

bool inRadiusSquare(const SavedAreaDriver& d, const SavedSpellEffect* e, std::uint16_t cell) {
  const int r = e == nullptr ? 0 : e->AE48[1];
  const int dx = (cell & 0xFF) - (d.Key & 0xFF);
  const int dy = (cell >> 8) - (d.Key >> 8);
  return std::abs(dx) <= r && std::abs(dy) <= r;
}

const SavedSpellEffect* savedAreaEffect(const World& w, const SavedAreaDriver& d) {
  if (d.Root >= 0 && static_cast<std::size_t>(d.Root) < w.savedSpellEffects.size()) {
    return &w.savedSpellEffects[static_cast<std::size_t>(d.Root)];
  }
  if (w.savedSpellGraph && w.savedSpellGraph->Nodes && d.ID >= 1 &&
      d.ID <= w.savedSpellGraph->Nodes->size()) {
    return &(*w.savedSpellGraph->Nodes)[d.ID - 1].Value;
  }
  return nullptr;
}

std::optional<Error> savedAreaCellsFault(const World& w, const SavedAreaDriver& d) {
  if (d.Mode != 3) return std::nullopt;
  if (!d.Cells.empty() && !w.savedCellPlanes) {
    return Error("retained cloud lacks saved plane authority");
  }
  const auto held = std::count_if(
      w.savedCellRecords.begin(), w.savedCellRecords.end(), [&](const SavedCellRecord& r) {
        return d.Layer < kLayers && r.SpellEffects[d.Layer] == d.Identity;
      });
  if (static_cast<std::size_t>(held) != d.Cells.size()) {
    return Error("retained world-effect residual cell population differs");
  }
  const SavedSpellEffect* e = savedAreaEffect(w, d);
  for (std::uint16_t cell : d.Cells) {
    const SavedCellRecord* r = cellRecordOf(w, cell);
    if (r == nullptr || r->SpellEffects[d.Layer] != d.Identity) {
      return errorf("retained world-effect cell %04x lacks its residual layer owner", cell);
    }
    const SavedActorCell* c = motionCell(w, cell);
    if (c == nullptr)
      return errorf("retained cloud cell %04x lacks its current Cell payload", cell);
    if (c->Payload[2] != r->LayerCount) {
      return errorf("retained cloud cell %04x layer count owners differ", cell);
    }
    for (std::uint8_t i = 0; i < kLayers; ++i) {
      if (payloadOwner(*c, i) != r->SpellEffects[i]) {
        return errorf("retained cloud cell %04x layer payload owners differ", cell);
      }
    }
    if (e == nullptr || inRadiusSquare(d, e, cell)) {
      const std::string issue = savedCellRecomputeIssue(w, cell);
      if (!issue.empty()) return errorf("retained cloud cell %04x: %s", cell, issue);
    }
  }
  return std::nullopt;
}

std::optional<Error> savedWorldEffectsFault(const World& w) {
  if (!w.savedWorldEffects) return std::nullopt;
  const SavedWorldEffects& set = *w.savedWorldEffects;
  if (set.Areas.size() > kMaxAreaDrivers || set.Projectiles.size() > 65535 ||
      set.Tokens.size() > kMaxTokens) {
    return invalidSet();
  }
  if (auto err = areaDriversFault(w)) return err;
  return savedProjectileDriversFault(w);
}

std::optional<SavedWorldEffects> SavedWorldEffectDrivers(const World& w) {
  return w.savedWorldEffects;
}

void keepWorldEffectDriverSet(World& w) {
  if (!w.game.nativeEffectDriver && !w.savedWorldEffects) w.savedWorldEffects.emplace();
}

Status ImportOriginalWorldEffectDrivers(World& w, const std::optional<SavedWorldEffects>& set) {
  World scratch = w;
  scratch.savedWorldEffects = set;
  keepWorldEffectDriverSet(scratch);
  if (auto err = savedWorldEffectsFault(scratch)) return errs::fail(std::move(*err));
  w.savedWorldEffects = std::move(scratch.savedWorldEffects);
  return {};
}

}  // namespace vellmark::sim
