// The outpost section of the byte form: one JSON object holding the outposts in list order.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "jsonbind/jsonbind.h"
#include "sim/bodyjson.h"
#include "sim/outposts.h"
#include "sim/passivebody.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kOutpostVersion = 146;
constexpr char kOutpostRefusal[] = "malformed outpost section";
constexpr std::size_t kPayloadLimit = 64u << 20;
// Bounds of the section: outposts, and members of all outposts together; a member's holdings keep
// the bounds of a passive body.
constexpr std::size_t kOutpostCap = 65535;
constexpr std::size_t kMemberCap = 65535;

using detail::OrderedJson;

OrderedJson outpostJSON(const Outpost& o) {
  OrderedJson j = OrderedJson::object();
  j["Owner"] = o.Owner;
  j["Group"] = o.Group;
  j["X"] = o.X;
  j["Y"] = o.Y;
  j["Radius"] = o.Radius;
  j["Reload"] = o.Reload;
  j["Countdown"] = o.Countdown;
  j["Counting"] = o.Counting;
  if (o.Members.empty()) {
    j["Members"] = nullptr;
  } else {
    OrderedJson members = OrderedJson::array();
    for (const PassiveBody& m : o.Members) members.push_back(detail::passiveBodyJSON(m));
    j["Members"] = std::move(members);
  }
  if (o.KeepsID) j["KeepsID"] = true;
  return j;
}

// A member the section may carry: its own entity record, and holdings within the bounds of a
// passive body.
bool memberFits(const PassiveBody& m) {
  if (!m.Body || m.Body->ID != m.ID || m.Carried.size() > kPassiveStackCap) return false;
  return std::all_of(m.Carried.begin(), m.Carried.end(), [](const ItemStack& s) {
    return s.Count >= 1 && s.Count <= kPassiveStackCap;
  });
}

bool outpostsFit(const std::vector<Outpost>& list) {
  if (list.size() > kOutpostCap) return false;
  std::size_t members = 0;
  for (const Outpost& o : list) {
    members += o.Members.size();
    if (members > kMemberCap || !std::all_of(o.Members.begin(), o.Members.end(), memberFits)) {
      return false;
    }
  }
  return true;
}

// The members the outposts of the document hold, counted before any is decoded.
std::size_t memberCount(const jsonbind::Json& outposts) {
  std::size_t n = 0;
  for (const jsonbind::Json& o : outposts) {
    if (!o.is_object()) continue;
    const auto it = o.find("Members");
    if (it != o.end() && it->is_array()) n += it->size();
  }
  return n;
}

Status readOutpost(const jsonbind::Json& v, const std::string& where, Outpost& o) {
  jsonbind::Object obj(v, where);
  obj.integer("Owner", o.Owner);
  obj.integer("Group", o.Group);
  obj.integer("X", o.X);
  obj.integer("Y", o.Y);
  obj.integer("Radius", o.Radius);
  obj.integer("Reload", o.Reload);
  obj.integer("Countdown", o.Countdown);
  obj.boolean("Counting", o.Counting);
  obj.value("Members", [&](const jsonbind::Json& members, const std::string& at) -> Status {
    if (!members.is_array()) return std::unexpected(jsonbind::typeError(members, at, "array"));
    o.Members.assign(members.size(), PassiveBody{});
    for (std::size_t i = 0; i < members.size(); ++i) {
      VM_CHECK(
          detail::readPassiveBody(members[i], at + "[" + std::to_string(i) + "]", o.Members[i]));
    }
    return {};
  });
  obj.boolean("KeepsID", o.KeepsID);
  return obj.finish();
}

Result<std::vector<Outpost>> readOutposts(std::string_view text) {
  VM_TRY(jsonbind::Json doc, jsonbind::parse(text));
  std::vector<Outpost> list;
  jsonbind::Object top(doc);
  top.value("Outposts", [&](const jsonbind::Json& v, const std::string& at) -> Status {
    if (!v.is_array()) return std::unexpected(jsonbind::typeError(v, at, "array"));
    if (v.size() > kOutpostCap || memberCount(v) > kMemberCap) return errs::fail(kOutpostRefusal);
    list.assign(v.size(), Outpost{});
    for (std::size_t i = 0; i < v.size(); ++i) {
      VM_CHECK(readOutpost(v[i], at + "[" + std::to_string(i) + "]", list[i]));
    }
    return {};
  });
  VM_CHECK(top.finish());
  return list;
}

}  // namespace

Result<Bytes> appendOutposts(const World& w, Bytes form) {
  if (w.outposts.empty()) return form;
  if (!outpostsFit(w.outposts)) {
    return errs::fail("sim: the outposts exceed what the outpost section carries");
  }
  OrderedJson list = OrderedJson::array();
  for (const Outpost& o : w.outposts) list.push_back(outpostJSON(o));
  OrderedJson doc = OrderedJson::object();
  doc["Outposts"] = std::move(list);
  const std::string text = doc.dump();
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.insert(form.end(), text.begin(), text.end());
  return endWrapper(std::move(form), prior, inner_len, kOutpostVersion);
}

Status unmarshalOutposts(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kOutpostVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len > kPayloadLimit) return errs::fail(kOutpostRefusal);
  const auto* text = reinterpret_cast<const char*>(form.data() + o.payloadStart);
  auto list = readOutposts(std::string_view(text, len));
  if (!list || list->empty() || !outpostsFit(*list)) return errs::fail(kOutpostRefusal);
  return commitSection(w, o, form, proven, kOutpostRefusal, [&](World& copy) {
    copy.outposts = std::move(*list);
    return true;
  });
}

}  // namespace vellmark::sim
