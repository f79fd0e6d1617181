#include "sim/motionimport.h"

#include <algorithm>
#include <map>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/cellplanes.h"
#include "sim/groups.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/movers.h"
#include "sim/movers_record.h"
#include "sim/orders.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

const Entity* unitOf(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  return i < 0 ? nullptr : &w.entities[static_cast<std::size_t>(i)];
}

bool onMap(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

bool standsOn(const Entity& e, std::uint16_t cell) {
  return e.X == (cell & 0xFF) && e.Y == (cell >> 8);
}

// A pending turn the game could never finish.
bool stuckTurn(const SavedActorMotion& m) {
  return moverTurnPending(m) && m.Mover[mover::kRate] == 0;
}

std::string_view routeIssue(const World& w, std::span<const std::uint16_t> route) {
  for (std::size_t i = 0; i < route.size(); ++i) {
    const std::int32_t x = route[i] & 0xFF, y = route[i] >> 8;
    if (x >= w.bounds.Width || y >= w.bounds.Height) {
      return "saved route names a cell outside the native map";
    }
    if (i == 0) continue;
    const std::int32_t px = route[i - 1] & 0xFF, py = route[i - 1] >> 8;
    if (std::max(std::abs(x - px), std::abs(y - py)) != 1) {
      return "saved route has two consecutive cells that are not neighbours";
    }
  }
  return {};
}

Error motionInvalid(const char* text) {
  return Error(text);
}

// The caller has checked that the bytes are there.
template <std::size_t N>
void readInto(bytesio::Reader& r, std::array<std::uint8_t, N>& out) {
  bytesio::ByteSpan span;
  if (r.bytes(N, span)) std::copy(span.begin(), span.end(), out.begin());
}

}  // namespace

std::string_view motionAdmissionIssue(const World& w, const SavedActorMotion& m, const Entity& e) {
  if (!Alive(e) || e.OffMap) return "original motion is not an on-map living crossing";
  if (m.Position.Cell != m.Position.PackedCell) return "Position cell representations disagree";
  if (!onMap(w, e.X, e.Y)) return "original Position is outside the native map";
  for (const auto* route : {&m.StaticRoute, &m.DynamicRoute}) {
    if (auto issue = routeIssue(w, *route); !issue.empty()) return issue;
  }
  const std::uint16_t total = moverWord(m, mover::kStrideTotal);
  const std::uint16_t elapsed = moverWord(m, mover::kStrideElapsed);
  if (motionCentred(m)) {
    if (total != 0 || elapsed != 0) return "centered mover has unsupported pending operands";
    if (stuckTurn(m)) return "centered original turn has zero RotationSpeed";
    return {};
  }
  const SavedActorOrder* order = savedOrder(w, e.ID);
  if (order == nullptr || order->RepairStage != 0 || order->Raw[9] != 3) {
    return "noncentered mover lacks supported progress3";
  }
  if (total == 0 || elapsed >= total) return "active mover has unsupported elapsed/total";
  if ((m.Mover[mover::kStrideStepX] == 0 && m.Mover[mover::kStrideStepY] == 0) ||
      moverWord(m, mover::kStrideDirection) > 7) {
    return "active mover has unsupported direction/steps";
  }
  const OrderState state = orderState(w, e);
  if (e.TurnRemaining != 0 || state.book == 3 || state.book == 4 || state.scroll == 2) {
    return "active mover conflicts with a native action";
  }
  return {};
}

std::optional<Error> mintedContinuationFault(std::span<const Cell> route, const SavedActorMotion& m,
                                             const Entity& e) {
  if (!standsOn(e, m.Position.Cell)) {
    return Error("minted continuation Position disagrees with the actor it began from");
  }
  if (m.Position.Cell != m.Position.PackedCell) {
    return Error("minted continuation Position cell representations disagree");
  }
  if (!Alive(e) || e.OffMap) return Error("minted continuation names a dead or off-map actor");
  if (e.HasTarget && !route.empty()) {
    if (route.back() != Cell{e.TargetX, e.TargetY}) {
      return Error("minted continuation route ends elsewhere than the actor's target");
    }
    return std::nullopt;
  }
  return Error("minted continuation route names an actor with no target");
}

std::optional<Error> cellRecordFault(const World& w) {
  const auto& cells = w.cellRecords;
  if (cells.size() > kMaxSavedActorCells) {
    return Error("saved actor cell population exceeds bounds");
  }
  for (std::size_t i = 1; i < cells.size(); ++i) {
    if (cells[i].Cell <= cells[i - 1].Cell)
      return Error("saved actor cells are not strictly ordered");
  }
  std::map<std::uint32_t, EntityID> unit_of_key;
  std::map<EntityID, std::uint32_t> key_of_unit;
  for (const SavedActorCell& c : cells) {
    for (int layer = 0; layer < 2; ++layer) {
      const SavedActorSlot& slot = layer == 0 ? c.Ground : c.Air;
      const std::uint32_t copy = bytesio::le32(c.Payload.data() + 4 + 4 * layer);
      const bool typed = slot.Key == copy && (slot.Bound || slot.Entity == 0) &&
                         (!slot.Bound || slot.Key != 0 || motionFor(w, slot.Entity) == nullptr);
      if (!typed) return errorf("saved actor cell %04x has an invalid typed slot", c.Cell);
      if (!slot.Bound || slot.Key == 0) continue;
      if (auto [at, fresh] = unit_of_key.try_emplace(slot.Key, slot.Entity);
          !fresh && at->second != slot.Entity) {
        return Error("saved actor key binds multiple actors");
      }
      if (auto [at, fresh] = key_of_unit.try_emplace(slot.Entity, slot.Key);
          !fresh && at->second != slot.Key) {
        return Error("saved actor binds multiple original keys");
      }
      const Entity* e = unitOf(w, slot.Entity);
      if (e != nullptr && e->SourceBinding.Identity != 0 && e->SourceBinding.Identity != slot.Key) {
        return Error("saved actor cell key disagrees with source identity");
      }
    }
  }
  return std::nullopt;
}

std::optional<Error> savedMotionFault(const World& w) {
  if (!w.savedMotion) return cellRecordFault(w);
  const SavedActorMotionState& s = *w.savedMotion;
  if (s.Motions.size() > kMaxSavedMotions || w.cellRecords.size() > kMaxSavedActorCells ||
      s.Blocks.size() > kMaxSavedBlocks) {
    return Error("saved motion population exceeds bounds");
  }
  std::uint64_t budget = 12 + 64 * std::uint64_t{w.cellRecords.size()} + 4 * s.Blocks.size();
  const SavedActorMotion* previous = nullptr;
  for (const SavedActorMotion& m : s.Motions) {
    if ((previous != nullptr && m.Entity <= previous->Entity) ||
        m.StaticRoute.size() > kMaxSavedRoute || m.DynamicRoute.size() > kMaxSavedRoute ||
        m.Issue.size() > kMaxMotionIssue) {
      return Error("invalid saved motion identity/count/issue");
    }
    previous = &m;
    budget +=
        211 + m.Issue.size() + 2 * (std::uint64_t{m.StaticRoute.size()} + m.DynamicRoute.size());
    if (budget > kMaxMotionBytes) return Error("saved motion byte population exceeds bounds");
    if (!m.Current) {
      if (m.Active || m.Issue.empty()) return Error("superseded motion lacks its explicit issue");
      continue;
    }
    const Entity* e = unitOf(w, m.Entity);
    if (e == nullptr || !standsOn(*e, m.Position.Cell)) {
      return Error("saved motion Position disagrees with current actor");
    }
    if (!onMap(w, e->X, e->Y) && (m.Active || m.Issue.empty())) {
      return Error("out-of-map saved motion lacks its inactive issue");
    }
    const bool same_cell = m.Position.Cell == m.Position.PackedCell;
    const std::uint16_t total = moverWord(m, mover::kStrideTotal);
    const std::uint16_t elapsed = moverWord(m, mover::kStrideElapsed);
    if (m.Issue.empty()) {
      const bool still = motionCentred(m) && total == 0 && elapsed == 0 && !stuckTurn(m);
      if (!Alive(*e) || e->OffMap || !same_cell || !(m.Active || still)) {
        return Error("unsupported saved motion lacks its explicit issue");
      }
    }
    if (!m.Active) continue;
    if (e->OffMap) return Error("off-map actor has an active saved crossing");
    const bool stepping = m.Mover[mover::kStrideStepX] != 0 || m.Mover[mover::kStrideStepY] != 0;
    if (!Alive(*e) || !same_cell || motionCentred(m) || total == 0 || elapsed >= total ||
        moverWord(m, mover::kStrideDirection) >= 8 || !stepping || e->Transit != 0 ||
        e->Stride.Present) {
      return Error("invalid active saved crossing");
    }
  }
  if (auto err = cellRecordFault(w)) return err;
  for (std::size_t i = 1; i < s.Blocks.size(); ++i) {
    if (s.Blocks[i].Cell <= s.Blocks[i - 1].Cell) {
      return Error("saved actor block cells are not strictly ordered");
    }
  }
  return std::nullopt;
}

Status ImportOriginalActorMotions(World& w, std::span<const SavedActorMotion> motions,
                                  std::span<const SavedActorCell> cells,
                                  std::span<const SavedActorBlock> blocks) {
  if (w.savedMotion || !w.cellRecords.empty()) {
    return errs::fail(Error("saved motion requires a candidate without motion authority"));
  }
  if (motions.empty() && cells.empty() && blocks.empty()) {
    w.savedMotion.reset();
    return {};
  }
  SavedActorMotionState state{.Motions = {motions.begin(), motions.end()},
                              .Blocks = {blocks.begin(), blocks.end()}};
  std::vector<SavedActorCell> records(cells.begin(), cells.end());
  std::sort(state.Motions.begin(), state.Motions.end(),
            [](const auto& a, const auto& b) { return a.Entity < b.Entity; });
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.Cell < b.Cell; });
  std::sort(state.Blocks.begin(), state.Blocks.end(),
            [](const auto& a, const auto& b) { return a.Cell < b.Cell; });

  World c = w;
  if (keepImportedMotionState(c, !motions.empty() || !blocks.empty())) {
    c.savedMotion = std::move(state);
  } else {
    c.savedMotion.reset();
  }
  c.cellRecords = std::move(records);
  if (c.savedMotion) {
    for (SavedActorMotion& m : c.savedMotion->Motions) {
      const std::int64_t at = indexOfEntity(c.entities, m.Entity);
      if (at < 0) return errs::fail(errorf("saved motion names missing actor %d", m.Entity));
      const auto row = static_cast<std::size_t>(at);
      if (const std::uint16_t step = moverWord(m, mover::kStepCell); step != 0) {
        putMoverWord(m, mover::kCell, step);
      }
      m.Current = true;
      m.Active = false;
      m.Issue.clear();
      Entity& e = c.entities[row];
      e.X = m.Position.Cell & 0xFF;
      e.Y = m.Position.Cell >> 8;
      clearTransit(e);
      e.Facing = m.Mover[mover::kFacing];
      clearTurn(e);
      m.Issue = std::string(motionAdmissionIssue(c, m, e));
      m.Active = m.Issue.empty() && !motionCentred(m);
      if (m.Active || !m.Issue.empty() || moverTurnPending(m)) continue;
      if (!beginSavedRouteContinuation(c, row, m)) continue;
      if (auto err = mintedContinuationFault(c.routes[row], m, c.entities[row])) {
        return errs::fail(errorf("saved motion actor %d: %w", m.Entity, *err));
      }
    }
  }
  if (auto err = savedMotionFault(c)) return errs::fail(std::move(*err));

  w.entities = std::move(c.entities);
  w.routes = std::move(c.routes);
  w.savedMotion = std::move(c.savedMotion);
  w.cellRecords = std::move(c.cellRecords);
  ++w.motionEpoch;
  dropMovers(w);
  if (w.savedCellPlanes && w.savedMotion) rebuildBlocks(w);
  return {};
}

// ---- The saved-motion footer ----

std::vector<std::uint8_t> savedMotionPayload(const World& w) {
  if (!w.savedMotion && w.cellRecords.empty()) return {};
  const SavedActorMotionState none;
  const SavedActorMotionState& s = w.savedMotion ? *w.savedMotion : none;
  bytesio::Writer b;
  b.u32(w.savedMotion ? static_cast<std::uint32_t>(s.Motions.size()) : 0xFFFFFFFFu);
  b.u32(static_cast<std::uint32_t>(w.cellRecords.size()));
  b.u32(static_cast<std::uint32_t>(s.Blocks.size()));
  for (const SavedActorMotion& m : s.Motions) {
    b.u32(m.Entity);
    b.u16(m.Position.Cell);
    b.u16(m.Position.PackedCell);
    b.u8(m.Position.FineX);
    b.u8(m.Position.FineY);
    b.u16(m.Position.Residue);
    b.u32(m.Position.TerrainKey);
    b.bytes(m.Mover);
    b.u8(static_cast<std::uint8_t>((m.Current ? 1 : 0) | (m.Active ? 2 : 0)));
    b.u16(static_cast<std::uint16_t>(m.Issue.size()));
    b.u32(static_cast<std::uint32_t>(m.StaticRoute.size()));
    b.u32(static_cast<std::uint32_t>(m.DynamicRoute.size()));
    b.u32(m.ActorAction);
    b.bytes(m.Issue);
    for (const std::uint16_t cell : m.StaticRoute) b.u16(cell);
    for (const std::uint16_t cell : m.DynamicRoute) b.u16(cell);
  }
  for (const SavedActorCell& c : w.cellRecords) {
    b.u16(c.Cell);
    b.bytes(c.Payload);
    b.u32(c.Ground.Entity);
    b.u8(c.Ground.Bound ? 1 : 0);
    b.u32(c.Air.Entity);
    b.u8(c.Air.Bound ? 1 : 0);
  }
  for (const SavedActorBlock& k : s.Blocks) {
    b.u16(k.Cell);
    b.u8(k.Dyn);
    b.u8(k.Static);
  }
  return b.take();
}

Result<SplitMotions> readSavedMotionPayload(std::span<const std::uint8_t> payload) {
  SplitMotions out;
  if (payload.empty()) return out;
  if (payload.size() < 12) return errs::fail(motionInvalid("truncated saved motion counts"));
  const std::uint64_t len = payload.size();
  std::uint64_t motions = bytesio::le32(payload.data());
  const std::uint64_t cells = bytesio::le32(payload.data() + 4);
  const std::uint64_t blocks = bytesio::le32(payload.data() + 8);
  const bool stateless = motions == 0xFFFFFFFFu;
  if (stateless && (blocks != 0 || cells == 0)) {
    return errs::fail(motionInvalid("cell record section is not canonical"));
  }
  if (stateless) motions = 0;
  if (motions > kMaxSavedMotions || cells > kMaxSavedActorCells || blocks > kMaxSavedBlocks ||
      len < 211 * motions + 64 * cells + 4 * blocks + 12) {
    return errs::fail(motionInvalid("saved motion counts exceed payload"));
  }
  bytesio::Reader r(payload.subspan(12));
  SavedActorMotionState state;
  state.Motions.reserve(static_cast<std::size_t>(motions));
  for (std::uint64_t i = 0; i < motions; ++i) {
    if (r.remaining() < 211) return errs::fail(motionInvalid("truncated saved motion record"));
    SavedActorMotion m;
    std::uint8_t flags = 0;
    std::uint16_t issue = 0;
    std::uint32_t statics = 0, dynamics = 0;
    r.u32(m.Entity);
    r.u16(m.Position.Cell);
    r.u16(m.Position.PackedCell);
    r.u8(m.Position.FineX);
    r.u8(m.Position.FineY);
    r.u16(m.Position.Residue);
    r.u32(m.Position.TerrainKey);
    readInto(r, m.Mover);
    r.u8(flags);
    r.u16(issue);
    r.u32(statics);
    r.u32(dynamics);
    r.u32(m.ActorAction);
    if (flags > 3) return errs::fail(motionInvalid("invalid saved motion flags"));
    if (issue > kMaxMotionIssue || statics > kMaxSavedRoute || dynamics > kMaxSavedRoute ||
        std::uint64_t{issue} + 2 * (std::uint64_t{statics} + dynamics) > r.remaining()) {
      return errs::fail(motionInvalid("saved motion lists exceed record"));
    }
    m.Current = (flags & 1) != 0;
    m.Active = (flags & 2) != 0;
    bytesio::ByteSpan text;
    r.bytes(issue, text);
    m.Issue = std::string(bytesio::asText(text));
    for (auto [list, n] :
         {std::pair{&m.StaticRoute, statics}, std::pair{&m.DynamicRoute, dynamics}}) {
      list->resize(n);
      for (std::uint16_t& cell : *list) r.u16(cell);
    }
    state.Motions.push_back(std::move(m));
  }
  if (r.remaining() != 64 * cells + 4 * blocks) {
    return errs::fail(motionInvalid("saved motion cell/block span mismatch"));
  }
  out.cells.reserve(static_cast<std::size_t>(cells));
  for (std::uint64_t i = 0; i < cells; ++i) {
    SavedActorCell c;
    std::uint8_t ground = 0, air = 0;
    r.u16(c.Cell);
    readInto(r, c.Payload);
    r.u32(c.Ground.Entity);
    r.u8(ground);
    r.u32(c.Air.Entity);
    r.u8(air);
    if (ground > 1 || air > 1) return errs::fail(motionInvalid("invalid saved actor slot flag"));
    c.Ground.Bound = ground == 1;
    c.Air.Bound = air == 1;
    c.Ground.Key = bytesio::le32(c.Payload.data() + 4);
    c.Air.Key = bytesio::le32(c.Payload.data() + 8);
    out.cells.push_back(c);
  }
  state.Blocks.resize(static_cast<std::size_t>(blocks));
  for (SavedActorBlock& k : state.Blocks) {
    r.u16(k.Cell);
    r.u8(k.Dyn);
    r.u8(k.Static);
  }
  if (!stateless) out.state = std::move(state);
  return out;
}

}  // namespace vellmark::sim
