// The core reader: the fixed region between the header and the relation table, the whole-world
// checks and the assembly of the decoded world.
#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/byteform_casting.h"
#include "sim/byteform_internal.h"
#include "sim/death.h"
#include "sim/cellplanes.h"
#include "sim/effectpass.h"
#include "sim/groupregistry.h"
#include "sim/items_registry.h"
#include "sim/items_ops.h"
#include "sim/motionimport.h"
#include "sim/originaldead.h"
#include "sim/resumestate.h"
#include "sim/savedstructures.h"
#include "sim/scriptbinary.h"
#include "sim/source.h"
#include "sim/sourceequip.h"
#include "sim/spellformula.h"

namespace vellmark::sim {

using gofmt::errorf;
using namespace detail;

namespace {

struct ScriptState {
  std::array<std::uint8_t, kPlayerSlots> formations{};
  std::vector<detail::CellTail> tails;
  std::size_t used = 0;
};

Result<ScriptState> decodeScriptState(ByteSpan b) {
  ScriptState s;
  if (b.size() < kPlayerSlots + 4) {
    return errs::fail(
        errorf("sim: byte form truncated: the formation block and the cell-tail "
               "count need %d byte(s), %d left",
               kPlayerSlots + 4, b.size()));
  }
  std::copy(b.begin(), b.begin() + kPlayerSlots, s.formations.begin());
  const std::uint64_t count = rd32(b, kPlayerSlots);
  if (!countFits(count, 8, b.size() - kPlayerSlots - 4)) {
    return failText("sim: byte form truncated: the cell-tail block");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t off = kPlayerSlots + 4 + 8 * i;
    detail::CellTail t;
    t.Key = rd16(b, off);
    std::copy(b.begin() + static_cast<std::ptrdiff_t>(off + 2),
              b.begin() + static_cast<std::ptrdiff_t>(off + 8), t.Bytes.begin());
    if (!s.tails.empty() && t.Key <= s.tails.back().Key) {
      return errs::fail(
          errorf("sim: cell tail %d is at key %d, which is not past its predecessor's %d", i, t.Key,
                 s.tails.back().Key));
    }
    s.tails.push_back(t);
  }
  s.used = kPlayerSlots + 4 + 8 * static_cast<std::size_t>(count);
  return s;
}

// The structure records; footprints with one side 0 pass when game-form structures describe
// the cells. Blocking starts as the attach mask: the blocking section says where it differs.
Result<Decoded<std::vector<Structure>>> decodeStructures(ByteSpan b, bool saved_structures) {
  if (b.size() < 4) {
    return errs::fail(errorf(
        "sim: byte form truncated: the structure count needs %d byte(s), %d left", 4, b.size()));
  }
  const std::uint64_t count = rd32(b, 0);
  if (!countFits(count, 22, b.size() - 4)) {
    return errs::fail(
        errorf("sim: byte form declares %d structure(s), whose records are %d "
               "byte(s), and carries %d byte(s) after the count",
               count, 22 * count, b.size() - 4));
  }
  std::vector<Structure> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t off = 4 + 22 * i;
    Structure s;
    s.ID = rd32(b, off);
    s.Field42 = rd16(b, off + 4);
    s.MaxHealth = rd16(b, off + 6);
    s.Col = rdi32(b, off + 8);
    s.Row = rdi32(b, off + 12);
    s.Width = b[off + 16];
    s.Height = b[off + 17];
    s.Attach = rd32(b, off + 18);
    s.Blocking = s.Attach;
    if (!saved_structures && (s.Width == 0) != (s.Height == 0)) {
      return errs::fail(
          errorf("sim: structure %d has incomplete footprint %dx%d", i, s.Width, s.Height));
    }
    if (!out.empty() && s.ID <= out.back().ID) {
      return errs::fail(
          errorf("sim: structure %d is at id %d, which is not past its predecessor's %d", i, s.ID,
                 out.back().ID));
    }
    out.push_back(s);
  }
  return Decoded<std::vector<Structure>>{std::move(out), 4 + 22 * static_cast<std::size_t>(count)};
}

// How many items of each code the stacks hold, by ascending code.
std::vector<std::pair<std::uint16_t, std::uint64_t>> codeTally(std::span<const ItemStack> stacks) {
  std::vector<std::pair<std::uint16_t, std::uint64_t>> tally;
  for (const ItemStack& st : stacks) tally.emplace_back(st.Item.Code, st.Count);
  std::ranges::sort(tally);
  std::vector<std::pair<std::uint16_t, std::uint64_t>> merged;
  for (const auto& [code, n] : tally) {
    if (!merged.empty() && merged.back().first == code) {
      merged.back().second += n;
    } else if (n != 0) {
      merged.emplace_back(code, n);
    }
  }
  return merged;
}

// The real items of sacks, carried stacks and worn slots; they must agree with the codes the
// fixed region projected earlier.
Result<std::size_t> decodeItemState(ByteSpan b, std::vector<Sack>& sacks,
                                    std::vector<std::vector<ItemStack>>& carried,
                                    std::vector<WornSlots>& equipment,
                                    std::vector<Entity>& entities) {
  std::size_t off = 0;
  auto count = [&](const char* what) -> Result<std::uint32_t> {
    if (b.size() - off < 4) return errs::fail(errorf("sim: byte form truncated: %s", what));
    const std::uint32_t v = rd32(b, off);
    off += 4;
    return v;
  };
  // The item's name only words an error, so it is formatted only when there is one: the
  // same bytes read again under the name give that error.
  auto item = [&](const auto& name) -> Result<ItemInstance> {
    auto d = decodeItemBytes(b.subspan(off), {});
    if (!d) return errs::fail(decodeItemBytes(b.subspan(off), name()).error());
    off += d->used;
    return std::move(d->value);
  };
  VM_TRY(std::uint32_t sack_count, count("the item-state sack count"));
  if (sack_count != sacks.size()) {
    return errs::fail(
        errorf("sim: item state holds %d sack(s), the sack block %d", sack_count, sacks.size()));
  }
  for (std::size_t i = 0; i < sacks.size(); ++i) {
    VM_TRY(std::uint32_t m, count("a sack's item-state count"));
    if (m != sacks[i].Items.size()) {
      return errs::fail(errorf("sim: sack %d item-state count is %d, code projection count is %d",
                               i, m, sacks[i].Items.size()));
    }
    for (std::size_t k = 0; k < m; ++k) {
      VM_TRY(ItemInstance it, item([&] { return gofmt::sprintf("sack %d item %d", i, k); }));
      if (it.Code != sacks[i].Items[k]) {
        return errs::fail(errorf("sim: sack %d item %d has code %d, code projection has %d", i, k,
                                 it.Code, sacks[i].Items[k]));
      }
      sacks[i].ItemInstances[k] = std::move(it);
    }
  }
  VM_TRY(std::uint32_t units, count("the item-state entity count"));
  if (units != entities.size()) {
    return errs::fail(
        errorf("sim: item state holds %d entities, the form %d", units, entities.size()));
  }
  for (std::size_t i = 0; i < entities.size(); ++i) {
    VM_TRY(std::uint32_t s, count("an entity's item-state stack count"));
    if (!countFits(s, 15, b.size() - off)) {
      return failText("sim: byte form truncated: an entity's item-state stacks");
    }
    std::vector<ItemStack> stacks;
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < s; ++k) {
      VM_TRY(ItemInstance it,
             item([&] { return gofmt::sprintf("entity %d carried stack %d", i, k); }));
      VM_TRY(std::uint32_t n, count("a carried stack's count"));
      total += n;
      if (n == 0 || total > b.size()) {
        return errs::fail(errorf("sim: entity %d carried stack %d holds %d item(s)", i, k, n));
      }
      stacks.push_back({std::move(it), n});
    }
    if (codeTally(stacks) != codeTally(carried[i])) {
      std::uint64_t projected = 0;
      for (const ItemStack& p : carried[i]) projected += p.Count;
      return errs::fail(
          errorf("sim: entity %d carried item state holds %d item(s), code projection %d", i, total,
                 projected));
    }
    carried[i] = std::move(stacks);
  }
  for (std::size_t i = 0; i < entities.size(); ++i) {
    for (int s = 0; s < kWornSlots; ++s) {
      VM_TRY(ItemInstance it,
             item([&] { return gofmt::sprintf("entity %d equipment slot %d", i, s + 1); }));
      if (it.Code != equipment[i][s].Code) {
        return errs::fail(
            errorf("sim: entity %d equipment slot %d has code %d, code projection has %d", i, s + 1,
                   it.Code, equipment[i][s].Code));
      }
      equipment[i][s] = std::move(it);
    }
  }
  if (b.size() - off < 53 * entities.size()) {
    return failText("sim: byte form truncated: the item-state entity values");
  }
  for (Entity& e : entities) e.WeaponSpellSource = b[off++];
  for (std::size_t i = 0; i < entities.size(); ++i) {
    Entity& e = entities[i];
    e.HealthRegeneration = rdi32(b, off);
    e.ManaRegeneration = rdi32(b, off + 4);
    e.RotationSpeed = rdi32(b, off + 8);
    e.SecondaryDamage = {b[off + 12], b[off + 13], b[off + 14]};
    if (std::any_of(b.begin() + static_cast<std::ptrdiff_t>(off + 15),
                    b.begin() + static_cast<std::ptrdiff_t>(off + 52),
                    [](std::uint8_t v) { return v != 0; })) {
      return errs::fail(errorf("sim: entity %d item-state padding is not zero", i));
    }
    off += 52;
  }
  return off;
}

DeadState readDeadState(ByteSpan b, std::size_t off) {
  return {rd32(b, off),
          rd16(b, off + 4),
          b[off + 6],
          b[off + 7],
          b[off + 8],
          static_cast<std::int16_t>(rd16(b, off + 9)),
          static_cast<std::int8_t>(b[off + 11])};
}

DeadWeapon readDeadWeapon(ByteSpan b, std::size_t w) {
  DeadWeapon h;
  h.ArchiveIndex = rd16(b, w);
  h.Cell = rd16(b, w + 2);
  h.PackedCell = rd16(b, w + 4);
  h.FineX = b[w + 6];
  h.FineY = b[w + 7];
  h.PositionU06 = rd16(b, w + 8);
  h.TerrainKey = rd32(b, w + 10);
  h.RuntimeID = rd32(b, w + 14);
  h.T0C = b[w + 18];
  h.T0E = rd16(b, w + 19);
  h.T08 = rd32(b, w + 21);
  h.T18 = rd16(b, w + 25);
  h.T1C = rd32(b, w + 27);
  h.Identity = rd32(b, w + 31);
  h.Reference = rd32(b, w + 35);
  h.F40 = rd16(b, w + 39);
  h.F42 = rd16(b, w + 41);
  h.F44 = b[w + 43];
  h.F45 = b[w + 44];
  h.F46 = b[w + 45];
  h.F48 = rd16(b, w + 46);
  h.F4A = rd16(b, w + 48);
  h.F47 = b[w + 50];
  std::copy(b.begin() + static_cast<std::ptrdiff_t>(w + 51),
            b.begin() + static_cast<std::ptrdiff_t>(w + 75), h.W52.begin());
  std::copy(b.begin() + static_cast<std::ptrdiff_t>(w + 75),
            b.begin() + static_cast<std::ptrdiff_t>(w + 97), h.W6A.begin());
  h.W50 = b[w + 97];
  return h;
}

// A bound record's body: where the record says, past its death marks and stripped of loot.
std::optional<Error> lateCorpseFault(const OriginalDeadRecord& d, const DeadState& now,
                                     std::span<const Entity> entities,
                                     std::span<const std::vector<ItemStack>> carried,
                                     std::span<const WornSlots> equipment) {
  const std::int64_t at = indexOfEntity(entities, d.ID);
  if (at < 0) return errorf("sim: late corpse %d is absent", d.ID);
  const auto row = static_cast<std::size_t>(at);
  const Entity& e = entities[row];
  const bool agrees = !e.OffMap && e.MapUnitID == d.Source.MapUnitID &&
                      exact::wrapInt16(e.HP) == now.HP && e.Decay == now.Stage && e.Dwell == 0 &&
                      e.X == (now.Cell & 0xFF) && e.Y == (now.Cell >> 8) && e.SuppressCorpseLoot &&
                      (row >= carried.size() || carried[row].empty()) &&
                      now.Stage >= d.State.Stage && now.RuntimeID == d.State.RuntimeID;
  if (!agrees) return errorf("sim: late corpse %d disagrees with current dead record", d.ID);
  if (row < equipment.size()) {
    for (const ItemInstance& item : equipment[row]) {
      if (item.Code != 0 || !item.Effects.empty()) {
        return errorf("sim: late corpse %d retains equipment", d.ID);
      }
    }
  }
  return std::nullopt;
}

Result<std::vector<OriginalDeadRecord>> decodeOriginalDead(
    ByteSpan b, std::int32_t width, std::int32_t height, std::span<const Entity> entities,
    std::span<const std::vector<ItemStack>> carried, std::span<const WornSlots> equipment) {
  if (b.size() % 173 != 0) return failText("sim: invalid original dead record span");
  std::vector<OriginalDeadRecord> out;
  DeadBindings taken;
  for (std::size_t off = 0; off < b.size(); off += 173) {
    OriginalDeadRecord d;
    d.ID = rd32(b, off);
    d.Source.Identity = rd32(b, off + 4);
    d.Source.TerrainKey = rd32(b, off + 8);
    d.Source.OwnerKey = rd32(b, off + 12);
    for (std::size_t k = 0; k < 5; ++k) d.Source.References[k] = rd32(b, off + 16 + 4 * k);
    d.Source.ArchiveIndex = rd16(b, off + 36);
    d.Source.MapUnitID = rd16(b, off + 38);
    d.Source.Class = b[off + 40];
    if (b[off + 74] > 1) return failText("sim: invalid original dead weapon presence");
    if (b[off + 41] > 1) return failText("sim: invalid dead container presence");
    d.Source.ContainerPresent = b[off + 41] == 1;
    d.Source.ContainerTail = {rd32(b, off + 42), rd32(b, off + 46)};
    d.State = readDeadState(b, off + 50);
    const DeadState now = readDeadState(b, off + 62);
    d.HeldWeapon = readDeadWeapon(b, off + 75);
    d.HeldWeapon.Present = b[off + 74] == 1;
    if (auto err = deadSourceFault(width, height, d)) return errs::fail(std::move(*err));
    const bool map_bound = d.Source.MapUnitID != 0;
    if (auto err = deadStateFaultWithPosition(now, width, height, map_bound)) {
      return errs::fail(std::move(*err));
    }
    if (!taken.addActor(d.ID, d.Source)) return failText("sim: duplicate original dead binding");
    if (d.HeldWeapon.Present && !taken.addWeapon(d.HeldWeapon)) {
      return failText("sim: duplicate original dead held-Weapon identity");
    }
    const bool entity = indexOfEntity(entities, d.ID) >= 0;
    if (map_bound && now.Stage != 5) {
      if (auto err = lateCorpseFault(d, now, entities, carried, equipment)) {
        return errs::fail(std::move(*err));
      }
    } else if (map_bound) {
      if (entity) return errs::fail(errorf("sim: terminal dead actor %d is still an entity", d.ID));
      DeadState kept = now;
      kept.Stage = d.State.Stage;
      if (d.State.Stage == 5 && kept != d.State) {
        return failText("sim: imported terminal tuple changed");
      }
      d.Current = now;
    } else {
      if (entity) return errs::fail(errorf("sim: virtual dead actor %d is still an entity", d.ID));
      if (!validHeldDeadContinuation(d.State, now)) {
        return errs::fail(errorf("sim: virtual dead actor %d has invalid continuation", d.ID));
      }
      d.Current = now;
    }
    out.push_back(std::move(d));
  }
  return out;
}

// Gives each item its weight by ordinal.
Status decodeInstanceWeights(World& w, ByteSpan b) {
  if (b.size() % 6 != 0) return failText("sim: invalid instance-weight span");
  for (std::size_t off = 6; off < b.size(); off += 6) {
    if (rd32(b, off) <= rd32(b, off - 6)) {
      return failText("sim: instance-weight ordinals are not strictly increasing");
    }
  }
  std::vector<ItemInstance*> items;
  eachItem(w, [&](std::uint32_t, ItemInstance& item) { items.push_back(&item); });
  std::optional<std::uint32_t> empty;
  for (std::size_t off = 0; off < b.size(); off += 6) {
    const std::uint32_t ordinal = rd32(b, off);
    if (ordinal >= items.size()) {
      if (empty) break;
      return failText("sim: instance-weight ordinal is outside the item population");
    }
    items[ordinal]->WeightPresent = true;
    items[ordinal]->Weight = static_cast<std::int16_t>(rd16(b, off + 4));
    if (items[ordinal]->Code == 0) empty = ordinal;
  }
  if (empty)
    return errs::fail(errorf("sim: instance-weight ordinal %d names an empty item", *empty));
  for (std::size_t u = 0; u < w.carried.size(); ++u) {
    for (std::size_t k = 0; k < w.carried[u].size(); ++k) {
      const ItemStack& s = w.carried[u][k];
      if ((s.Item.Code == 0 || s.Count == 0) && !(s == ItemStack{})) {
        return errs::fail(
            errorf("sim: entity record %d: carried stack %d has invalid null slot", u, k));
      }
    }
  }
  return {};
}

}  // namespace

Status unmarshalBinary(World& w0, ByteSpan form) {
  if (form.size() < kHeaderLen) {
    return errs::fail(errorf("sim: byte form truncated: %d byte(s), header alone is %d",
                             form.size(), kHeaderLen));
  }
  const std::uint8_t version = form[0];
  if (version != kCoreVersion && version != kOlderCoreVersion) {
    return errs::fail(
        errorf("sim: unknown byte form version %d, this build writes and reads %d only", version,
               kCoreVersion));
  }
  Tail tail;
  VM_TRY(ByteSpan fixed, splitTail(form, version, tail));
  const std::size_t len = fixed.size();
  const std::uint8_t mode_byte = fixed[29];
  if ((mode_byte & 0x3F) > 1) {
    return errs::fail(
        errorf("sim: byte form names routing mode %d, which is not defined", mode_byte));
  }
  World out;
  out.tick = rd64(fixed, 1);
  out.rng.state = rd64(fixed, 9);
  out.rng.original = (mode_byte & 0x40) != 0;
  out.safeMode = (mode_byte & 0x80) != 0;
  out.mode = static_cast<Mode>(mode_byte & 0x3F);
  out.bounds = {rdi32(fixed, 17), rdi32(fixed, 21)};
  const std::int32_t width = out.bounds.Width, height = out.bounds.Height;
  const std::uint64_t cells = formCells(width, height);
  const std::uint32_t grid_len = rd32(fixed, 30);
  if (grid_len != cells) {
    return errs::fail(errorf("sim: byte form declares %d grid cell(s), want %d for bounds %dx%d",
                             grid_len, cells, width, height));
  }
  if (len - kHeaderLen < 3 * cells + kRelationBytes) {
    return errs::fail(
        errorf("sim: byte form truncated: %d byte(s) after a %d-byte header, and its "
               "three planes and relation are %d",
               len - kHeaderLen, kHeaderLen, 3 * cells + kRelationBytes));
  }
  const std::size_t w_cells = static_cast<std::size_t>(cells);
  const std::optional<std::uint8_t> native =
      tail.planes ? std::optional<std::uint8_t>(1) : std::nullopt;
  VM_TRY(out.grid, newGrid(width, height, fixed.subspan(kHeaderLen, w_cells), native));
  VM_TRY(out.cost,
         newPlane(width, height, fixed.subspan(kHeaderLen + w_cells, w_cells), 8, "cost"));
  VM_TRY(out.height,
         newPlane(width, height, fixed.subspan(kHeaderLen + 2 * w_cells, w_cells), 0, "height"));
  VM_TRY(out.relations, NewRelations(fixed.subspan(len - kRelationBytes)));

  const std::uint64_t n = rd32(fixed, 25);
  const std::uint64_t after_planes = len - 3 * cells - kHeaderLen;
  if (kEntityRecordLen * n > after_planes) {
    return errs::fail(
        errorf("sim: byte form declares %d entities, whose records are %d byte(s), and "
               "carries %d byte(s) after its planes",
               n, kEntityRecordLen * n, after_planes));
  }
  const std::size_t records = kHeaderLen + 3 * w_cells;
  out.entities.reserve(static_cast<std::size_t>(n));
  for (std::size_t j = 0; j < n; ++j) {
    RawEntity raw =
        parseEntityRecord(fixed.subspan(records + kEntityRecordLen * j, kEntityRecordLen));
    VM_CHECK(checkEntityRecord(raw, j, j > 0 ? &out.entities.back() : nullptr));
    out.entities.push_back(std::move(raw.e));
  }
  std::vector<Entity>& entities = out.entities;
  for (const Stride& s : tail.strides) {
    const std::int64_t i = indexOfEntity(entities, s.id);
    if (i < 0) return errs::fail(errorf("sim: native stride names missing actor %d", s.id));
    Entity& e = entities[static_cast<std::size_t>(i)];
    e.Stride = s.stride;
    if (auto err = strideFault(e)) return errs::fail(errorf("sim: actor %d: %w", s.id, *err));
  }
  VM_CHECK(applyActionClocks(entities, tail.clocks));
  for (std::size_t j = 0; j < entities.size(); ++j) {
    const Entity& e = entities[j];
    if (e.HasKillCredit && indexOfEntity(entities, e.KillCreditSource) < 0) {
      return errs::fail(
          errorf("sim: entity record %d: kill-credit source %d is absent", j, e.KillCreditSource));
    }
    if (e.HasAttackTarget && e.AttackTargetKind == 0 &&
        indexOfEntity(entities, e.AttackTarget) < 0) {
      return errs::fail(
          errorf("sim: entity record %d: an attack order on entity %d, which this form "
                 "does not hold",
                 j, e.AttackTarget));
    }
  }

  // The spans at the end of the fixed region, read backwards from the relation table.
  const std::size_t blocks = records + kEntityRecordLen * static_cast<std::size_t>(n);
  if (len < kRelationBytes + 4 || len - kRelationBytes - 4 < blocks) {
    return failText("sim: missing actor-load span");
  }
  const std::size_t load_word = len - kRelationBytes - 4;
  const std::uint32_t load_bits = rd32(fixed, load_word);
  const std::size_t load_len = load_bits & 0x7FFFFFFFu;
  if (load_len > load_word - blocks) return failText("sim: invalid actor-load span");
  const std::size_t load_start = load_word - load_len;
  std::size_t loads_at = load_start;
  ByteSpan equipment_span;
  if ((load_bits & 0x80000000u) != 0) {
    if (load_len < 4) return failText("sim: missing source equipment prefix");
    const std::uint64_t prefix = rd32(fixed, load_start);
    if (prefix < 1 || prefix > load_len - 4)
      return failText("sim: invalid source equipment prefix");
    equipment_span = fixed.subspan(load_start + 4, static_cast<std::size_t>(prefix));
    loads_at = load_start + 4 + static_cast<std::size_t>(prefix);
  }
  VM_CHECK(decodeActorLoads(fixed.subspan(loads_at, load_word - loads_at), entities));
  if (auto err = sourceBindingsFault(entities)) return errs::fail(std::move(*err));
  for (std::size_t j = 0; j < entities.size(); ++j) {
    if (auto err = reachFault(entities[j])) {
      return errs::fail(errorf("sim: entity record %d: %w", j, *err));
    }
  }
  if (load_start < blocks + 4) return failText("sim: truncated instance-weight span");
  const std::size_t weight_word = load_start - 4;
  const std::uint64_t weight_len = rd32(fixed, weight_word);
  if (weight_len % 6 != 0 || weight_len > weight_word - blocks) {
    return failText("sim: invalid instance-weight span");
  }
  const std::size_t weight_start = weight_word - static_cast<std::size_t>(weight_len);
  if (weight_start < blocks + 4) return failText("sim: missing original dead span");
  const std::size_t dead_word = weight_start - 4;
  const std::uint64_t dead_len = rd32(fixed, dead_word);
  if (dead_len % 173 != 0 || dead_len > dead_word - blocks) {
    return failText("sim: invalid original dead span");
  }
  const std::size_t dead_start = dead_word - static_cast<std::size_t>(dead_len);

  ByteSpan rest = fixed.subspan(blocks, dead_start - blocks);
  auto advance = [&](std::size_t used) { rest = rest.subspan(used); };
  VM_TRY(auto routes, decodeRoutes(rest, width, height, entities));
  advance(routes.used);
  out.routes = std::move(routes.value);
  VM_TRY(auto groups, decodeGroups(rest));
  advance(groups.used);
  out.groups = std::move(groups.value);
  for (const Roam& r : tail.roam) {
    auto it = std::find_if(out.groups.begin(), out.groups.end(), [&](const GroupAI& g) {
      return g.owner == r.owner && g.group == r.group;
    });
    if (it == out.groups.end()) {
      return errs::fail(errorf("sim: counter names missing Group %d/%d", r.owner, r.group));
    }
    it->roamCounter = r.counter;
  }
  if (auto err = pickupCompletionGroupsFault(entities, out.groups, tail.groups)) {
    return errs::fail(std::move(*err));
  }
  VM_TRY(auto sacks, decodeSacks(width, height, rest));
  advance(sacks.used);
  out.sacks = std::move(sacks.value);
  VM_TRY(auto carried, decodeCarried(rest, entities));
  advance(carried.used);
  out.carried = std::move(carried.value);
  VM_TRY(auto equipment, decodeEquipment(rest, entities));
  advance(equipment.used);
  out.equipment = std::move(equipment.value);
  VM_TRY(std::size_t treasure, decodeTreasure(rest, entities));
  advance(treasure);
  VM_TRY(auto purses, decodePurses(rest));
  advance(purses.used);
  out.purses = purses.value;
  VM_TRY(auto spells, decodeSpells(rest));
  advance(spells.used);
  out.spells = std::move(spells.value);
  if (w0.rowArms) w0.rowArms(out.spells);
  VM_TRY(auto weights, decodeItemWeights(rest));
  advance(weights.used);
  out.itemWeights = std::move(weights.value);
  const GameProfile form_game = w0.formGame ? *w0.formGame : newGameProfile(0);
  VM_TRY(CastingBlock casting,
         decodeCasting(spellRow(form_game.spellGame).armRows, rest, out.spells));
  advance(casting.used);
  for (std::size_t i = 0; i < casting.books.size(); ++i) {
    const BookCast& b = casting.books[i];
    const std::int64_t c = indexOfEntity(entities, b.Caster);
    if (c < 0) return errs::fail(errorf("sim: book cast %d names absent caster %d", i, b.Caster));
    const Entity& caster = entities[static_cast<std::size_t>(c)];
    if (!Alive(caster)) {
      return errs::fail(errorf("sim: book cast %d names caster %d at %d/%d, which is not alive", i,
                               b.Caster, caster.HP, caster.MaxHP));
    }
  }
  out.casts = std::move(casting.casts);
  out.bookCasts = std::move(casting.books);
  out.effects = std::move(casting.effects);
  out.attached = std::move(casting.attached);
  VM_TRY(ScriptState state, decodeScriptState(rest));
  advance(state.used);
  out.formations = state.formations;
  out.cellTails = std::move(state.tails);
  VM_TRY(auto structures, decodeStructures(rest, tail.saved_structures));
  advance(structures.used);
  out.structures = std::move(structures.value);
  for (std::size_t j = 0; j < entities.size(); ++j) {
    const Entity& e = entities[j];
    if (e.HasAttackTarget && e.AttackTargetKind == 1 &&
        indexOfStructure(out.structures, e.AttackTarget) < 0) {
      return errs::fail(
          errorf("sim: entity record %d: attack names absent structure %d", j, e.AttackTarget));
    }
    if (e.AttackTargetKind == 1 && e.AttackPhase == 3) {
      return errs::fail(
          errorf("sim: entity record %d: structure attack cannot hold a weapon cast", j));
    }
  }
  VM_TRY(std::size_t item_state,
         decodeItemState(rest, out.sacks, out.carried, out.equipment, entities));
  advance(item_state);
  VM_TRY(auto scrolls, decodeScrolls(rest, entities, width, height, out.spells));
  advance(scrolls.used);
  out.scrollCasts = std::move(scrolls.value);
  const std::uint8_t dialect = w0.formGame ? w0.formGame->dialect : 0;
  VM_TRY(ScriptBlock script,
         decodeScript(rest, w0.formGame ? Profile(w0.formGame->dialect).Registers : 0));
  advance(rest.size());
  out.registers = script.registers;
  out.latches = script.latches;
  out.won = script.won;
  out.lost = script.lost;
  out.outcome = script.outcome;
  out.script = std::move(script.script);
  out.game = w0.formGame ? *w0.formGame : newGameProfile(dialect);
  VM_TRY(out.originalDead,
         decodeOriginalDead(fixed.subspan(dead_start, static_cast<std::size_t>(dead_len)), width,
                            height, entities, out.carried, out.equipment));
  VM_CHECK(decodeSourceEquipment(out, equipment_span));
  VM_CHECK(applySavedObjects(out, tail.saved_objects));
  VM_CHECK(decodeInstanceWeights(
      out, fixed.subspan(weight_start, static_cast<std::size_t>(weight_len))));

  out.hasSessionClock = tail.session_clock;
  out.fullTick = tail.full_tick;
  out.savedCellPlanes = std::move(tail.planes);
  out.savedMotion = std::move(tail.motion);
  out.cellRecords = std::move(tail.cell_records);
  out.scorchedCells = std::move(tail.scorched);
  out.entityIDFloor = tail.floor;
  CopyCarriedInputs(out, w0);
  if (auto err = savedMotionFault(out)) return errs::fail(std::move(*err));
  if (auto err = savedCellPlaneStateFault(out)) return errs::fail(std::move(*err));

  if (tail.saved_structures) {
    if (auto err = validateSavedStructures(out.structures, tail.saved, tail.saved_cells)) {
      return errs::fail(std::move(*err));
    }
    for (std::size_t i = 0; i < out.structures.size(); ++i) {
      out.structures[i].Blocking = tail.saved[i].Blocking;
    }
    out.hasSavedStructures = true;
    out.savedStructures = std::move(tail.saved);
    out.savedStructureCells = std::move(tail.saved_cells);
  }
  rebuildStructureSlots(out);
  if (auto err = pendingAttackFault(out)) return errs::fail(*err);
  for (const UseMeta& m : tail.use_meta) {
    const std::int64_t s = indexOfStructure(out.structures, m.id);
    if (s < 0)
      return errs::fail(errorf("sim: structure-use metadata has absent structure %d", m.id));
    out.structures[static_cast<std::size_t>(s)].Kind = m.kind;
    out.structures[static_cast<std::size_t>(s)].UseAmount = m.amount;
  }
  for (const StructureUse& u : tail.uses) {
    const std::int64_t e = indexOfEntity(out.entities, u.Entity);
    const std::int64_t s = indexOfStructure(out.structures, u.Structure);
    const bool ok = e >= 0 && s >= 0 && Alive(out.entities[static_cast<std::size_t>(e)]) &&
                    !out.entities[static_cast<std::size_t>(e)].OffMap &&
                    Usable(out.structures[static_cast<std::size_t>(s)]);
    if (!ok) {
      return errs::fail(
          errorf("sim: invalid structure-use actor/target %d/%d", u.Entity, u.Structure));
    }
  }
  out.structureUses = std::move(tail.uses);
  for (std::uint16_t c : out.scorchedCells) {
    if ((c & 0xFF) >= width || (c >> 8) >= height) {
      return errs::fail(errorf("sim: scorched cell %04x is outside world bounds", c));
    }
  }
  VM_CHECK(applyAttackNotices(out, tail.notices));
  VM_CHECK(normaliseTargetReferences(out));
  VM_CHECK(applySavedGroupPlayerSection(tail.groups, tail.group_players));
  if (tail.formations) {
    VM_CHECK(bindSavedPlayerFormations(tail.groups, tail.formations->formations,
                                       tail.formations->owners));
  }
  if (auto err = savedGroupsFault(tail.groups, out.entities, out.originalDead)) {
    return errs::fail(std::move(*err));
  }
  out.savedGroups = std::move(tail.groups);
  VM_CHECK(applySpellDeliveryState(out, std::move(tail.delivery_columns), tail.paid_casts,
                                   std::move(tail.deliveries)));
  applyCarriedResumeState(out, std::move(tail.resume));
  out.savedWorldEffects = std::move(tail.world_effects);
  if (auto err = savedWorldEffectsFault(out)) return errs::fail(std::move(*err));
  if (auto err = validateSavedObjects(out)) return errs::fail(std::move(*err));
  w0 = std::move(out);
  return {};
}

void CopyCarriedInputs(World& w, const World& source) {
  w.rules = source.rules;
  w.ghost = source.ghost;
  w.spellCreatures = source.spellCreatures;
  w.sourceDerive = source.sourceDerive;
  w.mergeOperands = source.mergeOperands;
  w.deathItems = source.deathItems;
  w.straightCone = source.straightCone;
  w.build = source.build;
  w.burst = {};
  w.burst.phases = source.burst.phases;
  w.flightInputs = source.flightInputs;
  w.diary = source.diary;
  w.loadedRecord = source.loadedRecord;
}

}  // namespace vellmark::sim
