// Section 99 of the byte form: the terminal actors, the removed units whose bodies the world
// still answers for, as one compact JSON object.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "gofmt/gofmt.h"
#include "jsonbind/jsonbind.h"
#include "sim/byteform.h"
#include "sim/terminalactors.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kTerminalVersion = 99;
constexpr const char* kTerminalRefusal = "malformed current terminal actor section";
constexpr std::size_t kMaxTerminalPayload = std::size_t{64} << 20;

// Removed units are listed below this health.
constexpr std::int32_t kTerminalHealth = -600;
constexpr std::uint8_t kLastStage = 5;
constexpr std::uint16_t kWornMask = 0x0FFF;

// One row in field order, with the omitted fields left out.
void putRow(std::string& out, const CurrentTerminalActor& a) {
  out += "{\"ID\":" + std::to_string(a.ID);
  out += ",\"Cell\":" + std::to_string(a.Cell);
  out += ",\"HP\":" + std::to_string(a.HP);
  out += ",\"Stage\":" + std::to_string(a.Stage);
  if (a.MapUnitID != 0) out += ",\"MapUnitID\":" + std::to_string(a.MapUnitID);
  if (a.Worn != 0) out += ",\"Worn\":" + std::to_string(a.Worn);
  if (a.MaxHP != 0) out += ",\"MaxHP\":" + std::to_string(a.MaxHP);
  if (a.MaxHPPresent) out += ",\"MaxHPPresent\":true";
  out += '}';
}

std::string terminalPayload(std::span<const CurrentTerminalActor> rows) {
  std::string out = "{\"Actors\":[";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) out += ',';
    putRow(out, rows[k]);
  }
  return out + "]}";
}

Status readRow(const jsonbind::Json& v, const std::string& where, CurrentTerminalActor& a) {
  if (!v.is_object()) return errs::fail(jsonbind::typeError(v, where, "CurrentTerminalActor"));
  jsonbind::Object o(v, where);
  o.integer("ID", a.ID);
  o.integer("Cell", a.Cell);
  o.integer("HP", a.HP);
  o.integer("Stage", a.Stage);
  o.integer("MapUnitID", a.MapUnitID);
  o.integer("Worn", a.Worn);
  o.integer("MaxHP", a.MaxHP);
  o.boolean("MaxHPPresent", a.MaxHPPresent);
  return o.finish();
}

Result<std::vector<CurrentTerminalActor>> readPayload(std::string_view text) {
  VM_TRY(jsonbind::Json doc, jsonbind::parse(text));
  if (!doc.is_object()) return errs::fail(kTerminalRefusal);
  std::vector<CurrentTerminalActor> rows;
  jsonbind::Object o(doc);
  o.list("Actors", rows, readRow);
  VM_CHECK(o.finish());
  return rows;
}

}  // namespace

std::optional<Error> currentTerminalActorsFault(std::span<const CurrentTerminalActor> rows,
                                                std::int32_t width, std::int32_t height) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const CurrentTerminalActor& a = rows[k];
    const std::int32_t col = a.Cell & 0xFF;
    const std::int32_t row = a.Cell >> 8;
    const bool sound = (k == 0 || rows[k - 1].ID < a.ID) && a.HP < kTerminalHealth &&
                       a.Stage <= kLastStage && a.Worn <= kWornMask &&
                       (a.MaxHPPresent || a.MaxHP == 0) && col < width && row < height;
    if (!sound) return gofmt::errorf("sim: invalid current terminal actor %d", a.ID);
  }
  return std::nullopt;
}

std::optional<Error> currentTerminalActorsFault(const World& w) {
  return currentTerminalActorsFault(w.currentTerminalActors, w.bounds.Width, w.bounds.Height);
}

Result<Bytes> appendCurrentTerminalActors(const World& w, Bytes form) {
  if (w.currentTerminalActors.empty()) return form;
  const std::string payload = terminalPayload(w.currentTerminalActors);
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.insert(form.end(), payload.begin(), payload.end());
  return endWrapper(std::move(form), prior, inner_len, kTerminalVersion);
}

Status unmarshalCurrentTerminalActors(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kTerminalVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len > kMaxTerminalPayload) return errs::fail(kTerminalRefusal);
  const std::string_view text = bytesio::asText(form.subspan(o.payloadStart, len));
  auto rows = readPayload(text);
  if (!rows) return errs::fail(kTerminalRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (auto err = currentTerminalActorsFault(*rows, copy.bounds.Width, copy.bounds.Height)) {
    return errs::fail(std::move(*err));
  }
  for (const CurrentTerminalActor& a : *rows) {
    const bool taken = indexOfEntity(copy.entities, a.ID) >= 0 ||
                       std::ranges::any_of(copy.originalDead, [&](const OriginalDeadRecord& d) {
                         return d.ID == a.ID;
                       });
    if (taken) return errs::fail(kTerminalRefusal);
  }
  if (terminalPayload(*rows) != text) return errs::fail(kTerminalRefusal);
  copy.currentTerminalActors = std::move(*rows);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
