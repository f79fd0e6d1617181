// The mission's current players: for each, its identity, the slot it plays and whether a human or
// the computer controls it (its participant value), and the controller rule that many passes ask.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/groups.h"

namespace vellmark::sim {

struct Entity;
struct World;

// The participant of one current player: 0 a human, anything else the computer.
struct PlayerParticipant {
  std::uint32_t PlayerID = 0;
  std::uint32_t Value = 0;
  friend bool operator==(const PlayerParticipant&, const PlayerParticipant&) = default;
};

struct CurrentPlayerState {
  std::vector<SavedGroupPlayer> Players;
  // One a player, in the same order, when present.
  std::vector<PlayerParticipant> Participants;
  bool ParticipantsPresent = false;
  friend bool operator==(const CurrentPlayerState&, const CurrentPlayerState&) = default;
};

// The state's own invariants; an absent state passes.
std::optional<Error> currentPlayersFault(const CurrentPlayerState* state);
// The world's state's invariants and its match with the group table's players.
std::optional<Error> currentPlayersFault(const World& w);

// The state's players, else the group table's when present; nullopt when neither.
std::optional<std::vector<SavedGroupPlayer>> CurrentPlayers(const World& w);
// The participants, when the world has a state with participants present.
std::optional<std::vector<PlayerParticipant>> PlayerParticipants(const World& w);

Status RestoreCurrentPlayers(World& w, std::span<const SavedGroupPlayer> players,
                             std::span<const PlayerParticipant> participants, bool present);
// Participants over the current players (the state's, else the group table's).
Status RestorePlayerParticipants(World& w, std::span<const PlayerParticipant> participants,
                                 bool present);
void RestoreCurrentPlayerRegistryAbsent(World& w);
Status SetPlayerParticipant(World& w, std::uint32_t player, std::uint32_t value);

// Whether the slot is controlled by the human player.
bool playerControlledSlot(const World& w, std::uint32_t slot);
// An owned unit whose slot the human does not control; a unit of slot 0 is neither.
bool computerControlledUnit(const World& w, const Entity& e);

// The current-player section (111) or the participant section (110), or nothing.
Result<Bytes> appendPlayerParticipants(const World& w, Bytes form);
Result<Bytes> appendCurrentPlayers(Bytes form, std::span<const SavedGroupPlayer> players,
                                   bool present, std::span<const PlayerParticipant> participants);
Status unmarshalCurrentPlayers(World& w, ByteSpan form, bool proven);
Status unmarshalPlayerParticipants(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
