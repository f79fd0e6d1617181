// The game's own script section: framing, node and trigger decoding, and node queries.
#include "formats/zmp/script.h"

#include <algorithm>

#include "formats/zmp/document.h"
#include "formats/zmp/internal.h"
#include "gofmt/gofmt.h"

namespace vellmark::zmp {

using bytesio::le32;

namespace {

constexpr std::uint64_t kNodeSize = 796;
constexpr std::uint64_t kTriggerSize = 184;
constexpr std::size_t kLabelSize = 64;
constexpr std::uint32_t kMessageOpcode = 2;

const char* const kArrayWords[3] = {"action", "condition", "trigger"};

Error frameFailure(const ScriptFrameError& e) {
  return Error(e.Error()).withPayload(e);
}

std::string declaresMessage(int array, std::uint64_t count, std::uint64_t size,
                            std::uint64_t remain) {
  if (array == 2) {
    return gofmt::sprintf("zmp: type7 declares %d trigger(s), which are %d byte(s), and %d remain",
                          count, count * size, remain);
  }
  return gofmt::sprintf("zmp: type7 declares %d %s node(s), which are %d byte(s), and %d remain",
                        count, kArrayWords[array], count * size, remain);
}

Result<std::vector<ScriptNode>> readScriptNodes(ByteSpan from, std::uint64_t count, int array) {
  if (count * kNodeSize > from.size()) {
    return errs::fail(declaresMessage(array, count, kNodeSize, from.size()));
  }
  std::vector<ScriptNode> nodes(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::uint8_t* r = from.data() + i * kNodeSize;
    ScriptNode& n = nodes[i];
    n.Label = ScriptLabelField.Decode(ByteSpan(r, kLabelSize));
    n.Opcode = le32(r + 64);
    n.ID = le32(r + 68);
    for (int k = 0; k < 10; ++k) {
      n.Value[k] = le32(r + 76 + 4 * k);
      n.Type[k] = le32(r + 116 + 4 * k);
    }
  }
  return nodes;
}

Result<std::vector<ScriptTrigger>> readScriptTriggers(ByteSpan from, std::uint64_t count) {
  if (count * kTriggerSize > from.size()) {
    return errs::fail(declaresMessage(2, count, kTriggerSize, from.size()));
  }
  std::vector<ScriptTrigger> triggers(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    const std::uint8_t* r = from.data() + i * kTriggerSize;
    ScriptTrigger& t = triggers[i];
    t.Name = ScriptLabelField.Decode(ByteSpan(r, kLabelSize));
    for (int j = 0; j < 3; ++j) {
      t.Left.push_back(le32(r + 128 + 8 * j));
      t.Right.push_back(le32(r + 132 + 8 * j));
      t.Cmp.push_back(le32(r + 168 + 4 * j));
    }
    for (int j = 0; j < 4; ++j) t.Acts.push_back(le32(r + 152 + 4 * j));
    t.Once = le32(r + 180);
  }
  return triggers;
}

template <class T>
std::uint32_t entryOf(const std::vector<T>& v, std::int64_t i) {
  if (i < 0 || static_cast<std::uint64_t>(i) >= v.size()) return 0;
  return v[static_cast<std::size_t>(i)];
}

}  // namespace

std::string ScriptFrameError::Error() const {
  if (Array == -1) {
    return gofmt::sprintf("zmp: type7 walk consumed %d of %d body bytes", End - 4, Len - 4);
  }
  const int array = std::clamp(Array, 0, 2);
  if (Short) {
    return gofmt::sprintf("zmp: type7 body has %d byte(s) left at the %s count word, want %d",
                          Remain, kArrayWords[array], 4);
  }
  return declaresMessage(array, static_cast<std::uint64_t>(Count), static_cast<std::uint64_t>(Size),
                         static_cast<std::uint64_t>(Remain));
}

Result<ScriptFrame> frameScript(std::uint32_t action_count, ByteSpan body) {
  const std::uint64_t len = body.size();
  const std::uint64_t sizes[3] = {kNodeSize, kNodeSize, kTriggerSize};
  ScriptArray arrays[3];
  std::uint64_t p = 0;  // payload offset of the next count word
  for (int a = 0; a < 3; ++a) {
    std::uint64_t count = action_count;
    if (a > 0) {
      // The body starts 4 bytes into the payload, after the action count.
      if (len + 4 - p < 4) {
        ScriptFrameError e{.Array = a,
                           .Short = true,
                           .Remain = static_cast<std::int64_t>(len + 4 - p),
                           .Len = static_cast<std::int64_t>(len + 4)};
        return errs::fail(frameFailure(e));
      }
      count = le32(body.data() + (p - 4));
    }
    const std::uint64_t remain = len - p;  // bytes after this array's count word
    if (remain < count * sizes[a]) {
      ScriptFrameError e{.Array = a,
                         .Count = static_cast<std::int64_t>(count),
                         .Size = static_cast<std::int64_t>(sizes[a]),
                         .Remain = static_cast<std::int64_t>(remain),
                         .Len = static_cast<std::int64_t>(len + 4)};
      return errs::fail(frameFailure(e));
    }
    arrays[a] = {.CountAt = p, .Start = p + 4, .Count = count, .Size = sizes[a]};
    p += 4 + count * sizes[a];
  }
  if (p != len + 4) {
    ScriptFrameError e{.Array = -1,
                       .End = static_cast<std::int64_t>(p),
                       .Len = static_cast<std::int64_t>(len + 4)};
    return errs::fail(frameFailure(e));
  }
  return ScriptFrame{arrays[0], arrays[1], arrays[2]};
}

Result<ScriptFrame> FrameScript(ByteSpan payload) {
  if (payload.size() < 4) {
    const auto n = static_cast<std::int64_t>(payload.size());
    ScriptFrameError e{.Array = 0, .Short = true, .Remain = n, .Len = n};
    return errs::fail(frameFailure(e));
  }
  return frameScript(le32(payload.data()), payload.subspan(4));
}

Result<Script> Triggers::Decode() const {
  VM_TRY(const ScriptFrame f, frameScript(EntryCount, Body));
  const ByteSpan body = Body;
  auto from = [&](const ScriptArray& a) {
    return body.subspan(static_cast<std::size_t>(a.Start - 4));
  };
  Script s;
  VM_TRY(s.Actions, readScriptNodes(from(f.Actions), f.Actions.Count, 0));
  VM_TRY(s.Conditions, readScriptNodes(from(f.Conditions), f.Conditions.Count, 1));
  VM_TRY(s.Triggers, readScriptTriggers(from(f.Triggers), f.Triggers.Count));
  return s;
}

bool Script::Empty() const {
  return Actions.empty() && Conditions.empty() && Triggers.empty();
}

std::size_t ScriptTrigger::Pairs() const {
  return std::max({Left.size(), Right.size(), Cmp.size()});
}

ScriptPair ScriptTrigger::Pair(std::int64_t i) const {
  return {.Left = entryOf(Left, i), .Right = entryOf(Right, i), .Cmp = entryOf(Cmp, i)};
}

std::uint32_t ScriptTrigger::Act(std::int64_t i) const {
  return entryOf(Acts, i);
}
std::uint32_t ScriptTrigger::GroupOf(std::int64_t i) const {
  return entryOf(Group, i);
}

bool ScriptNode::InteractiveMessage(bool untyped_as_int) const {
  if (Opcode != kMessageOpcode) return false;
  int found = 0;
  for (int k = 0; k < 10; ++k) {
    const std::uint32_t t = Type[k];
    const bool argument = t == 1 || t == 5 || t == 6 || t == 7 || (t == 0 && untyped_as_int);
    if (!argument) continue;
    if (++found == 2) return Value[k] == 1;
  }
  return false;
}

}  // namespace vellmark::zmp
