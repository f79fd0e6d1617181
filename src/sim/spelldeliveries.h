// What a landing spell hands to the spell effects: a delivery that travels to its target, an
// effect attached to a unit and a one-time change of a unit's values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "sim/castrefusal.h"
#include "sim/effectpayload.h"
#include "sim/ids.h"
#include "sim/tick.h"

namespace vellmark::sim {

struct World;
struct SpellRule;
struct CastObservation;

struct SpellDelivery;
struct SavedEffect;

// Ticks in flight between two cells for a delivery that does not measure its flight finely.
std::uint16_t spellDeliveryTicks(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
                                 std::int32_t to_y, const SpellRule& rule);
// Ticks in flight of the delivery in the world's game.
std::uint16_t spellDeliveryRemaining(const World& w, const SpellDelivery& d);
// Queues the delivery with its birth tick, time, normalised rule and payload; the delivery as
// queued.
SpellDelivery queueSpellDelivery(World& w, SpellDelivery d);
// Queues a delivery toward a targetable unit; true when it queued.
Result<bool> queuePointDelivery(World& w, std::int64_t caster, std::size_t target,
                                std::int32_t power, const SpellRule& rule);
// One point delivery for each victim of a prismatic spell; the cells of the victims reached.
Result<std::vector<CellPoint>> preparePrismatic(World& w, std::int64_t caster, std::size_t target,
                                                std::int32_t power, bool no_skill,
                                                const SpellRule& rule);
// A direct-damage payload of the spell; the least damage and the spread kept within a byte.
SavedEffect directDamagePayload(std::uint16_t spell, std::int64_t low, std::int64_t spread,
                                std::uint8_t school);
// The payload of the spell at that power in the game's save form; target -1 for none.
SavedEffect preparedSpellPayload(const World& w, std::int32_t power, std::int64_t target,
                                 const SpellRule& rule);
// Lands a released delivery.
Status applySpellDelivery(World& w, CastObservation* observer, const SpellDelivery& d);
std::size_t PendingSpellDeliveries(const World& w);
// Attaches a lasting effect; true when it attached (a zero duration never does).
Result<bool> attachEffect(World& w, EntityID target, EntityID caster, std::uint8_t kind,
                          std::int32_t magnitude, std::uint16_t duration, std::uint8_t mode,
                          const SpellRule& rule);
// Applies a one-time change of kind and magnitude; true when it applied.
Result<bool> applyEffectDelta(World& w, std::size_t unit, std::uint8_t kind, std::int32_t magnitude,
                              const SpellRule& rule);

// Why an area spell may not land at the cell at that power; the empty refusal lets it land.
// Only area rules are ever refused.
Result<CastRefusal> areaLandingRefusal(const World& w, std::int32_t power, std::int32_t x,
                                       std::int32_t y, const SpellRule& rule);

// Lands an area spell at the cell, aimed from (from_x, from_y); true when it landed.
Result<bool> landArea(World& w, std::int32_t power, EntityID caster, bool has_caster,
                      std::int32_t from_x, std::int32_t from_y, std::int32_t x, std::int32_t y,
                      CastObservation* observer, const SpellRule& rule);
// Lands an area spell cast at a unit, aimed at (aim_x, aim_y) from the caster's cell and facing.
Result<bool> landAreaAimed(World& w, EntityID target, std::int32_t power, EntityID caster,
                           std::int32_t from_x, std::int32_t from_y, std::int32_t aim_x,
                           std::int32_t aim_y, std::uint8_t facing, CastObservation* observer,
                           const SpellRule& rule);
// Fires prismatic rays from the caster through the target; the cells of the units hit.
Result<std::vector<CellPoint>> applyPrismaticItem(World& w, std::size_t caster, std::size_t target,
                                                  std::int32_t power, bool weapon,
                                                  const SpellRule& rule);

// The byte form's section of deliveries: the travelling columns of the spell table, the paid
// book casts and the pending deliveries.
struct SpellDeliveryColumn {
  std::uint16_t ID = 0;
  std::int32_t Delivery = 0;
  std::int32_t EffectSpeed = 0;
  friend bool operator==(const SpellDeliveryColumn&, const SpellDeliveryColumn&) = default;
};
struct SpellDeliverySection {
  std::span<const std::uint8_t> rest;  // the bytes before the section
  std::vector<SpellDeliveryColumn> columns;
  std::vector<EntityID> paid;
  std::vector<SpellDelivery> deliveries;
};
std::vector<std::uint8_t> appendSpellDeliveries(const World& w, std::vector<std::uint8_t> form);
Result<SpellDeliverySection> splitSpellDeliveries(std::span<const std::uint8_t> form);
Status applySpellDeliveryState(World& w, std::vector<SpellDeliveryColumn> columns,
                               const std::vector<EntityID>& paid,
                               std::vector<SpellDelivery> deliveries);
std::optional<Error> spellDeliveryFault(const World& w);
// The compact JSON form of one delivery, and its strict reading.
std::string spellDeliveryJSON(const SpellDelivery& d);
Result<SpellDelivery> parseSpellDeliveryJSON(std::string_view text);

// What the game's save form cannot hold of a pending delivery.
struct CurrentDeliveryOperands {
  bool Damaging = false;
  std::int32_t DamageMin = 0;
  std::int32_t DamageMax = 0;
  std::uint8_t Kind = 0;
  std::uint8_t Mode = 0;
  std::int32_t Magnitude = 0;
  std::uint16_t Duration = 0;
  std::int32_t SpellDuration = 0;
  friend bool operator==(const CurrentDeliveryOperands&, const CurrentDeliveryOperands&) = default;
};
struct CurrentDeliveryPolicy {
  std::uint64_t BirthTick = 0;
  bool FanHead = false;
  EntityID Caster = 0;
  bool HasCaster = false;
  bool DerivedArea = false;
  std::int32_t Power = 0;
  std::optional<std::uint8_t> School;
  std::uint8_t Distribution = 0;
  bool Restorative = false;
  std::optional<CellPoint> Origin;
  std::optional<std::uint16_t> ReleasedTimer;
  std::optional<EntityID> MissingTarget;
  std::optional<CurrentDeliveryOperands> Special;
  friend bool operator==(const CurrentDeliveryPolicy&, const CurrentDeliveryPolicy&) = default;
};
// One pending delivery in the game's save terms.
struct SpellDeliverySaveState {
  std::uint16_t Remaining = 0;
  bool Released = false;
  bool Attribution = false;
  EntityID Target = 0;
  bool HasTarget = false;
  EntityID Caster = 0;
  bool HasCaster = false;
  std::int32_t FromX = 0;
  std::int32_t FromY = 0;
  AreaSaveState Area;
  bool AtCell = false;
  CurrentDeliveryPolicy Policy;
  bool TransportStopped = false;
  bool ChildStopped = false;
  friend bool operator==(const SpellDeliverySaveState&, const SpellDeliverySaveState&) = default;
};
std::vector<SpellDeliverySaveState> NativeSpellDeliverySaveStates(const World& w);

}  // namespace vellmark::sim
