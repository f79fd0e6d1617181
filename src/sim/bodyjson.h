// The JSON form of passive bodies as the byte form's sections write them. Internal: it includes
// the JSON library, so only the section files include it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "errs/errs.h"

namespace vellmark::sim {
struct PassiveBody;
}

namespace vellmark::sim::detail {

using OrderedJson = nlohmann::ordered_json;

// One key a field in field order, nested records as objects, fixed arrays as arrays; an absent
// entity record and an empty stack list are left out, as are an entity's zero purse and
// death-item roll and a pending order's clear collect flag. An entity's internal fields (attack
// notice, summon key, victim kinds, dead rank) are not written.
OrderedJson passiveBodyJSON(const PassiveBody& body);
// Reads what passiveBodyJSON writes; keys the records do not have and values of the wrong kind or
// out of range are refused with the path to the value.
Status readPassiveBody(const nlohmann::json& v, const std::string& where, PassiveBody& out);

}  // namespace vellmark::sim::detail
