// Section 127 of the byte form: the passive bodies, as one compact JSON object.
#include <nlohmann/json.hpp>

#include <string>

#include "jsonbind/jsonbind.h"
#include "sim/bodyjson.h"
#include "sim/passivebody.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kPassiveVersion = 127;
constexpr char kPassiveRefusal[] = "malformed passive body section";
constexpr std::size_t kMaxPassivePayload = std::size_t{64} << 20;

Result<std::vector<PassiveBody>> readBodies(std::string_view text) {
  VM_TRY(jsonbind::Json doc, jsonbind::parse(text));
  if (!doc.is_object()) return errs::fail(kPassiveRefusal);
  std::vector<PassiveBody> bodies;
  jsonbind::Object top(doc);
  top.list("Bodies", bodies, detail::readPassiveBody);
  VM_CHECK(top.finish());
  return bodies;
}

}  // namespace

Result<Bytes> appendPassiveBodies(const World& w, Bytes form) {
  if (w.passiveBodies.empty()) return form;
  detail::OrderedJson list = detail::OrderedJson::array();
  for (const PassiveBody& b : w.passiveBodies) list.push_back(detail::passiveBodyJSON(b));
  detail::OrderedJson doc = detail::OrderedJson::object();
  doc["Bodies"] = std::move(list);
  const std::string text = doc.dump();
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.insert(form.end(), text.begin(), text.end());
  return endWrapper(std::move(form), prior, inner_len, kPassiveVersion);
}

Status unmarshalPassiveBodies(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kPassiveVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len > kMaxPassivePayload) return errs::fail(kPassiveRefusal);
  auto bodies = readBodies(bytesio::asText(form.subspan(o.payloadStart, len)));
  if (!bodies || bodies->empty()) return errs::fail(kPassiveRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  copy.passiveBodies = std::move(*bodies);
  if (auto err = passiveBodiesFault(copy)) return errs::fail(std::move(*err));
  if (!marshalsTo(copy, form, proven)) return errs::fail(kPassiveRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
