// The script's sections of the byte form besides the second game's state: instant slots (129),
// the extended program (133), wide registers (142) and script globals (144). Every reader
// decodes the inner form into a working copy, applies its section there and, unless the form is
// proven, re-encodes the copy and compares it with the input before it replaces the world.
#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"
#include "sim/scriptbinary.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kSlotVersion = 129;
constexpr std::uint8_t kExtendedVersion = 133;
constexpr std::uint8_t kWideVersion = 142;
constexpr std::uint8_t kGlobalVersion = 144;

constexpr const char* kSlotRefusal = "malformed script slot section";
constexpr const char* kExtendedRefusal = "malformed extended script section";
constexpr const char* kWideRefusal = "malformed wide-register section";
constexpr const char* kGlobalRefusal = "malformed script-global section";

std::uint32_t u32At(ByteSpan b, std::size_t off) {
  return bytesio::le32(b.data() + off);
}

std::int32_t i32At(ByteSpan b, std::size_t off) {
  return static_cast<std::int32_t>(bytesio::le32(b.data() + off));
}

void appendI32(Bytes& b, std::int32_t v) {
  detail::appendU32(b, static_cast<std::uint32_t>(v));
}

// The inner form of an opened section, with its first byte set back.
Bytes innerForm(ByteSpan form, const Opened& o) {
  Bytes inner(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(o.payloadStart));
  inner[0] = o.inner;
  return inner;
}

std::vector<std::uint32_t> lateChecks(const Script& s) {
  std::vector<std::uint32_t> late;
  for (std::size_t i = 0; i < s.Checks().size(); ++i) {
    if (s.Checks()[i].Late) late.push_back(static_cast<std::uint32_t>(i));
  }
  return late;
}

// Reads a late list of `count` strictly ascending indices below `checks`; none when malformed.
std::optional<std::vector<std::uint32_t>> readLate(ByteSpan b, std::size_t off, std::uint64_t count,
                                                   std::size_t checks) {
  std::vector<std::uint32_t> out;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint32_t i = u32At(b, off + 4 * k);
    if (i >= checks || (!out.empty() && i <= out.back())) return std::nullopt;
    out.push_back(i);
  }
  return out;
}

// The preset value of a wide register: the profile's seed, else 0.
std::int32_t wideDefault(const World& w, std::int64_t reg) {
  const ScriptSeed& seed = w.game.scriptSeed;
  return seed.value != 0 && reg == seed.seedRegister ? seed.value : 0;
}

Status prove(World& w, World& copy, ByteSpan form, bool proven, const char* refusal) {
  if (!marshalsTo(copy, form, proven)) return errs::fail(refusal);
  w = std::move(copy);
  return {};
}

}  // namespace

// 129: the record slots of a plain second-game program's instants.

Result<Bytes> appendScriptSlots(const World& w, Bytes form) {
  if (!w.script || w.script->Extended()) return form;
  const auto& instants = w.script->Instants();
  if (std::none_of(instants.begin(), instants.end(),
                   [](const ScriptInstant& in) { return in.Slot != 0; })) {
    return form;
  }
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, static_cast<std::uint32_t>(instants.size()));
  for (const ScriptInstant& in : instants) appendI32(form, in.Slot);
  return endWrapper(std::move(form), prior, inner_len, kSlotVersion);
}

Status unmarshalScriptSlots(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kSlotVersion);
  if (!o.ok) return errs::fail(kSlotRefusal);
  const ByteSpan body = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  if (body.size() < 4) return errs::fail(kSlotRefusal);
  const std::uint64_t d = u32At(body, 0);
  if (body.size() != 4 + 4 * d) return errs::fail(kSlotRefusal);
  World copy = w;
  VM_CHECK(unmarshalForm(copy, innerForm(form, o), proven));
  if (!copy.script || !HoldsScriptState(copy.script->Dialect()) ||
      copy.script->Instants().size() != d) {
    return errs::fail(kSlotRefusal);
  }
  std::vector<ScriptInstant> instants = copy.script->Instants();
  for (std::size_t i = 0; i < instants.size(); ++i) {
    const std::int32_t slot = i32At(body, 4 + 4 * i);
    if (slot < 0) return errs::fail(kSlotRefusal);
    instants[i].Slot = slot;
  }
  VM_TRY(copy.script,
         NewKES2Script(copy.script->Checks(), std::move(instants), copy.script->Triggers()));
  return prove(w, copy, form, proven, kSlotRefusal);
}

// 133: the extended program with its conditions, actions and state.

Result<Bytes> appendExtendedScript(const World& w, Bytes form) {
  if (!w.script || !w.script->Extended()) return form;
  const Script& s = *w.script;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, s.Variables());
  detail::appendU32(form, static_cast<std::uint32_t>(s.Checks().size()));
  detail::appendU32(form, static_cast<std::uint32_t>(s.Instants().size()));
  detail::appendU32(form, static_cast<std::uint32_t>(s.Triggers().size()));
  const std::size_t records = kScriptCheckRecord * s.Checks().size() +
                              kScriptInstantRecord * s.Instants().size() +
                              kScriptTriggerRecord * s.Triggers().size();
  const std::size_t at = form.size();
  form.resize(at + records, 0);
  putScriptRecords(form, at, s.Checks(), s.Instants(), s.Triggers());
  for (const ScriptTrigger& t : s.Triggers()) {
    detail::appendU32(form, static_cast<std::uint32_t>(t.Conditions.size()));
    detail::appendU32(form, static_cast<std::uint32_t>(t.Actions.size()));
    for (const ScriptPair& p : t.Conditions) {
      detail::appendU32(form, p.Group);
      appendI32(form, p.Left);
      appendI32(form, p.Right);
      appendI32(form, p.Cmp);
    }
    for (std::int32_t a : t.Actions) appendI32(form, a);
  }
  for (std::int32_t r : w.scriptResults) appendI32(form, r);
  for (std::int32_t v : w.scriptVars) appendI32(form, v);
  detail::appendU32(form, static_cast<std::uint32_t>(w.latchTail.size()));
  form.insert(form.end(), w.latchTail.begin(), w.latchTail.end());
  const std::vector<std::uint32_t> late = lateChecks(s);
  if (!late.empty()) {
    detail::appendU32(form, static_cast<std::uint32_t>(late.size()));
    for (std::uint32_t i : late) detail::appendU32(form, i);
  }
  if (std::any_of(w.scriptCells.begin(), w.scriptCells.end(),
                  [](const ScriptCell& c) { return c.Seen; })) {
    appendI32(form, -1);
    for (const ScriptCell& c : w.scriptCells) {
      appendI32(form, c.X);
      appendI32(form, c.Y);
      detail::appendU32(form, c.Seen ? 1 : 0);
    }
  }
  return endWrapper(std::move(form), prior, inner_len, kExtendedVersion);
}

Status unmarshalExtendedScript(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kExtendedVersion);
  if (!o.ok) return errs::fail(kExtendedRefusal);
  const ByteSpan body = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  // 1: every count is checked against the bytes left before anything is read or allocated.
  if (body.size() < 16) return errs::fail(kExtendedRefusal);
  const std::uint64_t variables = u32At(body, 0);
  const std::uint64_t c = u32At(body, 4);
  const std::uint64_t d = u32At(body, 8);
  const std::uint64_t t = u32At(body, 12);
  std::uint64_t off =
      16 + kScriptCheckRecord * c + kScriptInstantRecord * d + kScriptTriggerRecord * t;
  if (off > body.size()) return errs::fail(kExtendedRefusal);
  VM_TRY(ScriptRecords records, readScriptRecords(body.subspan(16), c, d, t));
  // 2.
  auto left = [&](std::uint64_t n) { return off <= body.size() && body.size() - off >= n; };
  for (ScriptTrigger& tr : records.triggers) {
    if (!left(8)) return errs::fail(kExtendedRefusal);
    const std::uint64_t m = u32At(body, static_cast<std::size_t>(off));
    const std::uint64_t a = u32At(body, static_cast<std::size_t>(off + 4));
    off += 8;
    if (m > body.size() || a > body.size() || !left(16 * m + 4 * a)) {
      return errs::fail(kExtendedRefusal);
    }
    for (std::uint64_t k = 0; k < m; ++k, off += 16) {
      const auto at = static_cast<std::size_t>(off);
      tr.Conditions.push_back(
          {i32At(body, at + 4), i32At(body, at + 8), i32At(body, at + 12), true, u32At(body, at)});
    }
    for (std::uint64_t k = 0; k < a; ++k, off += 4) {
      tr.Actions.push_back(i32At(body, static_cast<std::size_t>(off)));
    }
  }
  // 3.
  const std::uint64_t wide = variables > kRegisters ? variables - kRegisters : 0;
  if (variables > body.size() || !left(4 * c + 4 * wide + 4)) return errs::fail(kExtendedRefusal);
  ScriptExtendedState state;
  for (std::uint64_t k = 0; k < c; ++k, off += 4) {
    state.Results.push_back(i32At(body, static_cast<std::size_t>(off)));
  }
  for (std::uint64_t k = 0; k < wide; ++k, off += 4) {
    state.Variables.push_back(i32At(body, static_cast<std::size_t>(off)));
  }
  const std::uint64_t n = u32At(body, static_cast<std::size_t>(off));
  off += 4;
  if (!left(n)) return errs::fail(kExtendedRefusal);
  state.Latches.assign(body.begin() + static_cast<std::ptrdiff_t>(off),
                       body.begin() + static_cast<std::ptrdiff_t>(off + n));
  off += n;
  // 4.
  bool late_read = false;
  while (off < body.size()) {
    if (!left(4)) return errs::fail(kExtendedRefusal);
    const std::int32_t v = i32At(body, static_cast<std::size_t>(off));
    off += 4;
    if (v == -1) {
      if (body.size() - off != 12 * c) return errs::fail(kExtendedRefusal);
      for (std::uint64_t k = 0; k < c; ++k, off += 12) {
        const auto at = static_cast<std::size_t>(off);
        const std::int32_t seen = i32At(body, at + 8);
        if (seen > 1) return errs::fail(kExtendedRefusal);
        state.Cells.push_back({i32At(body, at), i32At(body, at + 4), seen == 1});
      }
      break;
    }
    if (late_read || v < 1 || static_cast<std::uint64_t>(v) > c ||
        !left(4 * static_cast<std::uint64_t>(v))) {
      return errs::fail(kExtendedRefusal);
    }
    const auto late = readLate(body, static_cast<std::size_t>(off), static_cast<std::uint64_t>(v),
                               records.checks.size());
    if (!late) return errs::fail(kExtendedRefusal);
    for (std::uint32_t i : *late) records.checks[i].Late = true;
    off += 4 * static_cast<std::uint64_t>(v);
    late_read = true;
  }
  // 5.
  World copy = w;
  VM_CHECK(unmarshalForm(copy, innerForm(form, o), proven));
  if (copy.script && (copy.script->Extended() || !copy.script->Empty())) {
    return errs::fail(kExtendedRefusal);
  }
  const ScriptDialect dialect = dialectOf(copy.script.get());
  // 6.
  VM_TRY(copy.script, NewExtendedScript(dialect, static_cast<std::uint32_t>(variables),
                                        std::move(records.checks), std::move(records.instants),
                                        std::move(records.triggers)));
  copy.scriptResults.clear();
  copy.scriptVars.clear();
  copy.latchTail.clear();
  copy.scriptCells.clear();
  fitScriptState(copy);
  // 7.
  state.Globals = copy.globals;
  VM_CHECK(RestoreScriptExtendedState(copy, state));
  // 8.
  return prove(w, copy, form, proven, kExtendedRefusal);
}

// 142: the registers from 100 up that differ from their preset.

Result<Bytes> appendWideRegisters(const World& w, Bytes form) {
  if ((w.script && w.script->Extended()) || w.scriptVars.empty()) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.scriptVars.size(); ++i) {
    const std::int64_t reg = kRegisters + static_cast<std::int64_t>(i);
    if (w.scriptVars[i] == wideDefault(w, reg)) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(reg));
    appendI32(form, w.scriptVars[i]);
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kWideVersion);
}

Status unmarshalWideRegisters(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kWideVersion);
  if (!o.ok) return errs::fail(kWideRefusal);
  const ByteSpan body = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  if (body.empty() || body.size() % 8 != 0) return errs::fail(kWideRefusal);
  World copy = w;
  VM_CHECK(unmarshalForm(copy, innerForm(form, o), proven));
  if ((copy.script && copy.script->Extended()) || copy.scriptVars.empty()) {
    return errs::fail(kWideRefusal);
  }
  std::vector<std::int32_t> vars = copy.scriptVars;
  std::int64_t previous = -1;
  for (std::size_t off = 0; off < body.size(); off += 8) {
    const std::int64_t reg = u32At(body, off);
    const std::int32_t value = i32At(body, off + 4);
    if (reg <= previous || reg < kRegisters ||
        reg >= kRegisters + static_cast<std::int64_t>(vars.size()) ||
        value == wideDefault(copy, reg)) {
      return errs::fail(kWideRefusal);
    }
    vars[static_cast<std::size_t>(reg - kRegisters)] = value;
    previous = reg;
  }
  copy.scriptVars = std::move(vars);
  return prove(w, copy, form, proven, kWideRefusal);
}

// 144: the script globals.

Result<Bytes> appendScriptGlobals(const World& w, Bytes form) {
  if (w.globals.empty()) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (const ScriptGlobal& g : w.globals) {
    appendI32(form, g.ID);
    appendI32(form, g.Value);
  }
  return endWrapper(std::move(form), prior, inner_len, kGlobalVersion);
}

Status unmarshalScriptGlobals(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kGlobalVersion);
  if (!o.ok) return errs::fail(kGlobalRefusal);
  const ByteSpan body = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  if (body.empty() || body.size() % 8 != 0 || body.size() / 8 > 1024) {
    return errs::fail(kGlobalRefusal);
  }
  World copy = w;
  VM_CHECK(unmarshalForm(copy, innerForm(form, o), proven));
  std::vector<ScriptGlobal> globals;
  for (std::size_t off = 0; off < body.size(); off += 8) {
    globals.push_back({i32At(body, off), i32At(body, off + 4)});
  }
  if (!validScriptGlobals(globals)) return errs::fail(kGlobalRefusal);
  copy.globals = std::move(globals);
  return prove(w, copy, form, proven, kGlobalRefusal);
}

std::optional<Error> scriptFormFault(const World& w) {
  if (w.script && w.script->Extended()) {
    for (const ScriptInstant& in : w.script->Instants()) {
      // The extended section's instant records hold no slots, and the slot section reads only
      // plain programs: such a form could not be read back.
      if (in.Slot != 0) return Error("sim: an extended script's instants carry record slots");
    }
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
