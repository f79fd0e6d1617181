// Load snapshots of units with a load record: reading, checking and restoring them.
#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/items_ops.h"
#include "sim/notyet.h"
#include "sim/speedword.h"
#include "sim/world.h"

namespace vellmark::sim {

std::optional<Error> Validate(const ActorLoadSnapshot& s) {
  if (auto err = Validate(s.Inventory)) return err;
  if (!s.Inventory.Present) return Error("sim: live actor load lacks bookkeeping");
  const auto word = [](std::int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
  if (!word(s.Load) || !word(s.Capacity)) {
    return Error("sim: original actor load/capacity exceeds signed word");
  }
  const HumanMovement& m = s.Movement;
  if (m.Present && (m.Load != s.Load || m.Capacity != s.Capacity || m.NativeSpeed != s.Speed)) {
    return Error("sim: current load movement disagrees with actor");
  }
  if (!m.Present && m != HumanMovement{}) return Error("sim: absent current movement has residue");
  if (s.Inventory.Source.Class != 0) {
    if (s.SpeedModifier != 0)
      return Error("sim: source actor load carries a native speed modifier");
    return std::nullopt;
  }
  if (s.HealthHundredths > 99 || s.ManaHundredths > 99) {
    return Error("sim: native actor load has invalid regeneration residue");
  }
  return std::nullopt;
}

std::int32_t DisplaySpeed(const ActorLoadSnapshot& s) {
  if (s.Movement.Present) return s.Movement.RawSpeed;
  return humanSpeedWord(s.Speed, s.SpeedModifier, s.Load, s.Capacity).word;
}

namespace {

ActorLoadSnapshot snapshotOf(const Entity& e, const SourceActor& source) {
  ActorLoadSnapshot s{.Inventory = e.ActorLoad,
                      .Load = e.Load,
                      .Capacity = e.Capacity,
                      .Speed = e.Speed,
                      .Movement = e.HumanMovement,
                      .SpeedModifier = e.SpeedModifier,
                      .HealthHundredths = e.HealthHundredths,
                      .ManaHundredths = e.ManaHundredths};
  s.Inventory.Source = source;
  return s;
}

}  // namespace

std::optional<ActorLoadSnapshot> CurrentActorLoad(const World&, const Entity& e) {
  if (!e.ActorLoad.Present) return std::nullopt;
  return snapshotOf(e, SourceNow(e));
}

Status decodeActorLoads(std::span<const std::uint8_t> records, std::span<Entity> units) {
  constexpr std::size_t kRecord = 224;
  constexpr std::size_t kSourceAt = 15;
  if (records.size() % kRecord != 0 || records.size() / kRecord > units.size()) {
    return errs::fail("sim: invalid actor-load record span");
  }
  std::int64_t previous = -1;
  for (std::size_t off = 0; off < records.size(); off += kRecord) {
    const std::uint8_t* r = records.data() + off;
    const EntityID id = bytesio::le32(r);
    const std::int64_t row = indexOfEntity(units, id);
    if (row < 0 || static_cast<std::int64_t>(id) <= previous || r[6] > 1) {
      return errs::fail("sim: invalid actor-load identity/presence");
    }
    previous = id;
    for (std::size_t b : {213, 214, 215, 223}) {
      if (r[b] > 1) return errs::fail("sim: noncanonical source actor boolean");
    }
    Entity& e = units[static_cast<std::size_t>(row)];
    e.ActorLoad = ActorLoad{.Present = true,
                            .OwnWeight = static_cast<std::int16_t>(bytesio::le16(r + 4)),
                            .ContainerPresent = r[6] == 1,
                            .InsertIndex = bytesio::le32(r + 7),
                            .Accumulator = static_cast<std::int32_t>(bytesio::le32(r + 11)),
                            .Source = getSourceActor(records.subspan(off + kSourceAt))};
    if (auto err = Validate(snapshotOf(e, e.ActorLoad.Source))) return errs::fail(std::move(*err));
  }
  return {};
}

Status RestoreActorLoad(World& w, EntityID id, const ActorLoadSnapshot& s) {
  const std::int64_t at = indexOfEntity(w.entities, id);
  if (at < 0) return errs::fail(gofmt::errorf("sim: actor load names missing entity %d", id));
  const auto row = static_cast<std::size_t>(at);
  if (auto err = Validate(s)) return errs::fail(*err);
  if (!s.Inventory.ContainerPresent && !w.carried[row].empty()) {
    return errs::fail("sim: absent actor container carries items");
  }
  // The registry keeps no unit packs yet, so there is no bound bookkeeping to agree with.
  const bool source = s.Inventory.Source.Class != 0;
  World work;
  World& target = source ? (work = w) : w;
  Entity& e = target.entities[row];
  const std::int32_t hp = e.HP, max_hp = e.MaxHP;
  e.ActorLoad = s.Inventory;
  e.Load = s.Load;
  e.Capacity = s.Capacity;
  e.Speed = s.Speed;
  e.HumanMovement = s.Movement;
  e.SpeedModifier = s.SpeedModifier;
  e.HealthHundredths = s.HealthHundredths;
  e.ManaHundredths = s.ManaHundredths;
  if (!source) return {};
  e.NativeBasis = {};
  publishSource(target, row, target.entities[row].ActorLoad.Source);
  Entity& published = target.entities[row];
  const auto& stats = published.ActorLoad.Source.Stats;
  if (stats[8] == static_cast<std::uint16_t>(hp) &&
      stats[9] == static_cast<std::uint16_t>(max_hp)) {
    published.HP = hp;
    published.MaxHP = max_hp;
  }
  w = std::move(work);
  return {};
}

}  // namespace vellmark::sim
