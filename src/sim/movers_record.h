// The game's 180-byte mover record of a unit: its six-byte head and the routines that build,
// copy, edit and clear records. Bytes no routine names are carried unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vellmark::sim {

struct World;
struct Entity;

inline constexpr std::size_t kMoverRecordLen = 180;
using MoverBytes = std::array<std::uint8_t, kMoverRecordLen>;

// Offsets of the record's named fields.
namespace mover {
inline constexpr std::size_t kFacing = 0;
inline constexpr std::size_t kDesired = 1;
inline constexpr std::size_t kMask = 5;
inline constexpr std::size_t kCell = 6;
inline constexpr std::size_t kRadius = 8;
inline constexpr std::size_t kSiegeRoute = 9;
inline constexpr std::size_t kRate = 10;
inline constexpr std::size_t kOrderTarget = 112;
inline constexpr std::size_t kStepCost = 114;
inline constexpr std::size_t kClaimTarget = 116;
inline constexpr std::size_t kClaimWord = 118;
inline constexpr std::size_t kStepCell = 128;
inline constexpr std::size_t kPostCell = 130;
inline constexpr std::size_t kSecondCell = 134;
inline constexpr std::size_t kArrived = 144;
inline constexpr std::size_t kTurnCounter = 157;
inline constexpr std::size_t kTurnActive = 160;
inline constexpr std::size_t kTurnRemaining = 164;
inline constexpr std::size_t kStrideBlock = 166;
inline constexpr std::size_t kStrideRate = 168;
inline constexpr std::size_t kStrideTotal = 170;
inline constexpr std::size_t kStrideElapsed = 172;
inline constexpr std::size_t kStrideDirection = 174;
inline constexpr std::size_t kStrideStepX = 176;
inline constexpr std::size_t kStrideStepY = 177;
inline constexpr std::size_t kStrideBlockEnd = 178;
}  // namespace mover

// The decoded head: record bytes 0, 1, 5, 8, 9 and 10.
struct MoverHead {
  std::uint8_t Facing = 0;
  std::uint8_t Desired = 0;
  std::uint8_t Mask = 0x41;
  std::uint8_t Radius = 5;
  std::uint8_t SiegeRoute = 255;
  std::uint8_t Rate = 16;
  // A record of zeros carrying only this head.
  MoverBytes Record() const;
  // Writes the six bytes at their offsets; nothing else changes.
  void put(std::span<std::uint8_t> record) const;
  friend bool operator==(const MoverHead&, const MoverHead&) = default;
};

inline constexpr MoverHead kDefaultMoverHead{};

// The passability mask of a movement domain.
std::uint8_t domainMoverMask(std::uint8_t domain);

// Decodes the head, lets `edit` change it and writes it back. The record holds at least 11 bytes.
void EditMoverHead(std::span<std::uint8_t> record, const std::function<void(MoverHead&)>& edit);
// Copies the source over the destination; keep bit 0 restores the old facing, bit 1 the old rate.
void CopyMover(std::span<std::uint8_t> destination, std::uint8_t keep, const MoverBytes& source);
// The record the game builds for a unit placed on the map; a joined party member gets the
// default head whatever it is.
MoverBytes placedMover(const World& w, bool joined, const Entity& e);
// The head of a unit hired in a town.
MoverHead siegeHireHead(std::uint8_t mask, std::uint8_t rate);
// The two records a town's constructor gives a unit.
std::array<MoverBytes, 2> TownConstructorMovers(std::uint8_t mask, std::uint8_t rate);
// Zeroes the motion fields: order target, step cell, turn and stride; the head stays.
void clearMoverMotion(MoverBytes& record);

}  // namespace vellmark::sim
