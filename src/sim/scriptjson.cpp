#include "sim/scriptjson.h"

#include <nlohmann/json.hpp>

#include "jsonbind/jsonbind.h"

namespace vellmark::sim {
namespace {

using jsonbind::Json;
using jsonbind::Object;

Json argsJSON(const std::array<std::int32_t, 10>& a) {
  return Json(std::vector<std::int32_t>(a.begin(), a.end()));
}

Json checkJSON(const ScriptCheck& c) {
  Json j = {{"Op", c.Op},
            {"Register", c.Register},
            {"Args", argsJSON(c.Args)},
            {"Unit", c.Unit},
            {"Unit2", c.Unit2},
            {"HasUnit", c.HasUnit},
            {"HasUnit2", c.HasUnit2},
            {"HasGroup", c.HasGroup},
            {"Player", c.Player},
            {"Player2", c.Player2},
            {"HasPlayer", c.HasPlayer},
            {"HasPlayer2", c.HasPlayer2},
            {"Item", c.Item},
            {"HasItem", c.HasItem},
            {"Structure", c.Structure},
            {"HasStructure", c.HasStructure}};
  if (c.Group != 0) j["Group"] = c.Group;
  if (c.Late) j["Late"] = true;
  return j;
}

Json instantJSON(const ScriptInstant& in) {
  Json j = {{"Op", in.Op},
            {"Args", argsJSON(in.Args)},
            {"Unit", in.Unit},
            {"Player", in.Player},
            {"HasUnit", in.HasUnit},
            {"HasGroup", in.HasGroup},
            {"HasPlayer", in.HasPlayer},
            {"Unit2", in.Unit2},
            {"HasUnit2", in.HasUnit2},
            {"Item", in.Item},
            {"HasItem", in.HasItem},
            {"Structure", in.Structure},
            {"HasStructure", in.HasStructure}};
  if (in.Group != 0) j["Group"] = in.Group;
  if (in.Slot != 0) j["Slot"] = in.Slot;
  if (in.LateGroup) j["LateGroup"] = true;
  return j;
}

Json pairJSON(const ScriptPair& p) {
  Json j = {{"Left", p.Left}, {"Right", p.Right}, {"Cmp", p.Cmp}, {"Used", p.Used}};
  if (p.Group != 0) j["Group"] = p.Group;
  return j;
}

Json triggerJSON(const ScriptTrigger& t) {
  Json pairs = Json::array();
  for (const ScriptPair& p : t.Pairs) pairs.push_back(pairJSON(p));
  Json j = {{"Pairs", pairs},
            {"Instants", std::vector<std::int32_t>(t.Instants.begin(), t.Instants.end())},
            {"Once", t.Once},
            {"Latch", t.Latch},
            {"Inert", t.Inert}};
  if (!t.Conditions.empty()) {
    Json c = Json::array();
    for (const ScriptPair& p : t.Conditions) c.push_back(pairJSON(p));
    j["Conditions"] = c;
  }
  if (!t.Actions.empty()) j["Actions"] = t.Actions;
  return j;
}

// A fixed-length array of integers.
template <std::size_t N>
Status readInts(const Json& v, const std::string& where, std::array<std::int32_t, N>& out) {
  if (!v.is_array() || v.size() != N) {
    return errs::fail(jsonbind::typeError(v, where, "[" + std::to_string(N) + "]int32"));
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!v[i].is_number_integer() || v[i].get<std::int64_t>() < INT32_MIN ||
        v[i].get<std::int64_t>() > INT32_MAX) {
      return errs::fail(jsonbind::typeError(v[i], where + "[" + std::to_string(i) + "]", "int32"));
    }
    out[i] = static_cast<std::int32_t>(v[i].get<std::int64_t>());
  }
  return {};
}

template <typename T>
Status readInt(const Json& v, const std::string& where, T& out) {
  Json doc = {{"v", v}};
  Object o(doc, where);
  o.integer("v", out);
  return o.finish();
}

Status readPair(const Json& v, const std::string& where, ScriptPair& p) {
  Object o(v, where);
  o.integer("Left", p.Left);
  o.integer("Right", p.Right);
  o.integer("Cmp", p.Cmp);
  o.boolean("Used", p.Used);
  o.integer("Group", p.Group);
  return o.finish();
}

Status readCheck(const Json& v, const std::string& where, ScriptCheck& c) {
  Object o(v, where);
  o.integer("Op", c.Op);
  o.integer("Register", c.Register);
  o.value("Args", [&](const Json& a, const std::string& w) { return readInts(a, w, c.Args); });
  o.integer("Unit", c.Unit);
  o.integer("Unit2", c.Unit2);
  o.boolean("HasUnit", c.HasUnit);
  o.boolean("HasUnit2", c.HasUnit2);
  o.integer("Group", c.Group);
  o.boolean("HasGroup", c.HasGroup);
  o.integer("Player", c.Player);
  o.integer("Player2", c.Player2);
  o.boolean("HasPlayer", c.HasPlayer);
  o.boolean("HasPlayer2", c.HasPlayer2);
  o.integer("Item", c.Item);
  o.boolean("HasItem", c.HasItem);
  o.integer("Structure", c.Structure);
  o.boolean("HasStructure", c.HasStructure);
  o.boolean("Late", c.Late);
  return o.finish();
}

Status readInstant(const Json& v, const std::string& where, ScriptInstant& in) {
  Object o(v, where);
  o.integer("Op", in.Op);
  o.value("Args", [&](const Json& a, const std::string& w) { return readInts(a, w, in.Args); });
  o.integer("Unit", in.Unit);
  o.integer("Group", in.Group);
  o.integer("Player", in.Player);
  o.boolean("HasUnit", in.HasUnit);
  o.boolean("HasGroup", in.HasGroup);
  o.boolean("HasPlayer", in.HasPlayer);
  o.integer("Unit2", in.Unit2);
  o.boolean("HasUnit2", in.HasUnit2);
  o.integer("Item", in.Item);
  o.boolean("HasItem", in.HasItem);
  o.integer("Structure", in.Structure);
  o.boolean("HasStructure", in.HasStructure);
  o.integer("Slot", in.Slot);
  o.boolean("LateGroup", in.LateGroup);
  return o.finish();
}

Status readTrigger(const Json& v, const std::string& where, ScriptTrigger& t) {
  Object o(v, where);
  o.value("Pairs", [&](const Json& a, const std::string& w) -> Status {
    if (!a.is_array() || a.size() != t.Pairs.size()) {
      return errs::fail(jsonbind::typeError(a, w, "[3]ScriptPair"));
    }
    for (std::size_t i = 0; i < t.Pairs.size(); ++i) {
      VM_CHECK(readPair(a[i], w + "[" + std::to_string(i) + "]", t.Pairs[i]));
    }
    return {};
  });
  o.value("Instants",
          [&](const Json& a, const std::string& w) { return readInts(a, w, t.Instants); });
  o.boolean("Once", t.Once);
  o.integer("Latch", t.Latch);
  o.boolean("Inert", t.Inert);
  o.list("Conditions", t.Conditions, readPair);
  o.list("Actions", t.Actions, readInt<std::int32_t>);
  return o.finish();
}

Status readCell(const Json& v, const std::string& where, ScriptCell& c) {
  Object o(v, where);
  o.integer("X", c.X);
  o.integer("Y", c.Y);
  o.boolean("Seen", c.Seen);
  return o.finish();
}

}  // namespace

std::string ScriptRecordsToJSON(const ScriptRecordsJSON& r) {
  Json checks = Json::array(), instants = Json::array(), triggers = Json::array();
  for (const ScriptCheck& c : r.Checks) checks.push_back(checkJSON(c));
  for (const ScriptInstant& in : r.Instants) instants.push_back(instantJSON(in));
  for (const ScriptTrigger& t : r.Triggers) triggers.push_back(triggerJSON(t));
  return Json{{"Checks", checks}, {"Instants", instants}, {"Triggers", triggers}}.dump();
}

Result<ScriptRecordsJSON> ScriptRecordsFromJSON(std::string_view text) {
  VM_TRY(const Json doc, jsonbind::parse(text));
  ScriptRecordsJSON out;
  Object o(doc);
  o.list("Checks", out.Checks, readCheck);
  o.list("Instants", out.Instants, readInstant);
  o.list("Triggers", out.Triggers, readTrigger);
  VM_CHECK(o.finish());
  return out;
}

std::string ScriptExtendedStateToJSON(const ScriptExtendedState& s) {
  Json j = Json::object();
  if (!s.Variables.empty()) j["Variables"] = s.Variables;
  if (!s.Results.empty()) j["Results"] = s.Results;
  if (!s.Latches.empty()) j["Latches"] = s.Latches;
  if (!s.Cells.empty()) {
    Json cells = Json::array();
    for (const ScriptCell& c : s.Cells) cells.push_back({{"X", c.X}, {"Y", c.Y}, {"Seen", c.Seen}});
    j["Cells"] = cells;
  }
  return j.dump();
}

Result<ScriptExtendedState> ScriptExtendedStateFromJSON(std::string_view text) {
  VM_TRY(const Json doc, jsonbind::parse(text));
  ScriptExtendedState out;
  Object o(doc);
  o.list("Variables", out.Variables, readInt<std::int32_t>);
  o.list("Results", out.Results, readInt<std::int32_t>);
  o.list("Latches", out.Latches, readInt<std::uint8_t>);
  o.list("Cells", out.Cells, readCell);
  VM_CHECK(o.finish());
  return out;
}

}  // namespace vellmark::sim
