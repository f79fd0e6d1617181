#include "sim/players.h"

#include <algorithm>
#include <memory>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"
#include "sim/movement_services.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::size_t kPlayerBound = 65535;
constexpr std::uint8_t kCurrentPlayerVersion = 111;
constexpr std::uint8_t kParticipantVersion = 110;
constexpr const char* kCurrentPlayerRefusal = "malformed independent current Player carrier";
constexpr const char* kParticipantRefusal = "malformed Player Participant carrier";
constexpr const char* kTableMismatch =
    "sim: current Player identities differ from command containers";

// The group table's players, when the table exists and they are present.
const std::vector<SavedGroupPlayer>* tablePlayers(const World& w) {
  if (w.savedGroups && w.savedGroups->PlayersPresent) return &w.savedGroups->Players;
  return nullptr;
}

bool samePlayers(std::span<const SavedGroupPlayer> a, std::span<const SavedGroupPlayer> b) {
  return std::ranges::equal(a, b);
}

// The state's players, else the table's.
const std::vector<SavedGroupPlayer>* basePlayers(const World& w) {
  if (w.currentPlayers) return &w.currentPlayers->Players;
  return tablePlayers(w);
}

Result<std::shared_ptr<const CurrentPlayerState>> checkedState(
    std::span<const SavedGroupPlayer> players, std::span<const PlayerParticipant> participants,
    bool present) {
  auto state = std::make_shared<CurrentPlayerState>(CurrentPlayerState{
      {players.begin(), players.end()}, {participants.begin(), participants.end()}, present});
  if (auto err = currentPlayersFault(state.get())) return errs::fail(std::move(*err));
  return state;
}

}  // namespace

std::optional<Error> currentPlayersFault(const CurrentPlayerState* s) {
  if (s == nullptr) return std::nullopt;
  if (s->Players.size() > kPlayerBound)
    return Error("sim: current Player population exceeds bound");
  std::uint32_t previous = 0;
  for (const SavedGroupPlayer& p : s->Players) {
    if (p.ID <= previous) return Error("sim: current Player identities are not strictly ordered");
    previous = p.ID;
  }
  if (!s->ParticipantsPresent) {
    if (!s->Participants.empty()) return Error("sim: absent Participant carrier has values");
    return std::nullopt;
  }
  if (s->Participants.size() != s->Players.size()) {
    return Error("sim: Participant carrier does not cover current Players");
  }
  for (std::size_t i = 0; i < s->Players.size(); ++i) {
    const std::uint32_t id = s->Participants[i].PlayerID;
    if (id == 0 || id != s->Players[i].ID) {
      return Error("sim: Participant lacks exact ordered Player identity");
    }
  }
  return std::nullopt;
}

std::optional<Error> currentPlayersFault(const World& w) {
  if (auto err = currentPlayersFault(w.currentPlayers.get())) return err;
  const auto* table = tablePlayers(w);
  if (w.currentPlayers && table != nullptr && !samePlayers(w.currentPlayers->Players, *table)) {
    return Error(kTableMismatch);
  }
  return std::nullopt;
}

std::optional<std::vector<SavedGroupPlayer>> CurrentPlayers(const World& w) {
  if (const auto* players = basePlayers(w)) return *players;
  return std::nullopt;
}

std::optional<std::vector<PlayerParticipant>> PlayerParticipants(const World& w) {
  if (w.currentPlayers && w.currentPlayers->ParticipantsPresent) {
    return w.currentPlayers->Participants;
  }
  return std::nullopt;
}

Status RestoreCurrentPlayers(World& w, std::span<const SavedGroupPlayer> players,
                             std::span<const PlayerParticipant> participants, bool present) {
  VM_TRY(auto state, checkedState(players, participants, present));
  if (groupsStillConstructed(w)) {
    // A table the world built and the run has not changed follows the players: build it again
    // under the new ones. One the run has changed keeps its groups, orders and words.
    World copy = w;
    copy.currentPlayers = state;
    VM_TRY(SavedGroupState rebuilt, constructedGroups(copy, w.savedGroups->native));
    w.savedGroups = std::move(rebuilt);
  } else if (const auto* table = tablePlayers(w);
             table != nullptr && !samePlayers(players, *table)) {
    return errs::fail(kTableMismatch);
  }
  w.currentPlayers = std::move(state);
  return {};
}

Status RestorePlayerParticipants(World& w, std::span<const PlayerParticipant> participants,
                                 bool present) {
  const auto* players = basePlayers(w);
  if (players == nullptr) {
    return errs::fail("sim: Participant requires exact current Player identities");
  }
  VM_TRY(auto state, checkedState(*players, participants, present));
  w.currentPlayers = std::move(state);
  return {};
}

void RestoreCurrentPlayerRegistryAbsent(World& w) {
  w.currentPlayers.reset();
}

Status SetPlayerParticipant(World& w, std::uint32_t player, std::uint32_t value) {
  if (w.currentPlayers && w.currentPlayers->ParticipantsPresent) {
    auto next = std::make_shared<CurrentPlayerState>(*w.currentPlayers);
    for (PlayerParticipant& p : next->Participants) {
      if (p.PlayerID != player) continue;
      p.Value = value;
      w.currentPlayers = std::move(next);
      return {};
    }
  }
  return errs::fail(gofmt::errorf("sim: Participant lacks exact current Player %d", player));
}

bool playerControlledSlot(const World& w, std::uint32_t slot) {
  if (slot == 0) return false;
  const CurrentPlayerState* s = w.currentPlayers.get();
  if (s != nullptr && s->ParticipantsPresent) {
    std::size_t found = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < s->Players.size(); ++i) {
      if (s->Players[i].Slot != slot) continue;
      ++found;
      at = i;
    }
    if (found == 1) return s->Participants[at].Value == 0;
  }
  return slot == 1;
}

bool computerControlledUnit(const World& w, const Entity& e) {
  return e.Owner != 0 && !playerControlledSlot(w, e.Owner);
}

bool computerControlledUnit(const World& w, std::size_t row) {
  return computerControlledUnit(w, w.entities[row]);
}

Result<Bytes> appendCurrentPlayers(Bytes form, std::span<const SavedGroupPlayer> players,
                                   bool present, std::span<const PlayerParticipant> participants) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.push_back(present ? 1 : 0);
  detail::appendU32(form, static_cast<std::uint32_t>(players.size()));
  for (std::size_t i = 0; i < players.size(); ++i) {
    detail::appendU32(form, players[i].ID);
    detail::appendU32(form, players[i].Slot);
    detail::appendU32(form, present && i < participants.size() ? participants[i].Value : 0);
  }
  return endWrapper(std::move(form), prior, inner_len, kCurrentPlayerVersion);
}

Result<Bytes> appendPlayerParticipants(const World& w, Bytes form) {
  const std::vector<SavedGroupPlayer>* current = basePlayers(w);
  const std::vector<SavedGroupPlayer>* table = tablePlayers(w);
  // The table's players travel with the form only when the form carries the table.
  const bool carried =
      table != nullptr && (w.game.formHoldsConstructedGroups || !groupsAsConstructed(w));
  if (current != nullptr && (!carried || !samePlayers(*current, *table))) {
    const CurrentPlayerState* s = w.currentPlayers.get();
    const bool present = s != nullptr && s->ParticipantsPresent;
    return appendCurrentPlayers(std::move(form), *current, present,
                                present ? std::span<const PlayerParticipant>(s->Participants)
                                        : std::span<const PlayerParticipant>{});
  }
  if (w.currentPlayers && w.currentPlayers->ParticipantsPresent) {
    const std::uint8_t prior = form[0];
    const std::size_t inner_len = form.size();
    const auto& participants = w.currentPlayers->Participants;
    detail::appendU32(form, static_cast<std::uint32_t>(participants.size()));
    for (const PlayerParticipant& p : participants) {
      detail::appendU32(form, p.PlayerID);
      detail::appendU32(form, p.Value);
    }
    return endWrapper(std::move(form), prior, inner_len, kParticipantVersion);
  }
  return form;
}

namespace {

// The payload of a section and its enclosed form, ready to decode.
struct PlayerSection {
  const std::uint8_t* payload = nullptr;
  std::size_t len = 0;
  Bytes inner;
  bool ok = false;
};

PlayerSection openPlayerSection(ByteSpan form, std::uint8_t version) {
  const Opened o = readWrapper(form, version);
  PlayerSection s;
  if (!o.ok) return s;
  s.payload = form.data() + o.payloadStart;
  s.len = o.payloadEnd - o.payloadStart;
  s.inner.assign(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(o.payloadStart));
  s.inner[0] = o.inner;
  s.ok = true;
  return s;
}

}  // namespace

Status unmarshalCurrentPlayers(World& w, ByteSpan form, bool proven) {
  const PlayerSection s = openPlayerSection(form, kCurrentPlayerVersion);
  if (!s.ok || s.len < 5) return errs::fail(kCurrentPlayerRefusal);
  const std::uint8_t present = s.payload[0];
  const std::uint64_t n = bytesio::le32(s.payload + 1);
  if (present > 1 || n > kPlayerBound || s.len != 12 * n + 5) {
    return errs::fail(kCurrentPlayerRefusal);
  }
  std::vector<SavedGroupPlayer> players;
  std::vector<PlayerParticipant> participants;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* r = s.payload + 5 + 12 * i;
    const SavedGroupPlayer p{bytesio::le32(r), bytesio::le32(r + 4)};
    const std::uint32_t value = bytesio::le32(r + 8);
    players.push_back(p);
    if (present == 1) {
      participants.push_back({p.ID, value});
    } else if (value != 0) {
      return errs::fail(kCurrentPlayerRefusal);
    }
  }
  World copy = w;
  VM_CHECK(unmarshalForm(copy, s.inner, proven));
  if (!RestoreCurrentPlayers(copy, players, participants, present == 1) ||
      !marshalsTo(copy, form, proven)) {
    return errs::fail(kCurrentPlayerRefusal);
  }
  w = std::move(copy);
  return {};
}

Status unmarshalPlayerParticipants(World& w, ByteSpan form, bool proven) {
  const PlayerSection s = openPlayerSection(form, kParticipantVersion);
  if (!s.ok || s.len < 4) return errs::fail(kParticipantRefusal);
  const std::uint64_t n = bytesio::le32(s.payload);
  if (n > kPlayerBound || s.len != 8 * n + 4) return errs::fail(kParticipantRefusal);
  World copy = w;
  VM_CHECK(unmarshalForm(copy, s.inner, proven));
  std::vector<PlayerParticipant> participants;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* r = s.payload + 4 + 8 * i;
    participants.push_back({bytesio::le32(r), bytesio::le32(r + 4)});
  }
  if (!RestorePlayerParticipants(copy, participants, true) || !marshalsTo(copy, form, proven)) {
    return errs::fail(kParticipantRefusal);
  }
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
