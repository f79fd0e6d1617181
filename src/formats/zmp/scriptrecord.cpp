// The program's extended script record: triggers with any number of grouped checks and
// actions up to the extended machine's limits, and the map's whole script.
#include <algorithm>

#include "formats/zmp/document.h"
#include "formats/zmp/internal.h"
#include "formats/zmp/script.h"
#include "gofmt/gofmt.h"
#include "scriptprofile/profile.h"

namespace vellmark::zmp {

using bytesio::le32;

namespace {

constexpr std::uint32_t kRecordVersion = 1;
constexpr std::uint64_t kHeadSize = 12;
constexpr std::uint64_t kTriggerHead = 76;
constexpr std::uint64_t kCheckSize = 16;
constexpr std::size_t kNameSize = 64;

const scriptprofile::Profile& profile() {
  return scriptprofile::ExtendedProfile;
}

Error recordError(ScriptRecordError e) {
  return Error(e.Error()).withPayload(std::move(e));
}

std::unexpected<Error> refuse(std::int64_t trigger, std::int64_t index, std::string field,
                              std::int64_t max, std::int64_t got) {
  return errs::fail(recordError(
      {.Trigger = trigger, .Index = index, .Field = std::move(field), .Max = max, .Got = got}));
}

std::int64_t asInt(std::uint64_t v) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX));
}

}  // namespace

std::string ScriptRecordError::Error() const {
  std::string subject = "the script record";
  if (Trigger != -1) {
    subject = gofmt::sprintf("script record trigger %d", Trigger);
    if (Index != -1) subject += gofmt::sprintf(" entry %d", Index);
  }
  if (Field == "length")
    return gofmt::sprintf("zmp: %s needs %d byte(s), %d remain", subject, Max, Got);
  if (Field == "trailing") return gofmt::sprintf("zmp: %s is followed by %d byte(s)", subject, Got);
  return gofmt::sprintf("zmp: %s: %s is %d, the extended machine holds %d", subject, Field, Got,
                        Max);
}

Status checkRecordTrigger(std::int64_t i, const ScriptTrigger& t) {
  const auto& p = profile();
  const std::size_t k = t.Pairs();
  if (k > static_cast<std::size_t>(p.Pairs) || t.Group.size() > k) {
    return refuse(i, -1, "conditions", p.Pairs, asInt(std::max(k, t.Group.size())));
  }
  if (t.Acts.size() > static_cast<std::size_t>(p.Actions)) {
    return refuse(i, -1, "actions", p.Actions, asInt(t.Acts.size()));
  }
  if (t.Once > 1) return refuse(i, -1, "fire-once word", 1, t.Once);
  std::uint32_t g = 0;
  for (std::size_t c = 0; c < k; ++c) {
    const auto ci = static_cast<std::int64_t>(c);
    const std::uint32_t group = t.GroupOf(ci);
    if (c == 0 && group != 0) return refuse(i, ci, "group", 0, group);
    if (c > 0 && group != g && group != g + 1) return refuse(i, ci, "group", g + 1, group);
    g = group;
    const ScriptPair pair = t.Pair(ci);
    for (std::uint32_t id : {pair.Left, pair.Right}) {
      if (id == 0 || id > p.MaxID) return refuse(i, ci, "condition id", p.MaxID, id);
    }
    if (pair.Cmp > p.MaxCompare) return refuse(i, ci, "comparison code", p.MaxCompare, pair.Cmp);
  }
  for (std::size_t a = 0; a < t.Acts.size(); ++a) {
    const std::uint32_t id = t.Acts[a];
    if (id == 0 || id > p.MaxID)
      return refuse(i, static_cast<std::int64_t>(a), "action id", p.MaxID, id);
  }
  return {};
}

Result<DecodedScriptRecordTrigger> DecodeScriptRecordTrigger(std::int64_t i, ByteSpan data) {
  const auto& p = profile();
  if (data.size() < kTriggerHead) return refuse(i, -1, "length", kTriggerHead, asInt(data.size()));
  const std::uint8_t* h = data.data();
  const std::uint32_t once = le32(h + 64);
  const std::uint32_t k = le32(h + 68);
  const std::uint32_t m = le32(h + 72);
  if (once > 1) return refuse(i, -1, "fire-once word", 1, once);
  if (k > static_cast<std::uint32_t>(p.Pairs)) return refuse(i, -1, "conditions", p.Pairs, k);
  if (m > static_cast<std::uint32_t>(p.Actions)) return refuse(i, -1, "actions", p.Actions, m);
  const std::uint64_t body = kCheckSize * k + 4ull * m;
  const std::uint64_t left = data.size() - kTriggerHead;
  if (left < body) return refuse(i, -1, "length", asInt(body), asInt(left));

  DecodedScriptRecordTrigger out;
  ScriptTrigger& t = out.Trigger;
  t.Name = ScriptLabelField.Decode(data.first(kNameSize));
  t.Once = once;
  const std::uint8_t* c = h + kTriggerHead;
  for (std::uint32_t j = 0; j < k; ++j, c += kCheckSize) {
    t.Group.push_back(le32(c));
    t.Left.push_back(le32(c + 4));
    t.Right.push_back(le32(c + 8));
    t.Cmp.push_back(le32(c + 12));
  }
  for (std::uint32_t j = 0; j < m; ++j, c += 4) t.Acts.push_back(le32(c));
  VM_CHECK(checkRecordTrigger(i, t));
  out.Size = static_cast<std::size_t>(kTriggerHead + body);
  return out;
}

Result<DecodedScriptRecord> DecodeScriptRecord(ByteSpan payload) {
  const auto& p = profile();
  if (payload.size() < kHeadSize) return refuse(-1, -1, "length", kHeadSize, asInt(payload.size()));
  const std::uint32_t version = le32(payload.data());
  const std::uint32_t variables = le32(payload.data() + 4);
  const std::uint32_t n = le32(payload.data() + 8);
  if (version != kRecordVersion) return refuse(-1, -1, "version", kRecordVersion, version);
  if (variables > static_cast<std::uint32_t>(p.Variables)) {
    return refuse(-1, -1, "variables", p.Variables, variables);
  }
  if (n > static_cast<std::uint32_t>(p.Triggers)) return refuse(-1, -1, "triggers", p.Triggers, n);
  const std::uint64_t after_head = payload.size() - kHeadSize;
  if (after_head < kTriggerHead * n) {
    return refuse(-1, -1, "length", asInt(kTriggerHead * n), asInt(after_head));
  }
  DecodedScriptRecord out;
  out.Variables = variables;
  out.Triggers.reserve(n);
  ByteSpan rest = payload.subspan(kHeadSize);
  for (std::uint32_t i = 0; i < n; ++i) {
    VM_TRY(DecodedScriptRecordTrigger t, DecodeScriptRecordTrigger(i, rest));
    out.Triggers.push_back(std::move(t.Trigger));
    rest = rest.subspan(t.Size);
  }
  if (!rest.empty()) return refuse(-1, -1, "trailing", 0, asInt(rest.size()));
  return out;
}

Result<Bytes> EncodeScriptRecordTrigger(std::int64_t i, const ScriptTrigger& t) {
  VM_CHECK(checkRecordTrigger(i, t));
  auto name = ScriptLabelField.Encode(t.Name);
  if (!name) return errs::fail(gofmt::errorf("zmp: script record trigger %d: %w", i, name.error()));
  const std::size_t k = t.Pairs();
  bytesio::Writer w(kTriggerHead + kCheckSize * k + 4 * t.Acts.size());
  w.bytes(*name);
  w.zeros(kNameSize - name->size());
  w.u32(t.Once);
  w.u32(static_cast<std::uint32_t>(k));
  w.u32(static_cast<std::uint32_t>(t.Acts.size()));
  for (std::size_t c = 0; c < k; ++c) {
    const auto ci = static_cast<std::int64_t>(c);
    const ScriptPair pair = t.Pair(ci);
    w.u32(t.GroupOf(ci));
    w.u32(pair.Left);
    w.u32(pair.Right);
    w.u32(pair.Cmp);
  }
  for (std::uint32_t a : t.Acts) w.u32(a);
  return w.take();
}

Result<Bytes> EncodeScriptRecord(std::int64_t variables, std::span<const ScriptTrigger> triggers) {
  const auto& p = profile();
  if (variables < 0 || variables > p.Variables) {
    return refuse(-1, -1, "variables", p.Variables, variables);
  }
  if (triggers.size() > static_cast<std::size_t>(p.Triggers)) {
    return refuse(-1, -1, "triggers", p.Triggers, asInt(triggers.size()));
  }
  bytesio::Writer w;
  w.u32(kRecordVersion);
  w.u32(static_cast<std::uint32_t>(variables));
  w.u32(static_cast<std::uint32_t>(triggers.size()));
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    VM_TRY(const Bytes trigger,
           EncodeScriptRecordTrigger(static_cast<std::int64_t>(i), triggers[i]));
    w.bytes(trigger);
  }
  return w.take();
}

Result<Bytes> FrameScriptRecord(std::int64_t variables, std::span<const ScriptTrigger> triggers) {
  VM_TRY(const Bytes payload, EncodeScriptRecord(variables, triggers));
  Bytes out;
  out.reserve(kHeaderLen + payload.size());
  putRecordHeader(out, kScriptRecordType, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Result<Script> Map::Script() const {
  zmp::Script s;
  if (Present(7)) {
    VM_TRY(s, Triggers.Decode());
  }
  if (scriptRecords == 0) return s;
  if (scriptRecords > 1) return refuse(-1, -1, "records", 1, scriptRecords);
  if (!s.Triggers.empty()) {
    return refuse(-1, -1, "type-7 trigger count", 0, asInt(s.Triggers.size()));
  }
  VM_TRY(DecodedScriptRecord rec, DecodeScriptRecord(scriptRecord));
  s.Triggers = std::move(rec.Triggers);
  s.Extended = true;
  s.Variables = rec.Variables;
  return s;
}

}  // namespace vellmark::zmp
