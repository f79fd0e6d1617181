// Map scripts: the game's own script section (action nodes, condition nodes and triggers of
// fixed size) and the program's extended script record, which carries longer triggers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bytesio/bytesio.h"
#include "errs/errs.h"

namespace vellmark::zmp {

// One action or condition node: an operation and up to ten typed argument values.
struct ScriptNode {
  std::string Label;
  std::uint32_t Opcode = 0;
  std::uint32_t ID = 0;
  std::uint32_t Value[10] = {};
  std::uint32_t Type[10] = {};

  // Whether an action node shows a message that waits for the player: opcode 2 whose second
  // argument holds 1. `untyped_as_int` counts slots of type 0 as arguments.
  bool InteractiveMessage(bool untyped_as_int) const;

  bool operator==(const ScriptNode&) const = default;
};

struct ScriptPair {
  std::uint32_t Left = 0;
  std::uint32_t Right = 0;
  std::uint32_t Cmp = 0;
  bool operator==(const ScriptPair&) const = default;
};

// A trigger: checks (pairs of condition ids with a comparison code, grouped in the extended
// form) and the actions it runs.
struct ScriptTrigger {
  std::string Name;
  std::vector<std::uint32_t> Left;
  std::vector<std::uint32_t> Right;
  std::vector<std::uint32_t> Cmp;
  std::vector<std::uint32_t> Acts;
  std::uint32_t Once = 0;
  std::vector<std::uint32_t> Group;

  // The largest of the lengths of Left, Right and Cmp.
  std::size_t Pairs() const;
  // Entry i of Left, Right and Cmp, each 0 where the list has no such entry.
  ScriptPair Pair(std::int64_t i) const;
  std::uint32_t Act(std::int64_t i) const;
  std::uint32_t GroupOf(std::int64_t i) const;

  bool operator==(const ScriptTrigger&) const = default;
};

struct Script {
  std::vector<ScriptNode> Actions;
  std::vector<ScriptNode> Conditions;
  std::vector<ScriptTrigger> Triggers;
  bool Extended = false;
  std::int64_t Variables = 0;

  // No nodes and no triggers (Extended and Variables do not count).
  bool Empty() const;
};

// Where one array of the script section lies; offsets are from the start of the payload.
struct ScriptArray {
  std::uint64_t CountAt = 0;
  std::uint64_t Start = 0;
  std::uint64_t Count = 0;
  std::uint64_t Size = 0;
  std::uint64_t End() const { return Start + Count * Size; }
};

struct ScriptFrame {
  ScriptArray Actions;
  ScriptArray Conditions;
  ScriptArray Triggers;
  std::vector<ScriptArray> Arrays() const { return {Actions, Conditions, Triggers}; }
};

// Why a script section could not be framed; carried as the payload of the failure.
struct ScriptFrameError {
  int Array = 0;  // 0 actions, 1 conditions, 2 triggers, -1 a length mismatch after the walk
  bool Short = false;
  std::int64_t Count = 0;
  std::int64_t Size = 0;
  std::int64_t Remain = 0;
  std::int64_t End = 0;
  std::int64_t Len = 0;
  std::string Error() const;
};

// Frames a whole script-section payload (its action count word first).
Result<ScriptFrame> FrameScript(bytesio::ByteSpan payload);

// ---- The extended script record ----

// Every failure of the extended script record; carried as the payload of the failure.
struct ScriptRecordError {
  std::int64_t Trigger = -1;  // -1: the record as a whole
  std::int64_t Index = -1;    // the check or action within the trigger, or -1
  std::string Field;
  std::int64_t Max = 0;
  std::int64_t Got = 0;
  std::string Error() const;
};

struct DecodedScriptRecord {
  std::int64_t Variables = 0;
  std::vector<ScriptTrigger> Triggers;
};

struct DecodedScriptRecordTrigger {
  std::size_t Size = 0;  // the bytes the trigger took
  ScriptTrigger Trigger;
};

Result<DecodedScriptRecord> DecodeScriptRecord(bytesio::ByteSpan payload);
// Decodes the trigger at the start of `data`, which may run on past it.
Result<DecodedScriptRecordTrigger> DecodeScriptRecordTrigger(std::int64_t index,
                                                             bytesio::ByteSpan data);
Result<bytesio::Bytes> EncodeScriptRecord(std::int64_t variables,
                                          std::span<const ScriptTrigger> triggers);
Result<bytesio::Bytes> EncodeScriptRecordTrigger(std::int64_t index, const ScriptTrigger& t);
// The whole record: its 20-byte record header, then the payload.
Result<bytesio::Bytes> FrameScriptRecord(std::int64_t variables,
                                         std::span<const ScriptTrigger> triggers);

}  // namespace vellmark::zmp
