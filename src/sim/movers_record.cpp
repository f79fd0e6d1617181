#include "sim/movers_record.h"

#include <algorithm>

#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::sim {

MoverBytes MoverHead::Record() const {
  MoverBytes r{};
  put(r);
  return r;
}

void MoverHead::put(std::span<std::uint8_t> record) const {
  record[mover::kFacing] = Facing;
  record[mover::kDesired] = Desired;
  record[mover::kMask] = Mask;
  record[mover::kRadius] = Radius;
  record[mover::kSiegeRoute] = SiegeRoute;
  record[mover::kRate] = Rate;
}

namespace {

MoverHead headOf(std::span<const std::uint8_t> r) {
  return MoverHead{.Facing = r[mover::kFacing],
                   .Desired = r[mover::kDesired],
                   .Mask = r[mover::kMask],
                   .Radius = r[mover::kRadius],
                   .SiegeRoute = r[mover::kSiegeRoute],
                   .Rate = r[mover::kRate]};
}

}  // namespace

std::uint8_t domainMoverMask(std::uint8_t domain) {
  switch (domain) {
    case 1:
      return 0x44;
    case 2:
      return 0x82;
    default:
      return 0x41;
  }
}

void EditMoverHead(std::span<std::uint8_t> record, const std::function<void(MoverHead&)>& edit) {
  MoverHead h = headOf(record);
  edit(h);
  h.put(record);
}

void CopyMover(std::span<std::uint8_t> destination, std::uint8_t keep, const MoverBytes& source) {
  const MoverHead old = headOf(destination);
  const std::size_t n = std::min(destination.size(), kMoverRecordLen);
  std::copy_n(source.begin(), n, destination.begin());
  EditMoverHead(destination, [&](MoverHead& h) {
    if ((keep & 1) != 0) h.Facing = old.Facing;
    if ((keep & 2) != 0) h.Rate = old.Rate;
  });
}

MoverBytes placedMover(const World&, bool joined, const Entity& e) {
  MoverHead h = kDefaultMoverHead;
  if (!joined) {
    h.Facing = e.Facing;
    h.Desired = e.Facing;
    h.Mask = domainMoverMask(e.Domain);
    h.Rate = e.ActorLoad.Source.Class != 0 ? SourceNow(e).MoverSpeed
                                           : static_cast<std::uint8_t>(e.RotationSpeed & 0xFF);
  }
  return h.Record();
}

MoverHead siegeHireHead(std::uint8_t mask, std::uint8_t rate) {
  return MoverHead{.Mask = mask, .Radius = 5, .SiegeRoute = 255, .Rate = rate};
}

std::array<MoverBytes, 2> TownConstructorMovers(std::uint8_t mask, std::uint8_t rate) {
  const MoverHead bare{.Mask = mask, .Radius = 0, .SiegeRoute = 0, .Rate = rate};
  return {bare.Record(), siegeHireHead(mask, rate).Record()};
}

void clearMoverMotion(MoverBytes& record) {
  for (std::size_t i : {mover::kOrderTarget, mover::kOrderTarget + 1, mover::kStepCell,
                        mover::kStepCell + 1, mover::kTurnCounter, mover::kTurnRemaining}) {
    record[i] = 0;
  }
  std::fill(record.begin() + mover::kTurnActive, record.begin() + mover::kTurnActive + 4, 0);
  std::fill(record.begin() + mover::kStrideBlock, record.begin() + mover::kStrideBlockEnd, 0);
}

}  // namespace vellmark::sim
