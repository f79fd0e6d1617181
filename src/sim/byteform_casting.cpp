// The casting blocks of the core byte form. The writers sit with the rest of the core form's
// writer; the readers here check every count against the bytes left and every record against
// the casting code's invariants.
#include "sim/byteform_casting.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"
#include "sim/castadmission.h"
#include "sim/scrolls.h"
#include "sim/spellarms.h"
#include "sim/spellformula.h"
#include "sim/tables.h"

namespace vellmark::sim {

using gofmt::errorf;
using namespace detail;

namespace {

constexpr std::size_t kPendingCastSize = 12;
constexpr std::size_t kBookCastSize = 24;
constexpr std::size_t kAreaHeadSize = 26;
constexpr std::size_t kAttachedSize = 19;
constexpr std::size_t kScrollHeadSize = 20;
constexpr int kMostLegacyPerCell = 6;

std::unexpected<Error> truncated(std::string_view piece, std::uint64_t needs, std::size_t left) {
  return errs::fail(
      errorf("sim: byte form truncated: %s needs %d byte(s), %d left", piece, needs, left));
}

// A flag byte: 0 or 1.
bool flagOf(std::uint8_t v, bool& out) {
  out = v == 1;
  return v <= 1;
}

// Whether legacy effects of the spell may pile up past six on one cell.
bool legacyStacks(std::span<const SpellRule> spells, std::uint16_t spell) {
  const auto row = std::ranges::find(spells, spell, &SpellRule::ID);
  const std::uint16_t arm = row != spells.end() ? ArmID(*row) : spell;
  const AreaArmRow* area = areaArmRow(arm);
  return area != nullptr && area->stacks;
}

// An attached effect without a spell is one of the potions' own kinds.
bool spellessEffect(const AttachedEffect& fx) {
  const bool kind = fx.Kind == 4 || fx.Kind == 12 || fx.Kind == 13;
  return !fx.HasCaster && fx.Caster == 0 && kind && (fx.Mode == 1 || fx.Mode == 2);
}

struct CastingReader {
  bool arm_rows;
  const std::vector<SpellRule>& spells;
  bytesio::Reader r;
  CastingBlock out;
  std::int64_t last_legacy_key = -1;
  int legacy_run = 0;

  Status pendingCasts() {
    std::uint32_t count = 0;
    if (!r.u32(count)) return truncated("the pending-cast count", 4, r.remaining());
    if (r.remaining() / kPendingCastSize < count) {
      return errs::fail(
          errorf("sim: byte form declares %d pending cast(s) beyond the section", count));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      detail::ScriptCast s;
      std::uint8_t at = 0;
      r.u8(s.FromX);
      r.u8(s.FromY);
      r.u8(s.ToX);
      r.u8(s.ToY);
      r.u8(s.Spell);
      r.u16(s.Power);
      r.u32(s.Target);
      r.u8(at);
      if (s.Spell == 0) return errs::fail(errorf("sim: pending cast %d names spell id 0", i));
      if (!flagOf(at, s.AtUnit)) {
        return errs::fail(errorf("sim: pending cast %d target flag is %d, want 0 or 1", i, at));
      }
      out.casts.push_back(s);
    }
    return {};
  }

  Status bookCast() {
    if (!r.can(kBookCastSize)) return truncated("a book-cast record", kBookCastSize, r.remaining());
    const std::size_t k = out.books.size();
    BookCast b;
    std::uint8_t at = 0, complete = 0, retained = 0;
    r.u32(b.Caster);
    r.u32(b.Target);
    r.u16(b.Spell);
    r.i32(b.X);
    r.i32(b.Y);
    r.u8(b.Remaining);
    r.u8(at);
    r.u8(b.Phase);
    r.u8(b.Progress);
    r.u8(complete);
    r.u8(retained);
    if (!flagOf(at, b.AtCell)) {
      return errs::fail(errorf("sim: book cast %d has invalid target flag", k));
    }
    if (!flagOf(complete, b.Complete)) {
      return errs::fail(errorf("sim: book cast %d has invalid completion flag", k));
    }
    if (!flagOf(retained, b.Retained)) {
      return errs::fail(errorf("sim: book cast %d has invalid retained flag", k));
    }
    if (b.Spell == 0 || (!out.books.empty() && b.Caster <= out.books.back().Caster)) {
      return errs::fail(errorf("sim: book cast %d has empty or unordered state", k));
    }
    if (const std::string fault = bookCastFault(b); !fault.empty()) {
      return errs::fail(errorf("sim: book cast %d: %s", k, fault));
    }
    out.books.push_back(b);
    return {};
  }

  Status areaEffect(std::size_t j) {
    if (!r.can(kAreaHeadSize)) {
      return truncated("an area-effect head", kAreaHeadSize, r.remaining());
    }
    CellEffect fx;
    std::uint8_t has_caster = 0;
    std::uint16_t cells = 0;
    r.u16(fx.Key);
    r.u16(fx.Spell);
    r.u16(fx.Remaining);
    r.u32(fx.Caster);
    r.u8(has_caster);
    r.u16(fx.Power);
    r.u8(fx.Mode);
    r.u8(fx.Phase);
    r.u8(fx.Direction);
    r.i32(fx.DamageMin);
    r.i32(fx.DamageMax);
    r.u16(cells);
    if (!flagOf(has_caster, fx.HasCaster)) {
      return errs::fail(errorf("sim: area effect %d has invalid caster flag", j));
    }
    const std::uint64_t list = 2 * std::uint64_t{cells};
    if (!r.can(list)) return truncated("an area-effect cell list", list, r.remaining());
    fx.Cells.reserve(cells);
    for (std::uint16_t c = 0; c < cells; ++c) {
      std::uint16_t cell = 0;
      r.u16(cell);
      if (!fx.Cells.empty() && cell <= fx.Cells.back()) {
        return errs::fail(errorf("sim: area effect %d cell list is not strictly ascending", j));
      }
      fx.Cells.push_back(cell);
    }
    if (fx.Spell == 0) return errs::fail(errorf("sim: area effect %d names spell id 0", j));
    if (fx.Mode == 0) {
      if (fx.Key < last_legacy_key) {
        return errs::fail(Error("sim: legacy area effects are not in ascending key order"));
      }
      legacy_run = fx.Key == last_legacy_key ? legacy_run + 1 : 1;
      last_legacy_key = fx.Key;
      if (legacy_run > kMostLegacyPerCell && !legacyStacks(spells, fx.Spell)) {
        return errs::fail(Error("sim: a cell holds more than six legacy effects"));
      }
    }
    out.effects.push_back(std::move(fx));
    return {};
  }

  Status attachedEffect() {
    if (!r.can(kAttachedSize)) {
      return truncated("an attached-effect record", kAttachedSize, r.remaining());
    }
    const std::size_t l = out.attached.size();
    AttachedEffect fx;
    std::uint8_t has_caster = 0;
    r.u32(fx.Target);
    r.u32(fx.Caster);
    r.u8(has_caster);
    r.u16(fx.Spell);
    r.u8(fx.Kind);
    r.u8(fx.Mode);
    r.i32(fx.Magnitude);
    r.u16(fx.Remaining);
    if (!flagOf(has_caster, fx.HasCaster)) {
      return errs::fail(errorf("sim: attached effect %d has invalid caster flag", l));
    }
    const bool empty_kind = fx.Kind == 0 && !blankEffectRowOf(arm_rows, spells, fx.Spell);
    if (empty_kind || (fx.Spell == 0 && !spellessEffect(fx))) {
      return errs::fail(errorf("sim: attached effect %d has an empty field", l));
    }
    if (!out.attached.empty()) {
      const AttachedEffect& prev = out.attached.back();
      if (fx.Target < prev.Target || (fx.Target == prev.Target && fx.Spell <= prev.Spell)) {
        return errs::fail(Error("sim: attached effects are not strictly ordered"));
      }
    }
    out.attached.push_back(fx);
    return {};
  }

  Status states() {
    std::uint32_t count = 0;
    if (!r.u32(count)) return truncated("the area-effect count", 4, r.remaining());
    for (std::uint32_t j = 0; j < count; ++j) {
      std::uint8_t tag = 0;
      if (!r.u8(tag)) return truncated("a casting-state tag", 1, r.remaining());
      const bool no_area = out.effects.empty();
      const bool no_attached = out.attached.empty();
      if (tag == 3 && no_area && no_attached) {
        VM_CHECK(bookCast());
      } else if (tag == 1 && no_attached) {
        VM_CHECK(areaEffect(j));
      } else if (tag == 2) {
        VM_CHECK(attachedEffect());
      } else {
        return errs::fail(
            errorf("sim: casting state %d has invalid or out-of-order tag %d", j, tag));
      }
    }
    return {};
  }
};

}  // namespace

Result<CastingBlock> decodeCasting(bool arm_rows, ByteSpan b,
                                   const std::vector<SpellRule>& spells) {
  CastingReader c{.arm_rows = arm_rows, .spells = spells, .r = bytesio::Reader(b)};
  VM_CHECK(c.pendingCasts());
  VM_CHECK(c.states());
  c.out.used = c.r.pos();
  return std::move(c.out);
}

std::string bookCastFault(const BookCast& b) {
  if (b.Progress > 3) return gofmt::sprintf("retry progress is %d, want 0..3", b.Progress);
  if (b.AtCell && b.Target != 0) return "cell-target form carries a unit target";
  const bool settled = b.Complete && b.Retained && b.Progress == 0;
  switch (b.Phase) {
    case bookPending:
      if (b.Remaining != 0) return "pending phase carries a countdown";
      if (b.Progress != 0 && !b.Complete) return "incomplete pending phase carries retry progress";
      if (!b.Retained) return "pending phase is not retained";
      return "";
    case bookCharging:
      if (b.Remaining == 0) return "charging phase has no countdown";
      if (b.Progress != 0 || b.Complete) return "charging phase carries completion residue";
      return "";
    case bookRelaxing:
      if (b.Remaining != 0 && settled) return "";
      return "relaxing phase has inconsistent countdown, completion or retention";
    case bookBoundary:
    case bookBoundaryLast:
      if (b.Remaining == 0 && settled) return "";
      return "boundary phase has inconsistent countdown, completion or retention";
    case bookApproach:
      if (b.Remaining == 0 && !b.Complete && b.Retained && b.Progress == 0 && !b.Paid) return "";
      return "approach phase has inconsistent countdown, completion or retention";
    default:
      return gofmt::sprintf("phase is %d, want 0..5", b.Phase);
  }
}

Result<Decoded<std::vector<ScrollCast>>> decodeScrolls(ByteSpan b, std::span<const Entity> entities,
                                                       std::int32_t width, std::int32_t height,
                                                       std::span<const SpellRule> spells) {
  if (b.size() < 4) return failText("sim: truncated scroll count");
  const std::uint64_t count = rd32(b, 0);
  if (count > 2 * std::uint64_t{entities.size()} || count > (b.size() - 4) / kScrollHeadSize) {
    return errs::fail(errorf("sim: invalid scroll count %d", count));
  }
  std::size_t off = 4;
  std::vector<ScrollCast> out;
  out.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    if (b.size() - off < kScrollHeadSize) return failText("sim: truncated scroll record");
    ScrollCast s;
    s.Caster = rd32(b, off);
    s.Target = rd32(b, off + 4);
    s.X = rdi32(b, off + 8);
    s.Y = rdi32(b, off + 12);
    s.Index = rd16(b, off + 16);
    const std::uint8_t flags = b[off + 18];
    s.Remaining = b[off + 19];
    off += kScrollHeadSize;
    s.AtCell = (flags & 1) != 0;
    s.Started = (flags & 2) != 0;
    s.Queued = (flags & 4) != 0;
    const bool lifecycle_ok =
        flags <= 7 && !(s.AtCell && s.Target != 0) && !(s.Started && s.Remaining == 0) &&
        !(!s.Started && s.Remaining > 1) && !(s.Queued && (s.Started || s.Remaining != 0));
    if (!lifecycle_ok) return failText("sim: invalid scroll lifecycle");
    const std::int64_t caster = indexOfEntity(entities, s.Caster);
    if (caster < 0) return failText("sim: invalid scroll caster");
    const Entity& c = entities[static_cast<std::size_t>(caster)];
    if (!(c.Undying || c.HP > 0) || c.OffMap) return failText("sim: invalid scroll caster");
    if (!out.empty()) {
      const ScrollCast& prev = out.back();
      const bool follows =
          s.Caster > prev.Caster || (s.Caster == prev.Caster && s.Queued && !prev.Queued);
      if (!follows) return failText("sim: unordered scroll casters");
    }
    if (s.X < 0 || s.Y < 0 || s.X >= width || s.Y >= height) {
      return failText("sim: scroll outside map");
    }
    VM_TRY(auto item, decodeItemBytes(b.subspan(off), "reserved scroll"));
    off += item.used;
    s.Item = std::move(item.value);
    const auto use = usableScroll(s.Item);
    const auto row = use ? std::ranges::find(spells, use->Spell, &SpellRule::ID) : spells.end();
    if (row == spells.end() || !ruleApplies(*row) || (s.AtCell && row->TargetsUnit)) {
      return failText("sim: invalid reserved scroll");
    }
    out.push_back(std::move(s));
  }
  return Decoded<std::vector<ScrollCast>>{std::move(out), off};
}

}  // namespace vellmark::sim
