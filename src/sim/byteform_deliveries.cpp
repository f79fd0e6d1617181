// The byte form's section of spell deliveries: writing, strict reading, adopting and the
// checks, and the projection of each pending delivery into the game's save terms.
#include <nlohmann/json.hpp>

#include <array>
#include <type_traits>

#include "bytesio/bytesio.h"
#include "exact/exact.h"
#include "jsonbind/jsonbind.h"
#include "sim/areaeffects.h"
#include "sim/castadmission.h"
#include "sim/compactjson.h"
#include "sim/spelldeliveries.h"
#include "sim/spellformula.h"
#include "sim/spells.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

using detail::JsonWriter;
using detail::writeNumbers;
using jsonbind::Json;
using jsonbind::Object;

constexpr const char* kMalformed = "sim: malformed spell delivery section";
constexpr std::size_t kMaxDeliveryJSON = 2048;

// The fields of each record in their written order, with whether each is left out when empty;
// one list serves the writer and the reader.
template <class R, class F>
void fieldsOf(R& p, F&& f) requires std::is_same_v<std::remove_const_t<R>, SavedEffect> {
  f("Class", p.Class, false);
  f("E3C", p.E3C, false);
  f("E3D", p.E3D, false);
  f("E40", p.E40, false);
  f("E0C", p.E0C, false);
  f("DirectDamage", p.DirectDamage, false);
}

template <class R, class F>
void fieldsOf(R& r, F&& f) requires std::is_same_v<std::remove_const_t<R>, SpellRule> {
  f("Delivery", r.Delivery, false);
  f("EffectSpeed", r.EffectSpeed, false);
  f("ID", r.ID, false);
  f("Complication", r.Complication, false);
  f("ManaCost", r.ManaCost, false);
  f("School", r.School, false);
  f("MaxRange", r.MaxRange, false);
  f("DamageMin", r.DamageMin, false);
  f("DamageMax", r.DamageMax, false);
  f("TargetsUnit", r.TargetsUnit, false);
  f("Damaging", r.Damaging, false);
  f("Defensive", r.Defensive, false);
  f("Restorative", r.Restorative, false);
  f("Area", r.Area, false);
  f("Distribution", r.Distribution, false);
  f("Radius", r.Radius, false);
  f("AreaDuration", r.AreaDuration, false);
  f("SpellDuration", r.SpellDuration, false);
  f("EffectKind", r.EffectKind, false);
  f("EffectMode", r.EffectMode, false);
  f("EffectMagnitude", r.EffectMagnitude, false);
  f("EffectDuration", r.EffectDuration, false);
  f("HealHostile", r.HealHostile, true);
  f("SelfCast", r.SelfCast, true);
  f("AreaHits", r.AreaHits, true);
  f("Rays", r.Rays, true);
  f("Arm", r.Arm, true);
}

template <class R, class F>
void fieldsOf(R& c, F&& f) requires std::is_same_v<std::remove_const_t<R>, CurrentAreaPolicy> {
  f("DerivedPayload", c.DerivedPayload, true);
  f("Power", c.Power, false);
  f("CloudPhase", c.CloudPhase, false);
  f("RingLife", c.RingLife, false);
  f("Caster", c.Caster, false);
  f("HasCaster", c.HasCaster, false);
  f("RingCells", c.RingCells, true);
}

template <class R, class F>
void fieldsOf(R& a, F&& f) requires std::is_same_v<std::remove_const_t<R>, AreaSaveState> {
  f("Key", a.Key, false);
  f("Spell", a.Spell, false);
  f("Remaining", a.Remaining, false);
  f("Mode", a.Mode, false);
  f("Radius", a.Radius, false);
  f("Direction", a.Direction, false);
  f("Stage", a.Stage, false);
  f("Cells", a.Cells, false);
  f("Payload", a.Payload, false);
  f("Stopped", a.Stopped, false);
  f("Policy", a.Policy, false);
}

template <class R, class F>
void fieldsOf(R& d, F&& f) requires std::is_same_v<std::remove_const_t<R>, SpellDelivery> {
  f("ConstructSacrifice", d.ConstructSacrifice, true);
  f("BirthTick", d.BirthTick, false);
  f("FanHead", d.FanHead, false);
  f("Caster", d.Caster, false);
  f("Target", d.Target, false);
  f("HasCaster", d.HasCaster, false);
  f("FromX", d.FromX, false);
  f("FromY", d.FromY, false);
  f("X", d.X, false);
  f("Y", d.Y, false);
  f("Rule", d.Rule, false);
  f("Power", d.Power, false);
  f("Remaining", d.Remaining, false);
  f("AtCell", d.AtCell, false);
  f("Facing", d.Facing, false);
  f("FixedFacing", d.FixedFacing, false);
  f("Payload", d.Payload, true);
  f("Released", d.Released, true);
  f("Current", d.Current, true);
  f("TransportStopped", d.TransportStopped, true);
  f("ChildStopped", d.ChildStopped, true);
}

template <class T>
concept Number = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class R>
void writeRecord(std::string& out, const R& record);

// Writes each field it is handed; an absent reference is null unless left out when empty.
struct FieldWriter {
  JsonWriter& o;
  void operator()(std::string_view k, bool v, bool omit) const {
    if (!omit || v) o.boolean(k, v);
  }
  template <Number T>
  void operator()(std::string_view k, T v, bool omit) const {
    if (!omit || v != 0) o.key(k) += std::to_string(v);
  }
  void operator()(std::string_view k, const std::string& v, bool) const { o.text(k, v); }
  void operator()(std::string_view k, const std::array<std::uint8_t, 24>& v, bool) const {
    writeNumbers(o.key(k), v);
  }
  void operator()(std::string_view k, const std::vector<std::uint16_t>& v, bool omit) const {
    if (!omit || !v.empty()) writeNumbers(o.key(k), v);
  }
  void operator()(std::string_view k, const std::optional<std::vector<std::uint16_t>>& v,
                  bool omit) const {
    if (v) {
      writeNumbers(o.key(k), *v);
    } else if (!omit) {
      o.key(k) += "null";
    }
  }
  template <class T>
  void operator()(std::string_view k, const std::optional<T>& v, bool omit) const {
    if (v) {
      writeRecord(o.key(k), *v);
    } else if (!omit) {
      o.key(k) += "null";
    }
  }
  void operator()(std::string_view k, const SpellRule& v, bool) const { writeRecord(o.key(k), v); }
  void operator()(std::string_view k, const CurrentAreaPolicy& v, bool) const {
    writeRecord(o.key(k), v);
  }
};

template <class R>
void writeRecord(std::string& out, const R& record) {
  JsonWriter o(out);
  fieldsOf(record, FieldWriter{o});
}

// Every failure of the reader is the section's one message.
Status malformed() {
  return errs::fail(Error(kMalformed));
}

Status readNumbers(const Json& v, std::span<std::uint8_t> out) {
  if (!v.is_array() || v.size() != out.size()) return malformed();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!v[i].is_number_unsigned() || v[i].get<std::uint64_t>() > 255) return malformed();
    out[i] = static_cast<std::uint8_t>(v[i].get<std::uint64_t>());
  }
  return {};
}

Status readCells(const Json& v, std::vector<std::uint16_t>& out) {
  if (!v.is_array()) return malformed();
  out.clear();
  for (const Json& c : v) {
    if (!c.is_number_unsigned() || c.get<std::uint64_t>() > 0xFFFF) return malformed();
    out.push_back(static_cast<std::uint16_t>(c.get<std::uint64_t>()));
  }
  return {};
}

template <class R>
Status readRecord(const Json& v, R& record);

// Reads each field it is handed; absent and null leave it as it is.
struct FieldReader {
  Object& o;
  void operator()(std::string_view k, bool& v, bool) const { o.boolean(k, v); }
  template <Number T>
  void operator()(std::string_view k, T& v, bool) const {
    o.integer(k, v);
  }
  void operator()(std::string_view k, std::string& v, bool) const { o.text(k, v); }
  void operator()(std::string_view k, std::array<std::uint8_t, 24>& v, bool) const {
    o.value(k, [&](const Json& j, const std::string&) { return readNumbers(j, v); });
  }
  void operator()(std::string_view k, std::vector<std::uint16_t>& v, bool) const {
    o.value(k, [&](const Json& j, const std::string&) { return readCells(j, v); });
  }
  void operator()(std::string_view k, std::optional<std::vector<std::uint16_t>>& v, bool) const {
    o.value(k, [&](const Json& j, const std::string&) { return readCells(j, v.emplace()); });
  }
  template <class T>
  void operator()(std::string_view k, std::optional<T>& v, bool) const {
    o.value(k, [&](const Json& j, const std::string&) { return readRecord(j, v.emplace()); });
  }
  void operator()(std::string_view k, SpellRule& v, bool) const {
    o.value(k, [&](const Json& j, const std::string&) { return readRecord(j, v); });
  }
  void operator()(std::string_view k, CurrentAreaPolicy& v, bool) const {
    o.value(k, [&](const Json& j, const std::string&) { return readRecord(j, v); });
  }
};

template <class R>
Status readRecord(const Json& v, R& record) {
  if (!v.is_object()) return malformed();
  Object o(v);
  fieldsOf(record, FieldReader{o});
  return o.finish();
}

std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

void putU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Error invalidColumns() {
  return Error("sim: invalid spell delivery columns");
}
Error invalidPaid() {
  return Error("sim: invalid paid cast");
}

std::uint16_t keyOf(std::int32_t x, std::int32_t y) {
  return exact::wrapUint16(std::int64_t{y} * 256 + x);
}

bool emptyPolicy(const CurrentAreaPolicy& p) {
  return p == CurrentAreaPolicy{};
}

}  // namespace

std::string spellDeliveryJSON(const SpellDelivery& d) {
  std::string out;
  writeRecord(out, d);
  return out;
}

Result<SpellDelivery> parseSpellDeliveryJSON(std::string_view text) {
  auto doc = jsonbind::parse(text);
  if (!doc) return errs::fail(Error(kMalformed));
  SpellDelivery d;
  if (!readRecord(*doc, d)) return errs::fail(Error(kMalformed));
  // Only the one encoding is accepted: another key order, spacing or spelling of the same
  // values is refused.
  if (spellDeliveryJSON(d) != text) return errs::fail(Error(kMalformed));
  return d;
}

std::vector<std::uint8_t> appendSpellDeliveries(const World& w, std::vector<std::uint8_t> form) {
  std::vector<std::uint8_t> body;
  std::uint32_t columns = 0;
  for (const SpellRule& r : w.spells) columns += (r.Delivery != 0 || r.EffectSpeed != 0) ? 1 : 0;
  std::uint32_t paid = 0;
  for (const BookCast& b : w.bookCasts) paid += b.Paid ? 1 : 0;
  if (columns != 0 || paid != 0 || !w.deliveries.empty()) {
    putU32(body, columns);
    for (const SpellRule& r : w.spells) {
      if (r.Delivery == 0 && r.EffectSpeed == 0) continue;
      body.push_back(static_cast<std::uint8_t>(r.ID));
      body.push_back(static_cast<std::uint8_t>(r.ID >> 8));
      putU32(body, r.Delivery);
      putU32(body, static_cast<std::uint32_t>(r.EffectSpeed));
    }
    putU32(body, paid);
    for (const BookCast& b : w.bookCasts) {
      if (b.Paid) putU32(body, b.Caster);
    }
    putU32(body, static_cast<std::uint32_t>(w.deliveries.size()));
    for (const SpellDelivery& d : w.deliveries) {
      const std::string text = spellDeliveryJSON(d);
      putU32(body, static_cast<std::uint32_t>(text.size()));
      body.insert(body.end(), text.begin(), text.end());
    }
  }
  form.insert(form.end(), body.begin(), body.end());
  putU32(form, static_cast<std::uint32_t>(body.size()));
  return form;
}

Result<SpellDeliverySection> splitSpellDeliveries(std::span<const std::uint8_t> form) {
  auto bad = [] { return errs::fail(Error(kMalformed)); };
  if (form.size() < 4) return bad();
  const std::uint64_t len = readU32(form, form.size() - 4);
  if (len > form.size() - 4) return bad();
  const std::size_t start = form.size() - 4 - static_cast<std::size_t>(len);
  SpellDeliverySection out;
  out.rest = form.first(start);
  std::span<const std::uint8_t> body = form.subspan(start, static_cast<std::size_t>(len));
  if (body.empty()) return out;
  std::size_t at = 0;
  auto left = [&] { return body.size() - at; };
  auto u32 = [&](std::uint32_t& v) {
    if (left() < 4) return false;
    v = readU32(body, at);
    at += 4;
    return true;
  };
  std::uint32_t n = 0;
  if (!u32(n) || n > left() / 10) return bad();
  for (std::uint32_t i = 0; i < n; ++i) {
    SpellDeliveryColumn c;
    c.ID = static_cast<std::uint16_t>(body[at] | body[at + 1] << 8);
    c.Delivery = static_cast<std::int32_t>(readU32(body, at + 2));
    c.EffectSpeed = static_cast<std::int32_t>(readU32(body, at + 6));
    at += 10;
    out.columns.push_back(c);
  }
  std::uint32_t m = 0;
  if (!u32(m) || m > left() / 4) return bad();
  for (std::uint32_t i = 0; i < m; ++i) {
    std::uint32_t id = 0;
    u32(id);
    out.paid.push_back(id);
  }
  std::uint32_t count = 0;
  if (!u32(count) || count > left() / 5) return bad();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t l = 0;
    if (!u32(l) || l < 1 || l > kMaxDeliveryJSON || l > left()) return bad();
    const std::string_view text(reinterpret_cast<const char*>(body.data() + at), l);
    at += l;
    VM_TRY(SpellDelivery d, parseSpellDeliveryJSON(text));
    out.deliveries.push_back(std::move(d));
  }
  if (left() != 0 || (n == 0 && m == 0 && count == 0)) return bad();
  return out;
}

Status applySpellDeliveryState(World& w, std::vector<SpellDeliveryColumn> columns,
                               const std::vector<EntityID>& paid,
                               std::vector<SpellDelivery> deliveries) {
  std::int64_t previous = -1;
  for (const SpellDeliveryColumn& c : columns) {
    std::int64_t found = -1;
    for (std::size_t i = static_cast<std::size_t>(previous + 1); i < w.spells.size(); ++i) {
      if (w.spells[i].ID == c.ID) {
        found = static_cast<std::int64_t>(i);
        break;
      }
    }
    if (found < 0 || c.Delivery < 0 || c.Delivery > 255 || c.EffectSpeed < 0 ||
        (c.Delivery == 0 && c.EffectSpeed == 0)) {
      return errs::fail(invalidColumns());
    }
    SpellRule& r = w.spells[static_cast<std::size_t>(found)];
    r.Delivery = static_cast<std::uint8_t>(c.Delivery);
    r.EffectSpeed = c.EffectSpeed;
    previous = found;
  }
  previous = -1;
  for (EntityID caster : paid) {
    const auto [at, found] = bookCastIndex(w, caster);
    if (!found || static_cast<std::int64_t>(at) <= previous || w.bookCasts[at].Phase != 1) {
      return errs::fail(invalidPaid());
    }
    w.bookCasts[at].Paid = true;
    previous = static_cast<std::int64_t>(at);
  }
  w.deliveries = std::move(deliveries);
  if (auto err = spellDeliveryFault(w)) return errs::fail(std::move(*err));
  return {};
}

std::optional<Error> spellDeliveryFault(const World& w) {
  for (const SpellRule& r : w.spells) {
    if (r.EffectSpeed < 0) return invalidColumns();
  }
  for (const BookCast& b : w.bookCasts) {
    if (b.Paid && b.Phase != 1) return invalidPaid();
  }
  for (const SpellDelivery& d : w.deliveries) {
    const SpellRule& r = d.Rule;
    if (d.ConstructSacrifice && (!areaArmOrEmpty(ArmID(r)).sacrifice || !d.AtCell || !d.Current ||
                                 SavedAreaPayloadSupported(d.Current->Payload))) {
      return Error("sim: invalid deferred sacrifice construction");
    }
    if (d.Current) {
      const AreaSaveState& c = *d.Current;
      const bool ok = d.AtCell && c.Key == keyOf(d.X, d.Y) && c.Spell == r.ID && c.Mode >= 1 &&
                      c.Mode <= 3 && c.Direction <= 7 && (!c.Cells || c.Cells->empty()) &&
                      emptyPolicy(c.Policy) && d.Payload && c.Payload == d.Payload;
      if (!ok) return Error("sim: invalid prepared area delivery");
    }
    if (d.Payload) {
      if (auto err = savedEffectClassFault(*d.Payload)) return err;
    }
    const bool prepared = r.Delivery == 1 && !r.bookInstance && !r.itemCast &&
                          r.bookDefensive == 0 && r.ID != 0 && r.DamageMin >= 0 &&
                          r.DamageMax >= 0 && (d.HasCaster || d.Caster == 0) &&
                          d.AtCell == r.Area && d.BirthTick <= w.tick &&
                          (!d.FanHead || (d.HasCaster && !d.AtCell && armRowOf(r).prismatic));
    if (!prepared) return Error("sim: invalid prepared spell delivery");
    if (d.X < 0 || d.X >= w.bounds.Width || d.Y < 0 || d.Y >= w.bounds.Height) {
      return Error("sim: spell delivery destination outside map");
    }
  }
  return std::nullopt;
}

std::vector<SpellDeliverySaveState> NativeSpellDeliverySaveStates(const World& w) {
  std::vector<SpellDeliverySaveState> out;
  out.reserve(w.deliveries.size());
  for (const SpellDelivery& d : w.deliveries) {
    const SpellRule& r = d.Rule;
    AreaSaveState area;
    if (d.Current) {
      area = *d.Current;
    } else {
      area.Key = keyOf(d.X, d.Y);
      area.Spell = r.ID;
      area.Radius = r.Radius;
      area.Mode = r.Distribution == 5 ? 2 : (r.AreaDuration <= 0 ? 1 : 3);
      const AreaLanding aim{.fromX = d.FromX,
                            .fromY = d.FromY,
                            .x = d.X,
                            .y = d.Y,
                            .facing = d.Facing,
                            .fixedFacing = d.FixedFacing};
      area.Direction = areaDirection(w, aim);
      if (area.Mode == 3) {
        area.Remaining = static_cast<std::uint16_t>(
            spellDurationOf(worldSpellRow(w), w.rules, r, d.Power, kAreaLifeDuration) - 1);
      }
      if (d.Payload) {
        area.Payload = d.Payload;
      } else {
        area.Payload = preparedSpellPayload(w, d.Power, indexOfEntity(w.entities, d.Target), r);
      }
      if (d.AtCell && areaArmOrEmpty(ArmID(r)).sacrifice) {
        area.Payload = SavedEffect{.Class = kPlainEffectClass, .E0C = exact::wrapUint8(r.ID)};
      }
    }
    CurrentDeliveryPolicy policy{.BirthTick = d.BirthTick,
                                 .FanHead = d.FanHead,
                                 .Caster = d.Caster,
                                 .HasCaster = d.HasCaster,
                                 .DerivedArea = !d.Current,
                                 .Power = d.Power,
                                 .Distribution = r.Distribution,
                                 .Restorative = r.Restorative};
    const bool direct = area.Payload && area.Payload->Class == kDirectDamageClass;
    if (!direct) policy.School = r.School;
    if (d.Released) {
      policy.Origin = CellPoint{d.FromX, d.FromY};
      policy.ReleasedTimer = d.Remaining;
    }
    if (!SavedAreaPayloadSupported(area.Payload)) {
      policy.Special = CurrentDeliveryOperands{.Damaging = r.Damaging,
                                               .DamageMin = r.DamageMin,
                                               .DamageMax = r.DamageMax,
                                               .Kind = r.EffectKind,
                                               .Mode = r.EffectMode,
                                               .Magnitude = r.EffectMagnitude,
                                               .Duration = r.EffectDuration,
                                               .SpellDuration = r.SpellDuration};
    }
    out.push_back(SpellDeliverySaveState{.Remaining = d.Remaining,
                                         .Released = d.Released,
                                         .Attribution = !r.Defensive,
                                         .Target = d.Target,
                                         .HasTarget = !d.AtCell,
                                         .Caster = d.Caster,
                                         .HasCaster = d.HasCaster,
                                         .FromX = d.FromX,
                                         .FromY = d.FromY,
                                         .Area = std::move(area),
                                         .AtCell = d.AtCell,
                                         .Policy = std::move(policy),
                                         .TransportStopped = d.TransportStopped,
                                         .ChildStopped = d.ChildStopped});
  }
  return out;
}

}  // namespace vellmark::sim
