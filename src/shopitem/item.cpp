#include "shopitem/item.h"

#include <nlohmann/json.hpp>

#include "jsonbind/jsonbind.h"

namespace vellmark::shopitem {

const std::vector<ItemEffect>& Item::effects() const {
  static const std::vector<ItemEffect> none;
  return Effects ? *Effects : none;
}

ItemInstance Instance(const Item& item) {
  ItemInstance out;
  out.ObjectID = item.ObjectID;
  out.Code = item.Code;
  out.Kind = item.Kind;
  out.Effects = item.effects();
  out.Price = item.Price;
  out.Weight = item.Weight;
  out.WeightPresent = item.WeightPresent;
  out.SourceEquipment = item.SourceEquipment;
  return out;
}

namespace {

template <class T>
std::optional<std::vector<T>> cloneList(const std::optional<std::vector<T>>& list) {
  if (!list || list->empty()) return std::nullopt;
  return *list;
}

using Ordered = nlohmann::ordered_json;
using jsonbind::Json;

Ordered equipmentJSON(const SourceEquipment& e) {
  Ordered o;
  o["Class"] = e.Class;
  o["DefinitionRow"] = e.DefinitionRow;
  o["OwnKind"] = e.OwnKind;
  o["Attack"] = e.Attack;
  o["Defence"] = e.Defence;
  Ordered d;
  d["Present"] = e.Definition.Present;
  d["AttackType"] = e.Definition.AttackType;
  d["Hands"] = e.Definition.Hands;
  d["Charge"] = e.Definition.Charge;
  d["Relax"] = e.Definition.Relax;
  d["Suitable"] = e.Definition.Suitable;
  o["Definition"] = std::move(d);
  Ordered s;
  s["Present"] = e.Spell.Present;
  s["ID"] = e.Spell.ID;
  s["Range"] = e.Spell.Range;
  s["Defensive"] = e.Spell.Defensive;
  s["ManaCost"] = e.Spell.ManaCost;
  o["Spell"] = std::move(s);
  o["EffectsUnsupported"] = e.EffectsUnsupported;
  return o;
}

template <std::size_t N>
Status readBytes(const Json& v, const std::string& where, std::array<std::uint8_t, N>& out) {
  if (!v.is_array()) return std::unexpected(jsonbind::typeError(v, where, "array"));
  if (v.size() != N) {
    return errs::fail("json: " + where + " holds " + std::to_string(v.size()) + " bytes, want " +
                      std::to_string(N));
  }
  for (std::size_t i = 0; i < N; ++i) {
    const Json& b = v[i];
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
      return std::unexpected(
          jsonbind::typeError(b, where + "[" + std::to_string(i) + "]", "uint8"));
    }
    out[i] = static_cast<std::uint8_t>(b.get<std::int64_t>());
  }
  return {};
}

Status readEquipment(const Json& v, const std::string& where, SourceEquipment& e) {
  jsonbind::Object o(v, where);
  o.integer("Class", e.Class);
  o.integer("DefinitionRow", e.DefinitionRow);
  o.integer("OwnKind", e.OwnKind);
  o.value("Attack", [&](const Json& a, const std::string& w) { return readBytes(a, w, e.Attack); });
  o.value("Defence",
          [&](const Json& a, const std::string& w) { return readBytes(a, w, e.Defence); });
  o.value("Definition", [&](const Json& dv, const std::string& w) -> Status {
    jsonbind::Object d(dv, w);
    d.boolean("Present", e.Definition.Present);
    d.integer("AttackType", e.Definition.AttackType);
    d.integer("Hands", e.Definition.Hands);
    d.integer("Charge", e.Definition.Charge);
    d.integer("Relax", e.Definition.Relax);
    d.integer("Suitable", e.Definition.Suitable);
    return d.finish();
  });
  o.value("Spell", [&](const Json& sv, const std::string& w) -> Status {
    jsonbind::Object s(sv, w);
    s.boolean("Present", e.Spell.Present);
    s.integer("ID", e.Spell.ID);
    s.integer("Range", e.Spell.Range);
    s.integer("Defensive", e.Spell.Defensive);
    s.integer("ManaCost", e.Spell.ManaCost);
    return s.finish();
  });
  o.boolean("EffectsUnsupported", e.EffectsUnsupported);
  return o.finish();
}

}  // namespace

Item Clone(const Item& item) {
  Item out = item;
  out.CityOrigins = cloneList(item.CityOrigins);
  out.Owners = cloneList(item.Owners);
  out.Effects = cloneList(item.Effects);
  return out;
}

std::string ToJSON(const Item& item) {
  Ordered o;
  o["ObjectID"] = item.ObjectID;
  o["Code"] = item.Code;
  o["Kind"] = item.Kind;
  if (item.Effects) {
    Ordered list = Ordered::array();
    for (const ItemEffect& e : *item.Effects) {
      Ordered one;
      one["Kind"] = e.Kind;
      one["Mode"] = e.Mode;
      one["Operand"] = e.Operand;
      list.push_back(std::move(one));
    }
    o["Effects"] = std::move(list);
  } else {
    o["Effects"] = nullptr;
  }
  o["Price"] = item.Price;
  o["Count"] = item.Count;
  o["Weight"] = item.Weight;
  o["WeightPresent"] = item.WeightPresent;
  o["SourceEquipment"] = equipmentJSON(item.SourceEquipment);
  return o.dump();
}

Result<Item> FromJSON(std::string_view text) {
  VM_TRY(Json doc, jsonbind::parse(text));
  Item item;
  jsonbind::Object o(doc);
  o.value("ObjectID", [&](const Json& v, const std::string& where) -> Status {
    if (!v.is_number_unsigned()) return std::unexpected(jsonbind::typeError(v, where, "uint64"));
    item.ObjectID = v.get<std::uint64_t>();
    return {};
  });
  o.integer("Code", item.Code);
  o.integer("Kind", item.Kind);
  o.value("Effects", [&](const Json& v, const std::string& where) -> Status {
    if (!v.is_array()) return std::unexpected(jsonbind::typeError(v, where, "array"));
    std::vector<ItemEffect> effects;
    for (std::size_t i = 0; i < v.size(); ++i) {
      ItemEffect e;
      jsonbind::Object eo(v[i], where + "[" + std::to_string(i) + "]");
      eo.integer("Kind", e.Kind);
      eo.integer("Mode", e.Mode);
      eo.integer("Operand", e.Operand);
      VM_CHECK(eo.finish());
      effects.push_back(e);
    }
    item.Effects = std::move(effects);
    return {};
  });
  o.integer("Price", item.Price);
  o.integer("Count", item.Count);
  o.integer("Weight", item.Weight);
  o.boolean("WeightPresent", item.WeightPresent);
  o.value("SourceEquipment", [&](const Json& v, const std::string& where) {
    return readEquipment(v, where, item.SourceEquipment);
  });
  VM_CHECK(o.finish());
  return item;
}

}  // namespace vellmark::shopitem
