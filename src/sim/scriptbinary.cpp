// The script's records and the core form's script section.
#include "sim/scriptbinary.h"

#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"

namespace vellmark::sim {
namespace {

using detail::Put;
using gofmt::errorf;

bool recordsWritten(const World& w) {
  return w.script && !w.script->Extended();
}

// A little-endian reader over records whose length the caller checked.
struct Rd {
  ByteSpan b;
  std::size_t pos = 0;
  std::uint8_t u8() { return b[pos++]; }
  std::uint16_t u16() {
    const std::uint16_t v = detail::rd16(b, pos);
    pos += 2;
    return v;
  }
  std::uint32_t u32() {
    const std::uint32_t v = detail::rd32(b, pos);
    pos += 4;
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
};

// A flag byte: 0 false, 1 true, anything else the record's error.
Result<bool> scriptFlag(std::uint8_t v, const char* kind, std::size_t index, const char* field) {
  if (v > 1) {
    return errs::fail(
        errorf("sim: script %s %d: %s byte is %d, want 0 or 1", kind, index, field, v));
  }
  return v == 1;
}

}  // namespace

std::size_t putScriptRecords(Bytes& b, std::size_t pos, const std::vector<ScriptCheck>& checks,
                             const std::vector<ScriptInstant>& instants,
                             const std::vector<ScriptTrigger>& triggers) {
  Put p{b, pos};
  for (const ScriptCheck& c : checks) {
    p.i32(c.Op);
    p.i32(c.Register);
    for (std::int32_t a : c.Args) p.i32(a);
    p.u32(c.Unit);
    p.u32(c.Unit2);
    p.flag(c.HasUnit);
    p.flag(c.HasUnit2);
    p.u32(c.Group);
    p.flag(c.HasGroup);
    p.u32(c.Player);
    p.u32(c.Player2);
    p.flag(c.HasPlayer);
    p.flag(c.HasPlayer2);
    p.u16(c.Item);
    p.flag(c.HasItem);
    p.u32(c.Structure);
    p.flag(c.HasStructure);
  }
  for (const ScriptInstant& c : instants) {
    p.i32(c.Op);
    for (std::int32_t a : c.Args) p.i32(a);
    p.u32(c.Unit);
    p.u32(c.Group);
    p.u32(c.Player);
    p.flag(c.HasUnit);
    p.flag(c.HasGroup);
    p.flag(c.HasPlayer);
    p.u32(c.Unit2);
    p.flag(c.HasUnit2);
    p.u16(c.Item);
    p.flag(c.HasItem);
    p.u32(c.Structure);
    p.flag(c.HasStructure);
  }
  for (const ScriptTrigger& t : triggers) {
    for (const ScriptPair& pair : t.Pairs) {
      p.i32(pair.Left);
      p.i32(pair.Right);
      p.i32(pair.Cmp);
      p.flag(pair.Used);
    }
    for (std::int32_t i : t.Instants) p.i32(i);
    p.flag(t.Once);
    p.i32(t.Latch);
  }
  return p.pos;
}

Result<ScriptRecords> readScriptRecords(ByteSpan b, std::size_t c, std::size_t d, std::size_t t) {
  ScriptRecords out;
  Rd r{b};
  out.checks.reserve(c);
  for (std::size_t i = 0; i < c; ++i) {
    ScriptCheck k;
    k.Op = r.i32();
    k.Register = r.i32();
    for (std::int32_t& a : k.Args) a = r.i32();
    k.Unit = r.u32();
    k.Unit2 = r.u32();
    VM_TRY(k.HasUnit, scriptFlag(r.u8(), "check", i, "unit presence"));
    VM_TRY(k.HasUnit2, scriptFlag(r.u8(), "check", i, "second unit presence"));
    k.Group = r.u32();
    VM_TRY(k.HasGroup, scriptFlag(r.u8(), "check", i, "group presence"));
    k.Player = r.u32();
    k.Player2 = r.u32();
    VM_TRY(k.HasPlayer, scriptFlag(r.u8(), "check", i, "player presence"));
    VM_TRY(k.HasPlayer2, scriptFlag(r.u8(), "check", i, "second player presence"));
    k.Item = r.u16();
    VM_TRY(k.HasItem, scriptFlag(r.u8(), "check", i, "item presence"));
    k.Structure = r.u32();
    VM_TRY(k.HasStructure, scriptFlag(r.u8(), "check", i, "structure presence"));
    out.checks.push_back(k);
  }
  out.instants.reserve(d);
  for (std::size_t i = 0; i < d; ++i) {
    ScriptInstant k;
    k.Op = r.i32();
    for (std::int32_t& a : k.Args) a = r.i32();
    k.Unit = r.u32();
    k.Group = r.u32();
    k.Player = r.u32();
    VM_TRY(k.HasUnit, scriptFlag(r.u8(), "instant", i, "unit presence"));
    VM_TRY(k.HasGroup, scriptFlag(r.u8(), "instant", i, "group presence"));
    VM_TRY(k.HasPlayer, scriptFlag(r.u8(), "instant", i, "player presence"));
    k.Unit2 = r.u32();
    VM_TRY(k.HasUnit2, scriptFlag(r.u8(), "instant", i, "second unit presence"));
    k.Item = r.u16();
    VM_TRY(k.HasItem, scriptFlag(r.u8(), "instant", i, "item presence"));
    k.Structure = r.u32();
    VM_TRY(k.HasStructure, scriptFlag(r.u8(), "instant", i, "structure presence"));
    out.instants.push_back(k);
  }
  out.triggers.reserve(t);
  for (std::size_t i = 0; i < t; ++i) {
    ScriptTrigger k;
    for (ScriptPair& p : k.Pairs) {
      p.Left = r.i32();
      p.Right = r.i32();
      p.Cmp = r.i32();
      VM_TRY(p.Used, scriptFlag(r.u8(), "trigger", i, "pair use"));
    }
    for (std::int32_t& v : k.Instants) v = r.i32();
    VM_TRY(k.Once, scriptFlag(r.u8(), "trigger", i, "fire-once"));
    k.Latch = r.i32();
    out.triggers.push_back(std::move(k));
  }
  return out;
}

std::size_t scriptSectionLen(const World& w) {
  std::size_t n = kScriptSectionHead;
  if (recordsWritten(w)) {
    const Script& s = *w.script;
    n += kScriptCheckRecord * s.Checks().size() + kScriptInstantRecord * s.Instants().size() +
         kScriptTriggerRecord * s.Triggers().size();
  }
  return n;
}

std::size_t encodeScript(const World& w, Bytes& b, std::size_t pos) {
  Put p{b, pos};
  for (std::int32_t r : w.registers) p.i32(r);
  for (std::uint8_t l : w.latches) p.u8(l);
  p.u32(w.won);
  p.u32(w.lost);
  p.u8(w.outcome);
  if (!recordsWritten(w)) return p.pos + 12;
  const Script& s = *w.script;
  p.u32(static_cast<std::uint32_t>(s.Checks().size()));
  p.u32(static_cast<std::uint32_t>(s.Instants().size()));
  p.u32(static_cast<std::uint32_t>(s.Triggers().size()));
  return putScriptRecords(b, p.pos, s.Checks(), s.Instants(), s.Triggers());
}

Result<ScriptBlock> decodeScript(ByteSpan b, std::int64_t register_cap) {
  // 1 to 3.
  if (b.size() < kScriptSectionHead) {
    return errs::fail(
        errorf("sim: byte form truncated: the script section needs %d byte(s), %d "
               "left",
               kScriptSectionHead, b.size()));
  }
  ScriptBlock s;
  for (int i = 0; i < kRegisters; ++i) {
    s.registers[static_cast<std::size_t>(i)] = detail::rdi32(b, 4 * static_cast<std::size_t>(i));
  }
  for (int i = 0; i < kLatches; ++i) {
    const std::uint8_t l = b[400 + static_cast<std::size_t>(i)];
    if (l > 1) return errs::fail(errorf("sim: script latch %d is %d, want 0 or 1", i, l));
    s.latches[static_cast<std::size_t>(i)] = l;
  }
  s.won = detail::rd32(b, 1400);
  s.lost = detail::rd32(b, 1404);
  s.outcome = b[1408];
  if (s.outcome > 2) {
    return errs::fail(errorf("sim: script outcome is %d, which is not defined", s.outcome));
  }
  // 4: the counts are unsigned 32-bit, so their byte total is computed in 64 bits.
  const std::uint64_t c = detail::rd32(b, 1409);
  const std::uint64_t d = detail::rd32(b, 1413);
  const std::uint64_t t = detail::rd32(b, 1417);
  const std::uint64_t body =
      kScriptCheckRecord * c + kScriptInstantRecord * d + kScriptTriggerRecord * t;
  if (body != b.size() - kScriptSectionHead) {
    return errs::fail(
        errorf("sim: script section declares %d check(s), %d instant(s) and %d "
               "trigger(s), which are %d byte(s), and carries %d",
               c, d, t, body, b.size() - kScriptSectionHead));
  }
  // 5, 6.
  VM_TRY(ScriptRecords records, readScriptRecords(b.subspan(kScriptSectionHead), c, d, t));
  if (c + d + t == 0) return s;
  VM_TRY(s.script, newScriptOn(0, false, 0, 0, register_cap, std::move(records.checks),
                               std::move(records.instants), std::move(records.triggers)));
  return s;
}

}  // namespace vellmark::sim
