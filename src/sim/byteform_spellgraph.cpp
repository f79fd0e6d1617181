// Sections 97 and 98 of the byte form: the saved spell graph with the world-effect order, the
// current payloads of live areas and the world-effect tokens, as one compact JSON document.
// The document is decoded as it is read, with every list and nesting capped, so a hostile body
// never builds more than the records it describes.
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/compactjson.h"
#include "sim/effectorder.h"
#include "sim/effectpass.h"
#include "sim/effectpayload.h"
#include "sim/spellgraph.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

using detail::JsonWriter;
using detail::writeNumbers;

constexpr std::uint8_t kGraphVersion = 97;
constexpr std::uint8_t kGraphAreasVersion = 98;
constexpr const char* kMalformed = "malformed saved spell graph section";
constexpr std::size_t kMaxBody = std::size_t{64} << 20;
// Nodes, roots and tokens; the graph check allows no more.
constexpr std::size_t kMaxEntries = 65534;
constexpr int kMaxEffectDepth = 16;
constexpr std::size_t kUncapped = std::numeric_limits<std::size_t>::max();

// Writing.

void putEffect(std::string& out, const SavedEffect& e) {
  JsonWriter o(out);
  o.text("Class", e.Class);
  o.number("E3C", e.E3C);
  o.number("E3D", e.E3D);
  o.number("E40", e.E40);
  o.number("E0C", e.E0C);
  writeNumbers(o.key("DirectDamage"), e.DirectDamage);
}

void putEffect(std::string& out, const std::optional<SavedEffect>& e) {
  if (e) {
    putEffect(out, *e);
  } else {
    out += "null";
  }
}

void putSpellEffect(std::string& out, const SavedSpellEffect& e);

void putChild(std::string& out, const std::shared_ptr<SavedSpellEffect>& child) {
  if (child) {
    putSpellEffect(out, *child);
  } else {
    out += "null";
  }
}

void putSpellEffect(std::string& out, const SavedSpellEffect& e) {
  JsonWriter o(out);
  o.text("Class", e.Class);
  o.number("SE40", e.SE40);
  o.number("SE41", e.SE41);
  putEffect(o.key("PE48"), e.PE48);
  o.number("PE44", e.PE44);
  writeNumbers(o.key("AE48"), e.AE48);
  o.number("AE4C", e.AE4C);
  putEffect(o.key("AE44"), e.AE44);
  putChild(o.key("ST44"), e.ST44);
  putChild(o.key("ST48"), e.ST48);
  o.number("ST4C", e.ST4C);
}

void putNode(std::string& out, const SavedSpellNode& n) {
  JsonWriter o(out);
  putSpellEffect(o.key("Value"), n.Value);
  o.number("Spell", n.Spell);
  o.number("Primary", n.Primary);
  o.number("Fallback", n.Fallback);
  o.number("Target", n.Target);
  o.boolean("HasTarget", n.HasTarget);
  o.boolean("Retired", n.Retired);
  if (n.Caster != 0) o.number("Caster", n.Caster);
  if (n.HasCaster) o.boolean("HasCaster", true);
}

void putToken(std::string& out, const SavedObjectToken& t) {
  JsonWriter o(out);
  writeNumbers(o.key("Position"), t.Position);
  o.number("RuntimeID", t.RuntimeID);
  o.number("T0C", t.T0C);
  o.number("T0E", t.T0E);
  o.number("T08", t.T08);
  o.number("T18", t.T18);
  o.number("T1C", t.T1C);
  o.number("Identity", t.Identity);
  o.number("Reference", t.Reference);
}

void putArea(std::string& out, const CurrentAreaRecord& a) {
  JsonWriter o(out);
  o.number("Index", a.Index);
  JsonWriter v(o.key("Value"));
  v.number("Radius", a.Value.Radius);
  v.boolean("Stopped", a.Value.Stopped);
  putEffect(v.key("Payload"), a.Value.Payload);
}

void putRef(std::string& out, const WorldEffectRef& r) {
  JsonWriter o(out);
  o.number("Kind", r.Kind);
  o.number("Index", r.Index);
}

template <class T, class Put>
void putList(std::string& out, const std::vector<T>& items, Put put) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    put(out, items[i]);
  }
  out += ']';
}

// Reading: every value event goes to the slot that the key or the list position in front of it
// opened; a slot has a handler for each kind of value it takes, and an event it has none for
// ends the read.

struct Frame;

struct Slot {
  std::function<bool(std::uint64_t)> number;
  std::function<bool(bool)> boolean;
  std::function<bool(std::string&)> text;
  // Null leaves a plain value as it is and clears an optional one.
  std::function<void()> null = [] {};
  std::function<std::optional<Frame>()> object;
  std::function<std::optional<Frame>()> array;
};

struct Frame {
  // An object's slot of a key, none for a key the record does not have.
  std::function<std::optional<Slot>(const std::string&)> key;
  // A list's slot of its next element, none once it is full.
  std::function<std::optional<Slot>()> next;
  // A list's check when it closes.
  std::function<bool()> close = [] { return true; };
  std::optional<Slot> pending;
};

template <class T>
Slot numberSlot(T& v) {
  return {.number = [&v](std::uint64_t n) {
    if (n > std::numeric_limits<T>::max()) return false;
    v = static_cast<T>(n);
    return true;
  }};
}

Slot boolSlot(bool& v) {
  return {.boolean = [&v](bool b) {
    v = b;
    return true;
  }};
}

Slot textSlot(std::string& v) {
  return {.text = [&v](std::string& s) {
    v = std::move(s);
    return true;
  }};
}

template <std::size_t N>
Slot bytesSlot(std::array<std::uint8_t, N>& a) {
  return {.array = [&a]() -> std::optional<Frame> {
    auto at = std::make_shared<std::size_t>(0);
    return Frame{.next = [&a, at]() -> std::optional<Slot> {
                   if (*at == N) return std::nullopt;
                   return numberSlot(a[(*at)++]);
                 },
                 .close = [at] { return *at == N; }};
  }};
}

// A list read element by element into `v`, which it replaces.
template <class T, class Element>
Slot listSlot(std::vector<T>& v, std::size_t cap, Element element) {
  return {.null = [&v] { v.clear(); },
          .array = [&v, cap, element]() -> std::optional<Frame> {
            v.clear();
            return Frame{.next = [&v, cap, element]() -> std::optional<Slot> {
              if (v.size() >= cap) return std::nullopt;
              v.emplace_back();
              return element(v.back());
            }};
          }};
}

template <class T, class Element>
Slot optionalListSlot(std::optional<std::vector<T>>& v, std::size_t cap, Element element) {
  return {.null = [&v] { v.reset(); },
          .array = [&v, cap, element]() { return listSlot(v.emplace(), cap, element).array(); }};
}

// A record read key by key through its `fields` function.
template <class R, class Fields>
Slot recordSlot(R& r, Fields fields) {
  return {.object = [&r, fields]() -> std::optional<Frame> {
    return Frame{.key = [&r, fields](const std::string& k) { return fields(r, k); }};
  }};
}

std::optional<Slot> effectField(SavedEffect& e, const std::string& k) {
  if (k == "Class") return textSlot(e.Class);
  if (k == "E3C") return numberSlot(e.E3C);
  if (k == "E3D") return numberSlot(e.E3D);
  if (k == "E40") return numberSlot(e.E40);
  if (k == "E0C") return numberSlot(e.E0C);
  if (k == "DirectDamage") return bytesSlot(e.DirectDamage);
  return std::nullopt;
}

Slot effectSlot(SavedEffect& e) {
  return recordSlot(e, effectField);
}

Slot optionalEffectSlot(std::optional<SavedEffect>& e) {
  return {.null = [&e] { e.reset(); },
          .object = [&e]() { return effectSlot(e.emplace()).object(); }};
}

std::optional<Slot> spellEffectField(SavedSpellEffect& e, const std::string& k, int depth);

// A nested effect one level deeper; past the deepest level a tree may reach it is refused.
Slot childSlot(std::shared_ptr<SavedSpellEffect>& child, int depth) {
  return {.null = [&child] { child.reset(); },
          .object = [&child, depth]() -> std::optional<Frame> {
            if (depth > kMaxEffectDepth) return std::nullopt;
            child = std::make_shared<SavedSpellEffect>();
            SavedSpellEffect& e = *child;
            return Frame{
                .key = [&e, depth](const std::string& k) { return spellEffectField(e, k, depth); }};
          }};
}

std::optional<Slot> spellEffectField(SavedSpellEffect& e, const std::string& k, int depth) {
  if (k == "Class") return textSlot(e.Class);
  if (k == "SE40") return numberSlot(e.SE40);
  if (k == "SE41") return numberSlot(e.SE41);
  if (k == "PE48") return optionalEffectSlot(e.PE48);
  if (k == "PE44") return numberSlot(e.PE44);
  if (k == "AE48") return bytesSlot(e.AE48);
  if (k == "AE4C") return numberSlot(e.AE4C);
  if (k == "AE44") return optionalEffectSlot(e.AE44);
  if (k == "ST44") return childSlot(e.ST44, depth + 1);
  if (k == "ST48") return childSlot(e.ST48, depth + 1);
  if (k == "ST4C") return numberSlot(e.ST4C);
  return std::nullopt;
}

std::optional<Slot> nodeField(SavedSpellNode& n, const std::string& k) {
  if (k == "Value") {
    return recordSlot(n.Value, [](SavedSpellEffect& e, const std::string& key) {
      return spellEffectField(e, key, 1);
    });
  }
  if (k == "Spell") return numberSlot(n.Spell);
  if (k == "Primary") return numberSlot(n.Primary);
  if (k == "Fallback") return numberSlot(n.Fallback);
  if (k == "Target") return numberSlot(n.Target);
  if (k == "HasTarget") return boolSlot(n.HasTarget);
  if (k == "Retired") return boolSlot(n.Retired);
  if (k == "Caster") return numberSlot(n.Caster);
  if (k == "HasCaster") return boolSlot(n.HasCaster);
  return std::nullopt;
}

std::optional<Slot> graphField(SavedSpellGraph& g, const std::string& k) {
  if (k == "Nodes") {
    return optionalListSlot(g.Nodes, kMaxEntries,
                            [](SavedSpellNode& n) { return recordSlot(n, nodeField); });
  }
  if (k == "Roots") {
    return optionalListSlot(g.Roots, kMaxEntries, [](std::uint32_t& r) { return numberSlot(r); });
  }
  return std::nullopt;
}

std::optional<Slot> refField(WorldEffectRef& r, const std::string& k) {
  if (k == "Kind") return numberSlot(r.Kind);
  if (k == "Index") return numberSlot(r.Index);
  return std::nullopt;
}

std::optional<Slot> payloadField(CurrentAreaPayload& p, const std::string& k) {
  if (k == "Radius") return numberSlot(p.Radius);
  if (k == "Stopped") return boolSlot(p.Stopped);
  if (k == "Payload") return effectSlot(p.Payload);
  return std::nullopt;
}

std::optional<Slot> areaField(CurrentAreaRecord& a, const std::string& k) {
  if (k == "Index") return numberSlot(a.Index);
  if (k == "Value") return recordSlot(a.Value, payloadField);
  return std::nullopt;
}

std::optional<Slot> tokenField(SavedObjectToken& t, const std::string& k) {
  if (k == "Position") return bytesSlot(t.Position);
  if (k == "RuntimeID") return numberSlot(t.RuntimeID);
  if (k == "T0C") return numberSlot(t.T0C);
  if (k == "T0E") return numberSlot(t.T0E);
  if (k == "T08") return numberSlot(t.T08);
  if (k == "T18") return numberSlot(t.T18);
  if (k == "T1C") return numberSlot(t.T1C);
  if (k == "Identity") return numberSlot(t.Identity);
  if (k == "Reference") return numberSlot(t.Reference);
  return std::nullopt;
}

std::optional<Slot> continuationField(SpellContinuation& c, const std::string& k) {
  if (k == "Graph") {
    return Slot{.null = [&c] { c.Graph.reset(); },
                .object = [&c]() { return recordSlot(c.Graph.emplace(), graphField).object(); }};
  }
  if (k == "Order") {
    return optionalListSlot(c.Order, kUncapped,
                            [](WorldEffectRef& r) { return recordSlot(r, refField); });
  }
  if (k == "Areas") {
    return listSlot(c.Areas, kUncapped,
                    [](CurrentAreaRecord& a) { return recordSlot(a, areaField); });
  }
  if (k == "Tokens") {
    return listSlot(c.Tokens, kMaxEntries,
                    [](SavedObjectToken& t) { return recordSlot(t, tokenField); });
  }
  return std::nullopt;
}

// The reader of nlohmann's event interface.
class Reader {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  explicit Reader(SpellContinuation& c) : root_(recordSlot(c, continuationField)) {}

  bool null() {
    auto s = slot();
    if (!s) return false;
    s->null();
    return true;
  }
  bool boolean(bool v) {
    auto s = slot();
    return s && s->boolean && s->boolean(v);
  }
  bool number_integer(number_integer_t v) {
    // Only negative numbers come here; no field holds one.
    if (v < 0) return false;
    return number_unsigned(static_cast<number_unsigned_t>(v));
  }
  bool number_unsigned(number_unsigned_t v) {
    auto s = slot();
    return s && s->number && s->number(v);
  }
  bool number_float(number_float_t, const string_t&) { return false; }
  bool string(string_t& v) {
    auto s = slot();
    return s && s->text && s->text(v);
  }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(&Slot::object); }
  bool key(string_t& k) {
    if (frames_.empty() || !frames_.back().key) return false;
    Frame& f = frames_.back();
    f.pending = f.key(k);
    return f.pending.has_value();
  }
  bool end_object() { return shut(); }
  bool start_array(std::size_t) { return open(&Slot::array); }
  bool end_array() { return shut(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) {
    return false;
  }

 private:
  // The slot of the value that comes now, taken from its frame.
  std::optional<Slot> slot() {
    if (frames_.empty()) {
      if (rootTaken_) return std::nullopt;
      rootTaken_ = true;
      return root_;
    }
    Frame& f = frames_.back();
    if (f.next) return f.next();
    std::optional<Slot> s = std::move(f.pending);
    f.pending.reset();
    return s;
  }
  bool open(std::function<std::optional<Frame>()> Slot::*kind) {
    auto s = slot();
    if (!s || !((*s).*kind)) return false;
    std::optional<Frame> f = ((*s).*kind)();
    if (!f) return false;
    frames_.push_back(std::move(*f));
    return true;
  }
  bool shut() {
    if (frames_.empty() || !frames_.back().close()) return false;
    frames_.pop_back();
    return true;
  }

  Slot root_;
  bool rootTaken_ = false;
  std::vector<Frame> frames_;
};

Error malformed() {
  return Error(kMalformed);
}

}  // namespace

std::string spellContinuationJSON(const SpellContinuation& c) {
  std::string out;
  JsonWriter o(out);
  if (c.Graph) {
    JsonWriter g(o.key("Graph"));
    if (c.Graph->Nodes) {
      putList(g.key("Nodes"), *c.Graph->Nodes, putNode);
    } else {
      g.key("Nodes") += "null";
    }
    if (c.Graph->Roots) {
      writeNumbers(g.key("Roots"), *c.Graph->Roots);
    } else {
      g.key("Roots") += "null";
    }
  } else {
    o.key("Graph") += "null";
  }
  if (c.Order) {
    putList(o.key("Order"), *c.Order, putRef);
  } else {
    o.key("Order") += "null";
  }
  if (!c.Areas.empty()) putList(o.key("Areas"), c.Areas, putArea);
  if (!c.Tokens.empty()) putList(o.key("Tokens"), c.Tokens, putToken);
  return out;
}

Result<SpellContinuation> parseSpellContinuation(std::string_view text) {
  SpellContinuation c;
  Reader reader(c);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text, &reader);
  } catch (const nlohmann::json::exception&) {
    ok = false;
  }
  if (!ok) return errs::fail(malformed());
  return c;
}

SpellContinuation currentSpellContinuation(const World& w) {
  SpellContinuation c{.Graph = w.savedSpellGraph, .Order = w.effectOrder};
  for (std::size_t i = 0; i < w.effects.size(); ++i) {
    if (!w.effects[i].Current) continue;
    c.Areas.push_back({.Index = static_cast<std::uint32_t>(i), .Value = *w.effects[i].Current});
  }
  if (w.savedWorldEffects) c.Tokens = w.savedWorldEffects->Tokens;
  return c;
}

Result<Bytes> appendSavedSpellGraph(const World& w, Bytes form) {
  const SpellContinuation c = currentSpellContinuation(w);
  if (!c.Graph && (!c.Order || c.Order->empty()) && c.Areas.empty() && c.Tokens.empty()) {
    return form;
  }
  const std::string body = spellContinuationJSON(c);
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.insert(form.end(), body.begin(), body.end());
  return endWrapper(std::move(form), prior, inner_len,
                    c.Areas.empty() ? kGraphVersion : kGraphAreasVersion);
}

Status unmarshalSavedSpellGraph(World& w, ByteSpan form, bool proven) {
  // Both versions share the envelope, so the one opening serves them.
  const Opened o = readWrapper(form, kGraphVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len > kMaxBody) return errs::fail(malformed());
  const std::string_view body = bytesio::asText(form.subspan(o.payloadStart, len));
  VM_TRY(SpellContinuation c, parseSpellContinuation(body));
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  copy.savedSpellGraph = c.Graph;
  copy.effectOrder = c.Order;
  if (!c.Tokens.empty()) {
    if (!copy.savedWorldEffects) copy.savedWorldEffects.emplace();
    copy.savedWorldEffects->Tokens = c.Tokens;
  }
  if ((form[0] == kGraphAreasVersion) != !c.Areas.empty()) return errs::fail(malformed());
  std::int64_t previous = -1;
  for (const CurrentAreaRecord& a : c.Areas) {
    if (a.Index >= copy.effects.size() || std::int64_t{a.Index} <= previous ||
        savedEffectClassFault(a.Value.Payload)) {
      return errs::fail(malformed());
    }
    copy.effects[a.Index].Current = a.Value;
    previous = a.Index;
  }
  if (auto err = worldEffectOrderFault(copy)) return errs::fail(std::move(*err));
  if (auto err = savedSpellGraphFault(copy, true)) return errs::fail(std::move(*err));
  if (auto err = savedWorldEffectsFault(copy)) return errs::fail(std::move(*err));
  if (spellContinuationJSON(c) != body) return errs::fail(malformed());
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
