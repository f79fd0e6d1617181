// Reading the world's byte form: the core reader, which takes the form apart from both ends,
// checks every count, flag and cross-reference, and replaces the world only at the end.
#include <algorithm>
#include <limits>

#include "gofmt/gofmt.h"
#include "sim/actionclock.h"
#include "sim/areadrivers.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/cellplanes.h"
#include "sim/clock.h"
#include "sim/groupform.h"
#include "sim/identities.h"
#include "sim/motionimport.h"
#include "sim/resumestate.h"
#include "sim/savedstructures.h"
#include "sim/spellbook.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace detail {

std::uint16_t rd16(ByteSpan b, std::size_t off) {
  return bytesio::le16(b.data() + off);
}
std::uint32_t rd32(ByteSpan b, std::size_t off) {
  return bytesio::le32(b.data() + off);
}
std::int32_t rdi32(ByteSpan b, std::size_t off) {
  return static_cast<std::int32_t>(rd32(b, off));
}
std::uint64_t rd64(ByteSpan b, std::size_t off) {
  return bytesio::le64(b.data() + off);
}

std::unexpected<Error> failText(std::string text) {
  return errs::fail(Error(std::move(text)));
}

// A footer block: its payload, then a uint32 holding the payload's length. At least the
// 34-byte header stays before it.
struct Footer {
  ByteSpan rest;
  ByteSpan payload;
};

Result<Footer> splitFooter(ByteSpan form, const char* truncated, const char* invalid) {
  if (form.size() < kHeaderLen + 4) return failText(truncated);
  const std::uint64_t len = rd32(form, form.size() - 4);
  if (len > form.size() - 4 - kHeaderLen) return failText(invalid);
  const std::size_t start = form.size() - 4 - static_cast<std::size_t>(len);
  return Footer{form.first(start), form.subspan(start, static_cast<std::size_t>(len))};
}

Status splitStructureUses(ByteSpan payload, Tail& t) {
  if (payload.empty()) return {};
  const char* bad = "sim: invalid structure-use footer";
  bytesio::Reader r(payload);
  std::uint32_t kinds = 0;
  if (!r.u32(kinds) || static_cast<std::uint64_t>(kinds) * 10 > r.remaining()) return failText(bad);
  for (std::uint32_t i = 0; i < kinds; ++i) {
    UseMeta m{};
    std::uint32_t amount = 0;
    r.u32(m.id);
    r.u16(m.kind);
    r.u32(amount);
    m.amount = static_cast<std::int32_t>(amount);
    t.use_meta.push_back(m);
  }
  std::uint32_t uses = 0;
  if (!r.u32(uses) || static_cast<std::uint64_t>(uses) * 8 != r.remaining()) return failText(bad);
  for (std::uint32_t i = 0; i < uses; ++i) {
    StructureUse u;
    r.u32(u.Entity);
    r.u32(u.Structure);
    t.uses.push_back(u);
  }
  return {};
}

Status splitScorched(ByteSpan payload, Tail& t) {
  if (payload.size() % 2 != 0) return failText("sim: invalid scorched-cell span");
  for (std::size_t off = 0; off < payload.size(); off += 2) {
    const std::uint16_t c = rd16(payload, off);
    if (!t.scorched.empty() && c <= t.scorched.back()) {
      return failText("sim: scorched cells are not strictly ordered");
    }
    t.scorched.push_back(c);
  }
  return {};
}

Status splitGroupRoam(ByteSpan payload, Tail& t) {
  if (payload.size() % 9 != 0) return failText("sim: invalid Group counter span");
  for (std::size_t off = 0; off < payload.size(); off += 9) {
    const Roam r{rd32(payload, off), rd32(payload, off + 4), payload[off + 8]};
    if (r.counter == 0) return failText("sim: redundant zero Group counter");
    if (!t.roam.empty() &&
        std::pair(r.owner, r.group) <= std::pair(t.roam.back().owner, t.roam.back().group)) {
      return failText("sim: Group counters are not strictly ordered");
    }
    t.roam.push_back(r);
  }
  return {};
}

Status splitSavedCellPlanes(ByteSpan payload, Tail& t) {
  if (payload.empty()) return {};
  constexpr std::size_t kLen = 5 * kSavedPlaneCells + 11;
  if (payload.size() != kLen) return failText("invalid fixed saved cell plane span");
  SavedCellPlanes p;
  std::size_t off = 0;
  for (auto* plane : {&p.Cost, &p.Static, &p.Dynamic, &p.Height, &p.CostKnown}) {
    plane->assign(payload.begin() + static_cast<std::ptrdiff_t>(off),
                  payload.begin() + static_cast<std::ptrdiff_t>(off + kSavedPlaneCells));
    off += kSavedPlaneCells;
  }
  std::copy(payload.begin() + static_cast<std::ptrdiff_t>(off), payload.end(), p.Costs.begin());
  t.planes = std::move(p);
  if (auto err = savedCellPlaneFault(t.planes)) return errs::fail(std::move(*err));
  return {};
}

Status splitNativeStrides(ByteSpan payload, Tail& t) {
  if (payload.empty()) return {};
  const char* truncated = "sim: truncated native stride footer";
  if (payload.size() < 4) return failText(truncated);
  const std::uint64_t n = rd32(payload, 0);
  if (n == 0 || n * 24 != payload.size() - 4) return failText(truncated);
  for (std::size_t off = 4; off < payload.size(); off += 24) {
    Stride s{rd32(payload, off), {}};
    s.stride.Present = true;
    s.stride.FromX = rdi32(payload, off + 4);
    s.stride.FromY = rdi32(payload, off + 8);
    s.stride.ToX = rdi32(payload, off + 12);
    s.stride.ToY = rdi32(payload, off + 16);
    s.stride.Rate = payload[off + 20];
    s.stride.StepX = static_cast<std::int8_t>(payload[off + 21]);
    s.stride.StepY = static_cast<std::int8_t>(payload[off + 22]);
    s.stride.Direction = payload[off + 23];
    if (!t.strides.empty() && s.id <= t.strides.back().id) {
      return failText("sim: native stride actor IDs are not strictly ordered");
    }
    t.strides.push_back(s);
  }
  return {};
}

Result<ByteSpan> splitSavedMotions(ByteSpan form, Tail& t) {
  if (form.size() < kHeaderLen + 4) return failText("truncated saved motion footer");
  const std::uint64_t len = rd32(form, form.size() - 4);
  if (len > kMaxMotionBytes || len > form.size() - 4 - kHeaderLen) {
    return failText("invalid saved motion span");
  }
  const std::size_t start = form.size() - 4 - static_cast<std::size_t>(len);
  VM_TRY(SplitMotions split,
         readSavedMotionPayload(form.subspan(start, static_cast<std::size_t>(len))));
  t.motion = std::move(split.state);
  t.cell_records = std::move(split.cells);
  return form.first(start);
}

// Takes the tail blocks off the end of the form, last written first; what remains is the
// fixed region.
Result<ByteSpan> splitTail(ByteSpan form, std::uint8_t version, Tail& t) {
  if (version == kCoreVersion) {
    VM_TRY(SpellDeliverySection deliveries, splitSpellDeliveries(form));
    form = deliveries.rest;
    t.delivery_columns = std::move(deliveries.columns);
    t.paid_casts = std::move(deliveries.paid);
    t.deliveries = std::move(deliveries.deliveries);
  }
  VM_TRY(SplitFloor floor, splitEntityIDFloor(form));
  t.floor = floor.floor;
  form = floor.rest;
  VM_TRY(SplitNotices notices, splitAttackNotices(form));
  t.notices = std::move(notices.records);
  form = notices.rest;
  VM_TRY(SplitWorldEffects world_effects, splitSavedWorldEffects(form));
  t.world_effects = std::move(world_effects.set);
  form = world_effects.rest;
  VM_TRY(SplitFormations formations, splitSavedFormations(form));
  t.formations = std::move(formations.section);
  form = formations.rest;
  VM_TRY(Footer uses, splitFooter(form, "sim: invalid structure-use footer",
                                  "sim: invalid structure-use footer"));
  VM_CHECK(splitStructureUses(uses.payload, t));
  VM_TRY(Footer burnt, splitFooter(uses.rest, "sim: truncated scorched-cell footer",
                                   "sim: invalid scorched-cell span"));
  VM_CHECK(splitScorched(burnt.payload, t));
  VM_TRY(Footer roam, splitFooter(burnt.rest, "sim: truncated Group counter footer",
                                  "sim: invalid Group counter span"));
  VM_CHECK(splitGroupRoam(roam.payload, t));
  VM_TRY(SplitClocks clocks, splitActionClocks(roam.rest));
  t.clocks = std::move(clocks.records);
  VM_TRY(SplitResume resume, splitCarriedResumeState(clocks.rest));
  t.resume = std::move(resume.section);
  form = resume.rest;
  VM_TRY(SplitSavedObjects objects, splitSavedObjects(form));
  t.saved_objects = std::move(objects.section);
  form = objects.rest;
  VM_TRY(Footer planes, splitFooter(form, "truncated saved cell plane footer",
                                    "invalid fixed saved cell plane span"));
  VM_CHECK(splitSavedCellPlanes(planes.payload, t));
  VM_TRY(form, splitSavedMotions(planes.rest, t));
  VM_TRY(Footer strides, splitFooter(form, "sim: truncated native stride footer",
                                     "sim: truncated native stride footer"));
  VM_CHECK(splitNativeStrides(strides.payload, t));
  VM_TRY(SplitGroupPlayers players, splitSavedGroupPlayerSection(strides.rest));
  t.group_players = std::move(players.section);
  form = players.rest;
  VM_TRY(SplitSavedStructures saved, splitSavedStructureSection(form));
  t.saved_structures = saved.set.present;
  t.saved = std::move(saved.set.saved);
  t.saved_cells = std::move(saved.set.cells);
  form = saved.rest;
  VM_TRY(SplitGroups groups, splitSavedGroups(form));
  t.groups = std::move(groups.table);
  form = groups.rest;
  VM_TRY(SplitSession clock, splitSessionClock(form));
  t.session_clock = clock.presence;
  t.full_tick = clock.fullTick;
  return clock.rest;
}

RawEntity parseEntityRecord(ByteSpan r) {
  RawEntity raw{};
  Entity& e = raw.e;
  bytesio::Reader in(r);
  auto u8 = [&] {
    std::uint8_t v = 0;
    in.u8(v);
    return v;
  };
  auto u16 = [&] {
    std::uint16_t v = 0;
    in.u16(v);
    return v;
  };
  auto u32 = [&] {
    std::uint32_t v = 0;
    in.u32(v);
    return v;
  };
  auto i32 = [&] { return static_cast<std::int32_t>(u32()); };
  e.ID = u32();
  e.X = i32();
  e.Y = i32();
  e.TargetX = i32();
  e.TargetY = i32();
  e.Class = i32();
  raw.target_tag = u8();
  e.Stall = u8();
  e.HP = i32();
  e.MaxHP = i32();
  e.Domain = u8();
  e.Speed = i32();
  e.Transit = u16();
  e.TransitTotal = u16();
  e.GroupSpeed = u8();
  e.AttackTarget = u32();
  raw.attack_tag = u8();
  e.AttackPhase = u8();
  e.AttackCountdown = i32();
  e.AttackCharge = i32();
  e.AttackRelax = i32();
  e.ToHit = i32();
  e.Defence = i32();
  e.Absorption = i32();
  e.DamageBase = i32();
  e.DamageSpread = i32();
  raw.hits = u8();
  e.AlwaysHits = (raw.hits & 1) != 0;
  e.Undying = (raw.hits & 2) != 0;
  e.Group = u32();
  e.Owner = u32();
  e.Facing = u8();
  e.Decay = u8();
  e.Dwell = u16();
  e.DyingTime = i32();
  e.ScanRange = u8();
  e.ActorState = u8();
  e.PatrolHeadX = i32();
  e.PatrolHeadY = i32();
  e.PatrolTailX = i32();
  e.PatrolTailY = i32();
  e.PatrolLeg = u8();
  e.Reach = u8();
  e.PostX = i32();
  e.PostY = i32();
  e.Mana = i32();
  e.MaxMana = i32();
  e.HealthRegenPeriod = i32();
  e.ManaRegenPeriod = i32();
  e.HealthHundredths = u8();
  e.ManaHundredths = u8();
  e.CommandGroup = u32();
  for (std::int32_t& v : e.SkillXP) v = i32();
  e.Mind = i32();
  e.XPValue = i32();
  e.XPSlot = u8();
  raw.gains_xp = u8();
  e.GainsXP = raw.gains_xp != 0;
  e.KnownSpells = u32();
  for (std::int32_t& v : e.Skill) v = i32();
  e.WeaponSpell = u16();
  e.WeaponSpellLevel = i32();
  e.AutoSpell = u16();
  e.CastWait = u8();
  e.SpellFX = u16();
  e.SpellFXSpell = u8();
  raw.off_map = u8();
  e.OffMap = raw.off_map != 0;
  e.EscortTarget = u32();
  raw.escort = u8();
  e.HasEscortTarget = raw.escort != 0;
  e.EscortRange = u8();
  for (std::int32_t& v : e.Protection) v = i32();
  e.TokenSize = u8();
  e.SeeInvisible = u8();
  e.Reaction = i32();
  e.Spirit = i32();
  raw.loot = u8();
  e.SuppressCorpseLoot = raw.loot != 0;
  e.KillCreditSource = u32();
  raw.credit = u8();
  e.HasKillCredit = raw.credit != 0;
  e.KillCreditSpell = static_cast<std::int8_t>(u8());
  e.Load = i32();
  e.Capacity = i32();
  e.MapUnitID = u16();
  for (std::uint8_t& v : e.Resistance) v = u8();
  e.Withdraw = i32();
  e.Wimpy = i32();
  raw.humanoid = u8();
  e.Humanoid = raw.humanoid != 0;
  e.DesiredFacing = u8();
  e.TurnRemaining = u8();
  e.TurnTotal = u8();
  for (std::int32_t& v : e.PotionStats) v = i32();
  for (std::int32_t& v : e.PotionHeadroom) v = i32();
  raw.movement = u8();
  e.HumanMovement.Present = raw.movement != 0;
  e.HumanMovement.RawSpeed = static_cast<std::int16_t>(u16());
  e.HumanMovement.NativeSpeed = i32();
  e.HumanMovement.Load = i32();
  e.HumanMovement.Capacity = i32();
  if (in.can(kBookFieldSize)) {
    raw.book = decodeSpellbook(r.subspan(in.pos(), kBookFieldSize), e.KnownSpells, e.Book);
  }
  in.skip(kBookFieldSize);
  e.SecondBase = u8();
  e.SecondSpread = u8();
  e.CurrentProfileBasis = u8();
  SourceBinding& sb = e.SourceBinding;
  sb.Class = u8();
  sb.ArchiveIndex = u16();
  sb.Identity = u32();
  sb.RuntimeID = u32();
  sb.TokenRow = u8();
  sb.TypeID = u16();
  sb.Face = u8();
  sb.ClassFlags = u8();
  sb.DisplayBacking = u32();
  sb.GroupIndex = u32();
  sb.GroupSelector = u32();
  sb.GroupOwnerKey = u32();
  sb.GroupOwnerSlot = u16();
  raw.resolved = u8();
  sb.GroupOwnerResolved = raw.resolved != 0;
  switch (raw.attack_tag) {
    case 1:
    case 2:
      e.HasAttackTarget = true;
      e.AttackTargetKind = static_cast<AttackTargetKind>(raw.attack_tag - 1);
      break;
    case 3:
      e.HasAttackTarget = e.AcquirePursuit = true;
      break;
    case 4:
      e.HasAttackTarget = e.PursuitIdle = true;
      break;
    default:
      break;
  }
  switch (raw.target_tag) {
    case 1:
      e.HasTarget = true;
      break;
    case 2:
    case 3:
      e.HasPendingAttackTarget = true;
      e.PendingAttackTargetKind = static_cast<AttackTargetKind>(raw.target_tag - 2);
      e.PendingAttackTarget = static_cast<EntityID>(e.TargetX);
      e.TargetX = 0;
      break;
    default:
      break;
  }
  return raw;
}

// Decodes the tags and checks one record; j is its index in the form.
Status checkEntityRecord(RawEntity& raw, std::size_t j, const Entity* previous) {
  Entity& e = raw.e;
  for (int i = 0; i < 4; ++i) {
    if (e.PotionStats[i] < 0 || e.PotionStats[i] > 100 || e.PotionHeadroom[i] < 0 ||
        e.PotionHeadroom[i] > 100) {
      return errs::fail(errorf("sim: entity %d has invalid Potion attribute state", e.ID));
    }
  }
  const HumanMovement& hm = e.HumanMovement;
  const bool movement_ok =
      raw.movement <= 1 &&
      (hm.Present ? hm.NativeSpeed == e.Speed && hm.Load == e.Load && hm.Capacity == e.Capacity
                  : hm.RawSpeed == 0 && hm.NativeSpeed == 0 && hm.Load == 0 && hm.Capacity == 0);
  if (!movement_ok) {
    return errs::fail(errorf("sim: entity %d has invalid retained Human movement context", e.ID));
  }
  if (raw.resolved > 1) return failText("sim: invalid source Group owner presence");
  auto wrapRecord = [&](const Error& err) {
    return errs::fail(errorf("sim: entity record %d: %w", j, err));
  };
  if (raw.attack_tag > 4) {
    return errs::fail(errorf("sim: entity record %d: attack target tag is %d, want 0, 1, 2, 3 or 4",
                             j, raw.attack_tag));
  }
  if (raw.hits > 3) {
    return errs::fail(errorf(
        "sim: entity record %d: always-hits byte is %d, want bits 0 and 1 only", j, raw.hits));
  }
  const std::pair<std::uint8_t, const char*> flags[] = {
      {raw.humanoid, "sim: entity record %d: Humanoid byte is %d, want 0 or 1"},
      {raw.off_map, "sim: entity record %d: off-map byte is %d, want 0 or 1"},
      {raw.escort, "sim: entity record %d: escort-presence byte is %d, want 0 or 1"},
      {raw.loot, "sim: entity record %d: corpse-loot suppression byte is %d, want 0 or 1"},
      {raw.credit, "sim: entity record %d: kill-credit presence byte is %d, want 0 or 1"},
  };
  for (const auto& [value, message] : flags) {
    if (value > 1) return errs::fail(errorf(message, j, value));
  }
  if (!e.HasKillCredit && e.KillCreditSource != 0) {
    return errs::fail(errorf("sim: entity record %d: absent kill credit retains source %d", j,
                             e.KillCreditSource));
  }
  if (auto err = attackFault(e)) return wrapRecord(*err);
  if (e.HasAttackTarget && e.AttackTargetKind == 0 && e.AttackTarget == e.ID) {
    return errs::fail(errorf("sim: entity record %d: an attack order naming its own unit", j));
  }
  if (!e.HasAttackTarget && (e.AttackTarget != 0 || e.AttackPhase != 0 || e.AttackCountdown != 0)) {
    return errs::fail(errorf(
        "sim: entity record %d: victim %d, phase %d and %d tick(s) owed on a unit holding no "
        "attack order",
        j, e.AttackTarget, e.AttackPhase, e.AttackCountdown));
  }
  if (auto err = transitFault(e)) return wrapRecord(*err);
  if (e.Domain > 2) {
    return errs::fail(
        errorf("sim: entity record %d: movement domain is %d, which is not defined", j, e.Domain));
  }
  if ((raw.target_tag == 2 || raw.target_tag == 3) && e.TargetY != 0) {
    return failText("sim: pending attack carries a second destination operand");
  }
  if (raw.target_tag > 3) {
    return errs::fail(errorf("sim: entity record %d: destination tag is %d, want 0, 1, 2 or 3", j,
                             raw.target_tag));
  }
  constexpr int kStallLimit = 16;
  if (e.Stall >= kStallLimit) {
    return errs::fail(errorf("sim: entity record %d: stall count is %d, the limit is %d", j,
                             e.Stall, kStallLimit));
  }
  if (e.Stall != 0 && !e.HasTarget) {
    return errs::fail(
        errorf("sim: entity record %d: stall count is %d on an entity with no target", j, e.Stall));
  }
  const bool alive = Alive(e);
  if (!alive) {
    if (e.HasTarget) {
      return errs::fail(errorf(
          "sim: entity record %d: a target at (%d,%d) on a unit at %d/%d, which is not alive", j,
          e.TargetX, e.TargetY, e.HP, e.MaxHP));
    }
    if (e.Transit != 0 || e.TransitTotal != 0) {
      return errs::fail(
          errorf("sim: entity record %d: a transit of %d/%d on a unit at %d/%d, which is not alive",
                 j, e.Transit, e.TransitTotal, e.HP, e.MaxHP));
    }
    if (e.GroupSpeed != 0) {
      return errs::fail(errorf(
          "sim: entity record %d: a group speed of %d on a unit at %d/%d, which is not alive", j,
          e.GroupSpeed, e.HP, e.MaxHP));
    }
    if (e.HasAttackTarget && !Dying(e)) {
      return errs::fail(errorf(
          "sim: entity record %d: an attack order on entity %d, by a unit at %d/%d, which is not "
          "alive",
          j, e.AttackTarget, e.HP, e.MaxHP));
    }
    if (e.CastWait != 0) {
      return errs::fail(errorf(
          "sim: entity record %d: cast recovery of %d tick(s) on a unit at %d/%d, which is not "
          "alive",
          j, e.CastWait, e.HP, e.MaxHP));
    }
  }
  if (auto err = decayFault(e)) return wrapRecord(*err);
  if (e.Decay != 0 && alive) {
    return errs::fail(
        errorf("sim: entity record %d: decay stage %d on a unit at %d/%d, which is alive", j,
               e.Decay, e.HP, e.MaxHP));
  }
  if (e.Decay == 0 && !alive) {
    return errs::fail(
        errorf("sim: entity record %d: no decay stage on a unit at %d/%d, which is not alive", j,
               e.HP, e.MaxHP));
  }
  if (e.Dwell != 0 && e.Decay != 1) {
    return errs::fail(
        errorf("sim: entity record %d: a dwell of %d at decay stage %d, which owes none", j,
               e.Dwell, e.Decay));
  }
  if (e.Decay > 1) e.CorpseDecayed = true;
  if (auto err = patrolFault(e)) return wrapRecord(*err);
  if (auto err = regenFault(e)) return wrapRecord(*err);
  if (raw.gains_xp > 1) {
    return errs::fail(
        errorf("sim: entity record %d: gains-xp byte is %d, want 0 or 1", j, raw.gains_xp));
  }
  if (auto err = experienceSlotFault(e.XPSlot)) return wrapRecord(*err);
  if (raw.book) return errs::fail(errorf("sim: entity %d: %w", e.ID, *raw.book));
  if (previous != nullptr && e.ID <= previous->ID) {
    return errs::fail(
        errorf("sim: entity record %d: id %d does not ascend past %d", j, e.ID, previous->ID));
  }
  return {};
}

// A count of records of `size` bytes each must fit in what is left.
bool countFits(std::uint64_t count, std::uint64_t size, std::size_t left) {
  return count <= left / size;
}

}  // namespace detail

using namespace detail;

Result<Decoded<ItemInstance>> decodeItemBytes(ByteSpan b, std::string_view name) {
  if (b.size() < 11) {
    return errs::fail(
        errorf("sim: byte form truncated: %s head needs %d byte(s), %d left", name, 11, b.size()));
  }
  ItemInstance item;
  item.Code = rd16(b, 0);
  item.Kind = b[2];
  item.Price = rdi32(b, 3);
  const std::uint64_t effects = rd32(b, 7);
  if (!countFits(effects, 6, b.size() - 11)) {
    return errs::fail(
        errorf("sim: byte form truncated: %s declares %d effect(s), which need %d "
               "byte(s), %d left",
               name, effects, 6 * effects, b.size() - 11));
  }
  item.Effects.reserve(static_cast<std::size_t>(effects));
  for (std::size_t i = 0; i < effects; ++i) {
    const std::size_t off = 11 + 6 * i;
    item.Effects.push_back({b[off], b[off + 1], rd32(b, off + 2)});
  }
  if (item.Code == 0 && (item.Kind != 0 || item.Price != 0 || !item.Effects.empty())) {
    return errs::fail(errorf("sim: %s has empty code with item metadata", name));
  }
  return Decoded<ItemInstance>{std::move(item), 11 + 6 * static_cast<std::size_t>(effects)};
}

Result<Decoded<std::vector<std::vector<Cell>>>> decodeRoutes(ByteSpan b, std::int32_t width,
                                                             std::int32_t height,
                                                             std::span<const Entity> entities) {
  std::vector<std::vector<Cell>> routes(entities.size());
  std::size_t off = 0;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const std::size_t left = b.size() - off;
    if (left < 4) {
      return errs::fail(
          errorf("sim: byte form truncated: entity %d's route count needs %d byte(s), %d left", i,
                 4, left));
    }
    const std::uint64_t cells = rd32(b, off);
    off += 4;
    if (!countFits(cells, 8, left - 4)) {
      return errs::fail(
          errorf("sim: byte form truncated: entity %d's route declares %d cell(s), "
                 "which is %d byte(s), and %d are left",
                 i, cells, 8 * cells, left - 4));
    }
    const Entity& e = entities[i];
    if (cells > 0 && !e.HasTarget) {
      return errs::fail(errorf(
          "sim: entity record %d: a route of %d cell(s) on an entity with no target", i, cells));
    }
    auto& route = routes[i];
    route.reserve(static_cast<std::size_t>(cells));
    for (std::size_t c = 0; c < cells; ++c, off += 8) {
      const Cell cell{rdi32(b, off), rdi32(b, off + 4)};
      if (cell.X < 0 || cell.X >= width || cell.Y < 0 || cell.Y >= height) {
        return errs::fail(errorf("sim: entity record %d: route cell %d is (%d,%d), outside %dx%d",
                                 i, c, cell.X, cell.Y, width, height));
      }
      if (!route.empty()) {
        const Cell& prev = route.back();
        const std::int64_t dx = std::int64_t{cell.X} - prev.X, dy = std::int64_t{cell.Y} - prev.Y;
        if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) {
          return errs::fail(
              errorf("sim: entity record %d: route cells %d and %d are (%d,%d) and "
                     "(%d,%d), which are not neighbours",
                     i, c - 1, c, prev.X, prev.Y, cell.X, cell.Y));
        }
      }
      route.push_back(cell);
    }
    if (!route.empty() && (route.back().X != e.TargetX || route.back().Y != e.TargetY)) {
      return errs::fail(
          errorf("sim: entity record %d: its route ends at (%d,%d) and its target is (%d,%d)", i,
                 route.back().X, route.back().Y, e.TargetX, e.TargetY));
    }
  }
  return Decoded<std::vector<std::vector<Cell>>>{std::move(routes), off};
}

Result<Decoded<std::vector<GroupAI>>> decodeGroups(ByteSpan b) {
  if (b.size() < 4) {
    return errs::fail(
        errorf("sim: byte form truncated: the group section's count needs %d byte(s), %d left", 4,
               b.size()));
  }
  const std::uint64_t count = rd32(b, 0);
  if (!countFits(count, 18, b.size() - 4)) {
    return errs::fail(
        errorf("sim: byte form declares %d group record(s), whose records are %d "
               "byte(s), and carries %d byte(s) after the count",
               count, 18 * count, b.size() - 4));
  }
  std::vector<GroupAI> groups;
  groups.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t off = 4 + 18 * i;
    GroupAI g{rd32(b, off),       rd32(b, off + 4),   b[off + 8], b[off + 9],
              rdi32(b, off + 10), rdi32(b, off + 14), 0};
    if (g.order > 5 && g.order != 17) {
      return errs::fail(errorf(
          "sim: group record %d is (%d,%d): order %d is not one of the six this build writes", i,
          g.owner, g.group, g.order));
    }
    if (!groups.empty() &&
        std::pair(g.owner, g.group) <= std::pair(groups.back().owner, groups.back().group)) {
      return errs::fail(
          errorf("sim: group record %d is (%d,%d), which does not ascend past (%d,%d)", i, g.owner,
                 g.group, groups.back().owner, groups.back().group));
    }
    groups.push_back(g);
  }
  return Decoded<std::vector<GroupAI>>{std::move(groups), 4 + 18 * static_cast<std::size_t>(count)};
}

Result<Decoded<std::vector<Sack>>> decodeSacks(std::int32_t width, std::int32_t height,
                                               ByteSpan b) {
  if (b.size() < 4) {
    return errs::fail(
        errorf("sim: byte form truncated: the sack section's count needs %d byte(s), %d left", 4,
               b.size()));
  }
  const std::uint64_t count = rd32(b, 0);
  if (!countFits(count, 16, b.size() - 4)) {
    return errs::fail(
        errorf("sim: byte form declares %d sack(s), whose headers alone are %d "
               "byte(s), and carries %d byte(s) after the count",
               count, 16 * count, b.size() - 4));
  }
  std::vector<Sack> sacks;
  sacks.reserve(static_cast<std::size_t>(count));
  std::size_t off = 4;
  for (std::size_t i = 0; i < count; ++i) {
    if (b.size() - off < 16) {
      return errs::fail(errorf("sim: byte form truncated: sack %d's head needs %d byte(s), %d left",
                               i, 16, b.size() - off));
    }
    Sack s;
    s.X = rdi32(b, off);
    s.Y = rdi32(b, off + 4);
    s.Gold = rd32(b, off + 8);
    const std::uint64_t items = rd32(b, off + 12);
    off += 16;
    if (!countFits(items, 2, b.size() - off)) {
      return errs::fail(
          errorf("sim: byte form truncated: sack %d declares %d item(s), which is %d "
                 "byte(s), and %d are left",
                 i, items, 2 * items, b.size() - off));
    }
    for (std::size_t k = 0; k < items; ++k, off += 2) {
      const std::uint16_t code = rd16(b, off);
      s.Items.push_back(code);
      s.ItemInstances.push_back(ItemInstance{.Code = code});
    }
    if (auto err = sackFault(width, height, s)) {
      return errs::fail(errorf("sim: sack %d: %w", i, *err));
    }
    if (!sacks.empty() && std::pair(s.Y, s.X) <= std::pair(sacks.back().Y, sacks.back().X)) {
      return errs::fail(errorf("sim: sack %d is (%d,%d), which does not ascend past (%d,%d)", i,
                               s.X, s.Y, sacks.back().X, sacks.back().Y));
    }
    sacks.push_back(std::move(s));
  }
  return Decoded<std::vector<Sack>>{std::move(sacks), off};
}

Result<Decoded<std::vector<std::vector<ItemStack>>>> decodeCarried(
    ByteSpan b, std::span<const Entity> entities) {
  std::vector<std::vector<ItemStack>> carried(entities.size());
  std::size_t off = 0;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const std::size_t left = b.size() - off;
    if (left < 4) {
      return errs::fail(errorf(
          "sim: byte form truncated: entity %d's carried code count needs %d byte(s), %d left", i,
          4, left));
    }
    const std::uint64_t count = rd32(b, off);
    off += 4;
    if (!countFits(count, 2, left - 4)) {
      return errs::fail(
          errorf("sim: byte form truncated: entity %d's carried section declares %d "
                 "code(s), which is %d byte(s), and %d are left",
                 i, count, 2 * count, left - 4));
    }
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < count; ++k, off += 2) {
      codes[k] = rd16(b, off);
      if (codes[k] == 0) {
        return errs::fail(errorf(
            "sim: entity record %d: carried item %d has code zero, which is not an item", i, k));
      }
    }
    // Every nonzero code becomes one item carrying only that code; equal items share a stack.
    carried[i] = foldCodes(codes);
  }
  return Decoded<std::vector<std::vector<ItemStack>>>{std::move(carried), off};
}

Result<Decoded<std::vector<WornSlots>>> decodeEquipment(ByteSpan b,
                                                        std::span<const Entity> entities) {
  const std::uint64_t need = 24 * static_cast<std::uint64_t>(entities.size());
  if (b.size() < need) {
    return errs::fail(
        errorf("sim: byte form truncated: the equipment section needs %d byte(s), %d left", need,
               b.size()));
  }
  std::vector<WornSlots> rows(entities.size());
  for (std::size_t i = 0; i < entities.size(); ++i) {
    for (int s = 0; s < kWornSlots; ++s) rows[i][s].Code = rd16(b, 24 * i + 2 * s);
  }
  return Decoded<std::vector<WornSlots>>{std::move(rows), static_cast<std::size_t>(need)};
}

Result<std::size_t> decodeTreasure(ByteSpan b, std::span<Entity> entities) {
  const std::uint64_t need = 16 * static_cast<std::uint64_t>(entities.size());
  if (b.size() < need) {
    return errs::fail(
        errorf("sim: byte form truncated: the death-gold section needs %d byte(s), %d left", need,
               b.size()));
  }
  for (std::size_t i = 0; i < entities.size(); ++i) {
    entities[i].TypeID = rdi32(b, 16 * i);
    entities[i].GoldChance = rdi32(b, 16 * i + 4);
    entities[i].TreasureMin = rdi32(b, 16 * i + 8);
    entities[i].TreasureMax = rdi32(b, 16 * i + 12);
  }
  return static_cast<std::size_t>(need);
}

Result<Decoded<std::array<std::uint32_t, kPlayerSlots>>> decodePurses(ByteSpan b) {
  constexpr std::size_t kNeed = 4 * kPlayerSlots;
  if (b.size() < kNeed) {
    return errs::fail(errorf(
        "sim: byte form truncated: the purse section needs %d byte(s), %d left", kNeed, b.size()));
  }
  std::array<std::uint32_t, kPlayerSlots> purses{};
  for (int i = 0; i < kPlayerSlots; ++i) purses[i] = rd32(b, 4 * static_cast<std::size_t>(i));
  return Decoded<std::array<std::uint32_t, kPlayerSlots>>{purses, kNeed};
}

Result<Decoded<std::vector<SpellRule>>> decodeSpells(ByteSpan b) {
  if (b.size() < 2) {
    return errs::fail(
        errorf("sim: byte form truncated: the spell table's count needs %d byte(s), %d left", 2,
               b.size()));
  }
  const std::uint64_t count = rd16(b, 0);
  if (!countFits(count, 36, b.size() - 2)) {
    return errs::fail(
        errorf("sim: byte form declares %d spell(s), whose records are %d byte(s), "
               "and carries %d byte(s) after the count",
               count, 36 * count, b.size() - 2));
  }
  std::vector<SpellRule> spells;
  spells.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t off = 2 + 36 * i;
    SpellRule r;
    r.ID = rd16(b, off);
    r.ManaCost = rdi32(b, off + 2);
    r.DamageMin = rdi32(b, off + 6);
    r.DamageMax = rdi32(b, off + 10);
    r.School = b[off + 14];
    r.MaxRange = b[off + 15];
    const std::uint8_t f = b[off + 16];
    r.AreaDuration = rdi32(b, off + 17);
    r.Distribution = b[off + 21];
    r.Radius = b[off + 22];
    r.SpellDuration = rdi32(b, off + 23);
    r.EffectKind = b[off + 27];
    r.EffectMode = b[off + 28];
    r.EffectMagnitude = rdi32(b, off + 29);
    r.EffectDuration = rd16(b, off + 33);
    r.Complication = b[off + 35];
    const bool prismatic = spellArmPrismatic(r.ID);
    const bool ray_cap = (f & 0x80) != 0 && (f & 0x48) == 0;
    const bool undefined = ((f & 0x20) != 0 && (f & 0x06) == 0) || (f & 0xC0) == 0xC0 ||
                           ((f & 0xC0) != 0 && (f & 0x08) == 0 && !(ray_cap && prismatic));
    if (undefined) {
      return errs::fail(
          errorf("sim: spell record %d: flags byte is %#02x, which sets an undefined bit", i, f));
    }
    r.TargetsUnit = (f & 0x01) != 0;
    r.Damaging = (f & 0x02) != 0;
    r.Restorative = (f & 0x04) != 0;
    r.Area = (f & 0x08) != 0;
    r.Defensive = (f & 0x10) != 0;
    if (r.Area) r.AreaHits = static_cast<std::uint8_t>(f >> 6);
    if ((f & 0x20) != 0) {
      r.HealHostile = r.Restorative;
      r.SelfCast = !r.Restorative;
    }
    if (prismatic && ray_cap) {
      if (r.Radius == 0) {
        return errs::fail(errorf("sim: spell record %d: ray cap flag with a cap of 0", i));
      }
      r.Rays = r.Radius;
      r.Radius = 0;
    }
    if (r.Damaging && r.Restorative) {
      return errs::fail(errorf(
          "sim: spell record %d: flags byte is %#02x, which is both damaging and restorative", i,
          f));
    }
    spells.push_back(r);
  }
  auto normal = normaliseSpells(std::move(spells));
  if (!normal) return errs::fail(errorf("sim: %w", normal.error()));
  return Decoded<std::vector<SpellRule>>{std::move(*normal),
                                         2 + 36 * static_cast<std::size_t>(count)};
}

Result<Decoded<std::vector<ItemWeight>>> decodeItemWeights(ByteSpan b) {
  if (b.size() < 2) {
    return errs::fail(
        errorf("sim: byte form truncated: the item-weight table's count needs %d byte(s), %d left",
               2, b.size()));
  }
  const std::uint64_t count = rd16(b, 0);
  if (!countFits(count, 6, b.size() - 2)) {
    return errs::fail(
        errorf("sim: byte form declares %d item weight(s), whose records are %d "
               "byte(s), and carries %d byte(s) after the count",
               count, 6 * count, b.size() - 2));
  }
  std::vector<ItemWeight> weights;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t off = 2 + 6 * i;
    ItemWeight w{rd16(b, off), rdi32(b, off + 2), {}};
    if (w.Code == 0) {
      return errs::fail(errorf("sim: item-weight record %d names code 0, which is not an item", i));
    }
    if (!weights.empty() && w.Code <= weights.back().Code) {
      return errs::fail(
          errorf("sim: item-weight record %d names code %d, which is not above record %d's %d", i,
                 w.Code, i - 1, weights.back().Code));
    }
    weights.push_back(std::move(w));
  }
  return Decoded<std::vector<ItemWeight>>{std::move(weights),
                                          2 + 6 * static_cast<std::size_t>(count)};
}

}  // namespace vellmark::sim
