// Writing the world's byte form: the fixed region sized once and written in place, then the
// tail blocks and the sections.
#include <algorithm>

#include "sim/actors.h"
#include "sim/areacost.h"
#include "sim/areadrivers.h"
#include "sim/areaeffects.h"
#include "sim/autocast.h"
#include "sim/buildingcasters.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/claims_form.h"
#include "sim/clock.h"
#include "sim/creaturecasts.h"
#include "sim/deadbodies_form.h"
#include "sim/deadpool.h"
#include "sim/deathroll.h"
#include "sim/draws.h"
#include "sim/escorts.h"
#include "sim/flights.h"
#include "sim/groupform.h"
#include "sim/identities.h"
#include "sim/items_ops.h"
#include "sim/motionimport.h"
#include "sim/movers_form.h"
#include "sim/nativebasis.h"
#include "sim/notyet.h"
#include "sim/originaldead.h"
#include "sim/outposts.h"
#include "sim/passivebody.h"
#include "sim/players.h"
#include "sim/resumestate.h"
#include "sim/savedstructures.h"
#include "sim/scriptbinary.h"
#include "sim/sourceequip.h"
#include "sim/spellgraph.h"
#include "sim/summons.h"
#include "sim/terminalactors.h"
#include "sim/tokenrows.h"

namespace vellmark::sim {

using detail::Put;

namespace detail {

std::size_t itemRecordLen(const ItemInstance& item) {
  return 11 + 6 * item.Effects.size();
}

void putItem(Put& p, const ItemInstance& item) {
  p.u16(item.Code);
  p.u8(item.Kind);
  p.i32(item.Price);
  p.u32(static_cast<std::uint32_t>(item.Effects.size()));
  for (const ItemEffect& fx : item.Effects) {
    p.u8(fx.Kind);
    p.u8(fx.Mode);
    p.u32(fx.Operand);
  }
}

std::size_t instanceWeightLen(const World& w) {
  std::size_t n = 0;
  eachItem(w, [&](std::uint32_t, const ItemInstance& item) { n += item.WeightPresent ? 1 : 0; });
  return 4 + 6 * n;
}

std::size_t actorLoadLen(const World& w) {
  std::size_t loads = 0;
  for (const Entity& e : w.entities) loads += e.ActorLoad.Present ? 1 : 0;
  return 4 + 224 * loads + sourceEquipmentSectionLen(w);
}

Error notAvailable(std::string_view what) {
  return Error("sim: " + std::string(what) + " is not available yet", ErrNotAvailable);
}

}  // namespace detail

namespace {

constexpr std::size_t kSavedCellPlanesLen = 5 * kSavedPlaneCells + 11;

std::size_t itemStateLen(const World& w) {
  std::size_t n = 4;
  for (const Sack& s : w.sacks) {
    n += 4;
    for (const ItemInstance& item : s.ItemInstances) n += detail::itemRecordLen(item);
  }
  n += 4;
  for (const auto& stacks : w.carried) {
    n += 4;
    for (const ItemStack& s : stacks) n += detail::itemRecordLen(s.Item) + 4;
  }
  for (const WornSlots& row : w.equipment) {
    for (const ItemInstance& item : row) n += detail::itemRecordLen(item);
  }
  return n + 53 * w.entities.size();
}

}  // namespace

std::size_t binaryBodyLen(const World& w) {
  const std::size_t n = w.entities.size();
  std::size_t len = 2534 + w.grid.size() + w.cost.size() + w.height.size() + kEntityRecordLen * n;
  for (const auto& route : w.routes) len += 4 + 8 * route.size();
  len += 8 + 18 * w.groups.size();
  for (const Sack& s : w.sacks) len += 16 + 2 * s.Items.size();
  for (const auto& stacks : w.carried) {
    len += 4;
    for (const ItemStack& s : stacks) len += 2 * static_cast<std::size_t>(s.Count);
  }
  len += 24 * n + 16 * n + 36 * w.spells.size() + 6 * w.itemWeights.size();
  len += 8 + 12 * w.casts.size() + 25 * w.bookCasts.size() + 20 * w.attached.size();
  for (const CellEffect& fx : w.effects) len += 27 + 2 * fx.Cells.size();
  len += 4;
  for (const ScrollCast& s : w.scrollCasts) len += 31 + 6 * s.Item.Effects.size();
  len += 8 * w.cellTails.size() + 22 * w.structures.size() + itemStateLen(w);
  len += scriptSectionLen(w);
  len += 173 * w.originalDead.size() + detail::actorLoadLen(w) + detail::instanceWeightLen(w);
  return len + 266;
}

namespace {

void putEntity(Put& p, const Entity& e) {
  p.u32(e.ID);
  p.i32(e.X);
  p.i32(e.Y);
  p.u32(e.HasPendingAttackTarget ? e.PendingAttackTarget : static_cast<std::uint32_t>(e.TargetX));
  p.i32(e.TargetY);
  p.i32(e.Class);
  std::uint8_t target_tag = e.HasTarget ? 1 : 0;
  if (e.HasPendingAttackTarget)
    target_tag = static_cast<std::uint8_t>(2 + e.PendingAttackTargetKind);
  p.u8(target_tag);
  p.u8(e.Stall);
  p.i32(e.HP);
  p.i32(e.MaxHP);
  p.u8(e.Domain);
  p.i32(e.Speed);
  p.u16(e.Transit);
  p.u16(e.TransitTotal);
  p.u8(e.GroupSpeed);
  p.u32(e.AttackTarget);
  std::uint8_t attack_tag = 0;
  if (e.HasAttackTarget) {
    attack_tag = static_cast<std::uint8_t>(e.AttackTargetKind + 1);
    if (e.AcquirePursuit) attack_tag = 3;
    if (e.PursuitIdle) attack_tag = 4;
  }
  p.u8(attack_tag);
  p.u8(e.AttackPhase);
  p.i32(e.AttackCountdown);
  p.i32(e.AttackCharge);
  p.i32(e.AttackRelax);
  p.i32(e.ToHit);
  p.i32(e.Defence);
  p.i32(e.Absorption);
  p.i32(e.DamageBase);
  p.i32(e.DamageSpread);
  p.u8(static_cast<std::uint8_t>((e.AlwaysHits ? 1 : 0) | (e.Undying ? 2 : 0)));
  p.u32(e.Group);
  p.u32(e.Owner);
  p.u8(e.Facing);
  p.u8(e.Decay);
  p.u16(e.Dwell);
  p.i32(e.DyingTime);
  p.u8(e.ScanRange);
  std::uint8_t state = e.ActorState;
  if (e.PendingOrder.Kind == 3) state = 11;
  if (e.PendingOrder.Kind != 0 && e.Retreat.Known) state = 22;
  p.u8(state);
  p.i32(e.PatrolHeadX);
  p.i32(e.PatrolHeadY);
  p.i32(e.PatrolTailX);
  p.i32(e.PatrolTailY);
  p.u8(e.PatrolLeg);
  p.u8(e.Reach);
  p.i32(e.PostX);
  p.i32(e.PostY);
  p.i32(e.Mana);
  p.i32(e.MaxMana);
  p.i32(e.HealthRegenPeriod);
  p.i32(e.ManaRegenPeriod);
  p.u8(e.HealthHundredths);
  p.u8(e.ManaHundredths);
  p.u32(e.CommandGroup);
  for (std::int32_t v : e.SkillXP) p.i32(v);
  p.i32(e.Mind);
  p.i32(e.XPValue);
  p.u8(e.XPSlot);
  p.flag(e.GainsXP);
  p.u32(e.KnownSpells);
  for (std::int32_t v : e.Skill) p.i32(v);
  p.u16(e.WeaponSpell);
  p.i32(e.WeaponSpellLevel);
  p.u16(e.AutoSpell);
  p.u8(e.CastWait);
  p.u16(e.SpellFX);
  p.u8(e.SpellFXSpell);
  p.flag(e.OffMap);
  p.u32(e.EscortTarget);
  p.flag(e.HasEscortTarget);
  p.u8(e.EscortRange);
  for (std::int32_t v : e.Protection) p.i32(v);
  p.u8(e.TokenSize);
  p.u8(e.SeeInvisible);
  p.i32(e.Reaction);
  p.i32(e.Spirit);
  p.flag(e.SuppressCorpseLoot);
  p.u32(e.KillCreditSource);
  p.flag(e.HasKillCredit);
  p.i8(e.KillCreditSpell);
  p.i32(e.Load);
  p.i32(e.Capacity);
  p.u16(e.MapUnitID);
  for (std::uint8_t v : e.Resistance) p.u8(v);
  p.i32(e.Withdraw);
  p.i32(e.Wimpy);
  p.flag(e.Humanoid);
  p.u8(e.DesiredFacing);
  p.u8(e.TurnRemaining);
  p.u8(e.TurnTotal);
  for (std::int32_t v : e.PotionStats) p.i32(v);
  for (std::int32_t v : e.PotionHeadroom) p.i32(v);
  p.flag(e.HumanMovement.Present);
  p.i16(e.HumanMovement.RawSpeed);
  p.i32(e.HumanMovement.NativeSpeed);
  p.i32(e.HumanMovement.Load);
  p.i32(e.HumanMovement.Capacity);
  p.u8(e.Book.State);
  for (const BookSlot& s : e.Book.Slots) {
    p.u8(s.Range);
    p.u8(s.Defensive);
    p.u16(s.ManaCost);
  }
  p.u8(e.SecondBase);
  p.u8(e.SecondSpread);
  p.u8(e.CurrentProfileBasis);
  const SourceBinding& sb = e.SourceBinding;
  p.u8(sb.Class);
  p.u16(sb.ArchiveIndex);
  p.u32(sb.Identity);
  p.u32(sb.RuntimeID);
  p.u8(static_cast<std::uint8_t>(sb.TokenRow));
  p.u16(sb.TypeID);
  p.u8(sb.Face);
  p.u8(sb.ClassFlags);
  p.u32(sb.DisplayBacking);
  p.u32(sb.GroupIndex);
  p.u32(sb.GroupSelector);
  p.u32(sb.GroupOwnerKey);
  p.u16(sb.GroupOwnerSlot);
  p.flag(sb.GroupOwnerResolved);
}

void putSpell(Put& p, const SpellRule& r) {
  p.u16(r.ID);
  p.i32(r.ManaCost);
  p.i32(r.DamageMin);
  p.i32(r.DamageMax);
  p.u8(r.School);
  p.u8(r.MaxRange);
  std::uint8_t flags = static_cast<std::uint8_t>(
      (r.TargetsUnit ? 1 : 0) | (r.Damaging ? 2 : 0) | (r.Restorative ? 4 : 0) | (r.Area ? 8 : 0) |
      (r.Defensive ? 16 : 0) | (r.HealHostile || r.SelfCast ? 32 : 0));
  flags = static_cast<std::uint8_t>(flags | (r.AreaHits << 6));
  if (r.Rays != 0) flags |= 0x80;
  p.u8(flags);
  p.i32(r.AreaDuration);
  p.u8(r.Distribution);
  p.u8(r.Rays != 0 ? r.Rays : r.Radius);
  p.i32(r.SpellDuration);
  p.u8(r.EffectKind);
  p.u8(r.EffectMode);
  p.i32(r.EffectMagnitude);
  p.u16(r.EffectDuration);
  p.u8(r.Complication);
}

void putCasting(Put& p, const World& w) {
  p.u32(static_cast<std::uint32_t>(w.casts.size()));
  for (const detail::ScriptCast& c : w.casts) {
    p.u8(c.FromX);
    p.u8(c.FromY);
    p.u8(c.ToX);
    p.u8(c.ToY);
    p.u8(c.Spell);
    p.u16(c.Power);
    p.u32(c.Target);
    p.flag(c.AtUnit);
  }
  p.u32(static_cast<std::uint32_t>(w.bookCasts.size() + w.effects.size() + w.attached.size()));
  for (const BookCast& b : w.bookCasts) {
    p.u8(3);
    p.u32(b.Caster);
    p.u32(b.Target);
    p.u16(b.Spell);
    p.i32(b.X);
    p.i32(b.Y);
    p.u8(b.Remaining);
    p.flag(b.AtCell);
    p.u8(b.Phase);
    p.u8(b.Progress);
    p.flag(b.Complete);
    p.flag(b.Retained);
  }
  for (const CellEffect& fx : w.effects) {
    p.u8(1);
    p.u16(fx.Key);
    p.u16(fx.Spell);
    p.u16(fx.Remaining);
    p.u32(fx.Caster);
    p.flag(fx.HasCaster);
    p.u16(fx.Power);
    p.u8(fx.Mode);
    p.u8(fx.Phase);
    p.u8(fx.Direction);
    p.i32(fx.DamageMin);
    p.i32(fx.DamageMax);
    p.u16(static_cast<std::uint16_t>(fx.Cells.size()));
    for (std::uint16_t c : fx.Cells) p.u16(c);
  }
  for (const AttachedEffect& fx : w.attached) {
    p.u8(2);
    p.u32(fx.Target);
    p.u32(fx.Caster);
    p.flag(fx.HasCaster);
    p.u16(fx.Spell);
    p.u8(fx.Kind);
    p.u8(fx.Mode);
    p.i32(fx.Magnitude);
    p.u16(fx.Remaining);
  }
}

void putItemState(Put& p, const World& w) {
  p.u32(static_cast<std::uint32_t>(w.sacks.size()));
  for (const Sack& s : w.sacks) {
    p.u32(static_cast<std::uint32_t>(s.ItemInstances.size()));
    for (const ItemInstance& item : s.ItemInstances) detail::putItem(p, item);
  }
  p.u32(static_cast<std::uint32_t>(w.carried.size()));
  for (const auto& stacks : w.carried) {
    p.u32(static_cast<std::uint32_t>(stacks.size()));
    for (const ItemStack& s : stacks) {
      detail::putItem(p, s.Item);
      p.u32(s.Count);
    }
  }
  for (const WornSlots& row : w.equipment) {
    for (const ItemInstance& item : row) detail::putItem(p, item);
  }
  for (const Entity& e : w.entities) p.u8(e.WeaponSpellSource);
  for (const Entity& e : w.entities) {
    p.i32(e.HealthRegeneration);
    p.i32(e.ManaRegeneration);
    p.i32(e.RotationSpeed);
    p.u8(e.SecondaryDamage.Base);
    p.u8(e.SecondaryDamage.Spread);
    p.u8(e.SecondaryDamage.Selector);
    p.pos += 37;
  }
}

void putDeadState(Put& p, const DeadState& s) {
  p.u32(s.RuntimeID);
  p.u16(s.Cell);
  p.u8(s.FineX);
  p.u8(s.FineY);
  p.u8(s.Stage);
  p.i16(s.HP);
  p.i8(s.Timer);
}

void putOriginalDead(Put& p, const World& w) {
  for (const OriginalDeadRecord& d : OriginalDeadActors(w)) {
    p.u32(d.ID);
    p.u32(d.Source.Identity);
    p.u32(d.Source.TerrainKey);
    p.u32(d.Source.OwnerKey);
    for (std::uint32_t r : d.Source.References) p.u32(r);
    p.u16(d.Source.ArchiveIndex);
    p.u16(d.Source.MapUnitID);
    p.u8(d.Source.Class);
    p.flag(d.Source.ContainerPresent);
    for (std::uint32_t t : d.Source.ContainerTail) p.u32(t);
    putDeadState(p, d.State);
    putDeadState(p, d.Current);
    const DeadWeapon& h = d.HeldWeapon;
    p.flag(h.Present);
    if (!h.Present) {
      p.pos += 98;
      continue;
    }
    p.u16(h.ArchiveIndex);
    p.u16(h.Cell);
    p.u16(h.PackedCell);
    p.u8(h.FineX);
    p.u8(h.FineY);
    p.u16(h.PositionU06);
    p.u32(h.TerrainKey);
    p.u32(h.RuntimeID);
    p.u8(h.T0C);
    p.u16(h.T0E);
    p.u32(h.T08);
    p.u16(h.T18);
    p.u32(h.T1C);
    p.u32(h.Identity);
    p.u32(h.Reference);
    p.u16(h.F40);
    p.u16(h.F42);
    p.u8(h.F44);
    p.u8(h.F45);
    p.u8(h.F46);
    p.u16(h.F48);
    p.u16(h.F4A);
    p.u8(h.F47);
    for (std::uint8_t v : h.W52) p.u8(v);
    for (std::uint8_t v : h.W6A) p.u8(v);
    p.u8(h.W50);
  }
  p.u32(static_cast<std::uint32_t>(173 * w.originalDead.size()));
}

void putInstanceWeights(Put& p, const World& w) {
  std::uint32_t n = 0;
  detail::eachItem(w, [&](std::uint32_t ordinal, const ItemInstance& item) {
    if (!item.WeightPresent) return;
    p.u32(ordinal);
    p.i16(item.Weight);
    ++n;
  });
  p.u32(6 * n);
}

void putActorLoads(Put& p, const World& w) {
  const std::size_t start = p.pos;
  detail::putSourceEquipmentSpan(p, w);
  const bool equipment = p.pos != start;
  for (const Entity& e : w.entities) {
    if (!e.ActorLoad.Present) continue;
    p.u32(e.ID);
    p.i16(e.ActorLoad.OwnWeight);
    p.flag(e.ActorLoad.ContainerPresent);
    p.u32(e.ActorLoad.InsertIndex);
    p.i32(e.ActorLoad.Accumulator);
    putSourceActor(std::span(p.b).subspan(p.pos, kSourceActorBytes), e.ActorLoad.Source);
    p.pos += kSourceActorBytes;
  }
  const std::uint32_t len = static_cast<std::uint32_t>(p.pos - start);
  p.u32(len | (equipment ? 0x80000000u : 0));
}

void putFixedRegion(Bytes& b, const World& w, std::size_t len) {
  Put p{b, 0};
  const std::uint64_t cells = detail::formCells(w.bounds.Width, w.bounds.Height);
  p.u8(kCoreVersion);
  p.u64(w.tick);
  p.u64(w.rng.state);
  p.i32(w.bounds.Width);
  p.i32(w.bounds.Height);
  p.u32(static_cast<std::uint32_t>(w.entities.size()));
  p.u8(static_cast<std::uint8_t>((w.mode & 0x3F) | (w.rng.original ? 0x40 : 0) |
                                 (w.safeMode ? 0x80 : 0)));
  p.u32(static_cast<std::uint32_t>(cells));
  for (const auto* plane : {&w.grid, &w.cost, &w.height}) {
    std::copy(plane->begin(), plane->end(), b.begin() + static_cast<std::ptrdiff_t>(p.pos));
    p.pos += plane->size();
  }
  for (const Entity& e : w.entities) putEntity(p, e);
  for (const auto& route : w.routes) {
    p.u32(static_cast<std::uint32_t>(route.size()));
    for (const Cell& c : route) {
      p.i32(c.X);
      p.i32(c.Y);
    }
  }
  p.u32(static_cast<std::uint32_t>(w.groups.size()));
  for (const GroupAI& g : w.groups) {
    p.u32(g.owner);
    p.u32(g.group);
    p.u8(g.base);
    p.u8(g.order);
    p.i32(g.commandedX);
    p.i32(g.commandedY);
  }
  p.u32(static_cast<std::uint32_t>(w.sacks.size()));
  for (const Sack& s : w.sacks) {
    p.i32(s.X);
    p.i32(s.Y);
    p.u32(s.Gold);
    p.u32(static_cast<std::uint32_t>(s.Items.size()));
    for (std::uint16_t code : s.Items) p.u16(code);
  }
  for (const auto& stacks : w.carried) {
    std::uint64_t count = 0;
    for (const ItemStack& s : stacks) count += s.Count;
    p.u32(static_cast<std::uint32_t>(count));
    for (const ItemStack& s : stacks) {
      for (std::uint32_t i = 0; i < s.Count; ++i) p.u16(s.Item.Code);
    }
  }
  for (const WornSlots& row : w.equipment) {
    for (const ItemInstance& item : row) p.u16(item.Code);
  }
  for (const Entity& e : w.entities) {
    p.i32(e.TypeID);
    p.i32(e.GoldChance);
    p.i32(e.TreasureMin);
    p.i32(e.TreasureMax);
  }
  for (std::uint32_t purse : w.purses) p.u32(purse);
  p.u16(static_cast<std::uint16_t>(w.spells.size()));
  for (const SpellRule& r : w.spells) putSpell(p, r);
  p.u16(static_cast<std::uint16_t>(w.itemWeights.size()));
  for (const ItemWeight& iw : w.itemWeights) {
    p.u16(iw.Code);
    p.i32(iw.Weight);
  }
  putCasting(p, w);
  for (std::uint8_t f : w.formations) p.u8(f);
  p.u32(static_cast<std::uint32_t>(w.cellTails.size()));
  for (const detail::CellTail& t : w.cellTails) {
    p.u16(t.Key);
    for (std::uint8_t v : t.Bytes) p.u8(v);
  }
  p.u32(static_cast<std::uint32_t>(w.structures.size()));
  for (const Structure& s : w.structures) {
    p.u32(s.ID);
    p.u16(s.Field42);
    p.u16(s.MaxHealth);
    p.i32(s.Col);
    p.i32(s.Row);
    p.u8(s.Width);
    p.u8(s.Height);
    p.u32(s.Attach);
  }
  putItemState(p, w);
  p.u32(static_cast<std::uint32_t>(w.scrollCasts.size()));
  for (const ScrollCast& s : w.scrollCasts) {
    p.u32(s.Caster);
    p.u32(s.Target);
    p.i32(s.X);
    p.i32(s.Y);
    p.u16(s.Index);
    p.u8(static_cast<std::uint8_t>((s.AtCell ? 1 : 0) | (s.Started ? 2 : 0) | (s.Queued ? 4 : 0)));
    p.u8(s.Remaining);
    detail::putItem(p, s.Item);
  }
  p.pos = encodeScript(w, p.b, p.pos);
  putOriginalDead(p, w);
  putInstanceWeights(p, w);
  putActorLoads(p, w);
  const std::size_t relations_at = len - kRelationBytes;
  std::copy(w.relations.cells.begin(),
            w.relations.cells.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                            w.relations.cells.size(), kRelationBytes)),
            b.begin() + static_cast<std::ptrdiff_t>(relations_at));
}

void appendFooter(Bytes& b, const Bytes& payload) {
  b.insert(b.end(), payload.begin(), payload.end());
  detail::appendU32(b, static_cast<std::uint32_t>(payload.size()));
}

Bytes nativeStrides(const World& w) {
  Bytes out;
  std::uint32_t n = 0;
  for (const Entity& e : w.entities) n += e.Stride.Present ? 1 : 0;
  if (n == 0) return out;
  detail::appendU32(out, n);
  for (const Entity& e : w.entities) {
    if (!e.Stride.Present) continue;
    const NativeStride& s = e.Stride;
    detail::appendU32(out, e.ID);
    for (std::int32_t v : {s.FromX, s.FromY, s.ToX, s.ToY}) {
      detail::appendU32(out, static_cast<std::uint32_t>(v));
    }
    out.push_back(s.Rate);
    out.push_back(static_cast<std::uint8_t>(s.StepX));
    out.push_back(static_cast<std::uint8_t>(s.StepY));
    out.push_back(s.Direction);
  }
  return out;
}

Bytes savedCellPlanes(const World& w) {
  Bytes out;
  if (!w.savedCellPlanes) return out;
  const SavedCellPlanes& s = *w.savedCellPlanes;
  out.reserve(kSavedCellPlanesLen);
  for (const auto* plane : {&s.Cost, &s.Static, &s.Dynamic, &s.Height, &s.CostKnown}) {
    out.insert(out.end(), plane->begin(), plane->end());
  }
  out.insert(out.end(), s.Costs.begin(), s.Costs.end());
  return out;
}

Bytes groupRoam(const World& w) {
  Bytes out;
  for (const GroupAI& g : w.groups) {
    if (g.roamCounter == 0) continue;
    detail::appendU32(out, g.owner);
    detail::appendU32(out, g.group);
    out.push_back(g.roamCounter);
  }
  return out;
}

Bytes scorched(const World& w) {
  Bytes out;
  for (std::uint16_t c : w.scorchedCells) detail::appendU16(out, c);
  return out;
}

Bytes structureUses(const World& w) {
  Bytes out;
  std::uint32_t kinds = 0;
  for (const Structure& s : w.structures) kinds += s.Kind != 0 ? 1 : 0;
  if (kinds == 0 && w.structureUses.empty()) return out;
  detail::appendU32(out, kinds);
  for (const Structure& s : w.structures) {
    if (s.Kind == 0) continue;
    detail::appendU32(out, s.ID);
    detail::appendU16(out, s.Kind);
    detail::appendU32(out, static_cast<std::uint32_t>(s.UseAmount));
  }
  detail::appendU32(out, static_cast<std::uint32_t>(w.structureUses.size()));
  for (const StructureUse& u : w.structureUses) {
    detail::appendU32(out, u.Entity);
    detail::appendU32(out, u.Structure);
  }
  return out;
}

// Appends what a topic's writer wrote.
void appendWritten(Bytes& b, const bytesio::Writer& out) {
  b.insert(b.end(), out.data().begin(), out.data().end());
}

void appendTail(Bytes& b, const World& w) {
  bytesio::Writer clock;
  appendSessionClock(w, clock);
  appendWritten(b, clock);
  appendFooter(b, savedGroupsPayload(w));
  appendFooter(b, savedStructureBody(w));
  appendFooter(b, savedGroupPlayerPayload(w));
  appendFooter(b, nativeStrides(w));
  appendFooter(b, savedMotionPayload(w));
  appendFooter(b, savedCellPlanes(w));
  appendSavedObjects(w, b);
  b = appendCarriedResumeState(w, std::move(b));
  bytesio::Writer clocks;
  appendActionClocks(w, clocks);
  appendWritten(b, clocks);
  appendFooter(b, groupRoam(w));
  appendFooter(b, scorched(w));
  appendFooter(b, structureUses(w));
  appendFooter(b, savedFormationsPayload(w));
  b = appendSavedWorldEffects(w, std::move(b));
  appendAttackNotices(w, b);
  detail::appendU64(b, w.entityIDFloor);
  b = appendSpellDeliveries(w, std::move(b));
}

}  // namespace

Bytes encodePlayInto(const World& w, Bytes buffer) {
  const std::size_t len = binaryBodyLen(w);
  if (buffer.capacity() < len) {
    Bytes fresh;
    fresh.reserve(3 * len + (w.savedCellPlanes ? kSavedCellPlanesLen + 4 : 0));
    buffer = std::move(fresh);
  }
  buffer.assign(len, 0);
  putFixedRegion(buffer, w, len);
  appendTail(buffer, w);
  return buffer;
}

Result<Bytes> encodeInto(const World& w, Bytes buffer) {
  Bytes form = encodePlayInto(w, std::move(buffer));
  VM_TRY(form, appendAutoHealing(w, std::move(form)));
  VM_TRY(form, appendSavedSpellGraph(w, std::move(form)));
  VM_TRY(form, appendCurrentTerminalActors(w, std::move(form)));
  VM_TRY(form, appendStructureBlocking(w, std::move(form)));
  VM_TRY(form, appendTactical(w, std::move(form)));
  VM_TRY(form, appendPendingOrders(w, std::move(form)));
  VM_TRY(form, appendCreatureSpells(w, std::move(form)));
  VM_TRY(form, appendAreaCosts(w, std::move(form)));
  VM_TRY(form, appendNativeTraining(w, std::move(form)));
  VM_TRY(form, appendKES2ScriptState(w, std::move(form)));
  VM_TRY(form, appendNativeClasses(w, std::move(form)));
  VM_TRY(form, appendBookSelections(w, std::move(form)));
  VM_TRY(form, appendNativeActorBases(w, std::move(form)));
  VM_TRY(form, appendPlayerParticipants(w, std::move(form)));
  VM_TRY(form, appendNativeLiveBlocks(w, std::move(form)));
  VM_TRY(form, appendNativeItemRecords(w, std::move(form)));
  VM_TRY(form, appendNativeScalars(w, std::move(form)));
  VM_TRY(form, appendTurnStates(w, std::move(form)));
  VM_TRY(form, appendEscortResidues(w, std::move(form)));
  VM_TRY(form, appendPursuitSearches(w, std::move(form)));
  VM_TRY(form, appendHeldOrders(w, std::move(form)));
  VM_TRY(form, appendSpeedModifiers(w, std::move(form)));
  VM_TRY(form, appendBodyReferences(w, std::move(form)));
  VM_TRY(form, appendAutoCastSettings(w, std::move(form)));
  VM_TRY(form, appendMovers(w, std::move(form)));
  VM_TRY(form, appendOriginalDeadHealth(w, std::move(form)));
  VM_TRY(form, appendWalkClaims(w, std::move(form)));
  VM_TRY(form, appendFlightRuns(w, std::move(form)));
  VM_TRY(form, appendMoverRadii(w, std::move(form)));
  VM_TRY(form, appendPassiveBodies(w, std::move(form)));
  VM_TRY(form, appendRuntimeIDs(w, std::move(form)));
  VM_TRY(form, appendScriptSlots(w, std::move(form)));
  VM_TRY(form, appendTokenRows(w, std::move(form)));
  VM_TRY(form, appendSummonKeys(w, std::move(form)));
  VM_TRY(form, appendRewardMarks(w, std::move(form)));
  VM_TRY(form, appendExtendedScript(w, std::move(form)));
  VM_TRY(form, appendDeathItems(w, std::move(form)));
  VM_TRY(form, appendBuildingCasters(w, std::move(form)));
  VM_TRY(form, appendVictimKinds(w, std::move(form)));
  VM_TRY(form, appendPurses(w, std::move(form)));
  VM_TRY(form, appendDeadRanks(w, std::move(form)));
  VM_TRY(form, appendActorKinds(w, std::move(form)));
  VM_TRY(form, appendBeyondBooks(w, std::move(form)));
  VM_TRY(form, appendAreaHitCounts(w, std::move(form)));
  VM_TRY(form, appendWideRegisters(w, std::move(form)));
  VM_TRY(form, appendStructureOwners(w, std::move(form)));
  VM_TRY(form, appendScriptGlobals(w, std::move(form)));
  VM_TRY(form, appendWalkRefresh(w, std::move(form)));
  VM_TRY(form, appendOutposts(w, std::move(form)));
  return appendCorpseDecayed(w, std::move(form));
}

Result<Bytes> MarshalBinary(const World& w) {
  return MarshalBinaryInto(w, {});
}

Result<Bytes> MarshalBinaryInto(const World& w, Bytes buffer) {
  if (auto err = detail::marshalFault(w)) return errs::fail(*err);
  return encodeInto(w, std::move(buffer));
}

std::uint64_t Hash(const World& w) {
  auto buf = takeHashBuffer();
  auto form = encodeInto(w, std::move(*buf));
  *buf = form ? std::move(*form) : encodePlayInto(w, {});
  const std::uint64_t h = fnv1a(*buf);
  returnHashBuffer(std::move(buf));
  return h;
}

}  // namespace vellmark::sim
