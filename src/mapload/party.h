// The carried party: the record of one party member as it passes between missions, the tie
// that makes a member a mercenary, a campaign hire or a companion, the identity texts that
// name members inside a party, the numeric identities of the second game's companions, and
// the whole-party copies.
//
// Every record a member refers to is held by value, so any copy of a member is a deep copy
// that shares nothing changeable with its source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/edition.h"
#include "data/heroes.h"
#include "data/humanstate.h"
#include "data/weapons.h"
#include "mapload/diary.h"
#include "mapload/unitblocks.h"
#include "shopitem/instance.h"
#include "sim/effects.h"
#include "sim/items.h"
#include "sim/source.h"
#include "sim/spells.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

inline constexpr std::size_t kPartyWornSlots = 12;
using WornCodes = std::array<std::uint16_t, kPartyWornSlots>;
using WornInstances = std::array<shopitem::ItemInstance, kPartyWornSlots>;

// The game-form state of a living party actor kept from the last mission.
struct KeptActor {
  std::uint32_t State = 0;
  std::uint8_t Done = 0;
  std::uint32_t Deadline = 0;
  std::uint8_t Timer = 0;
  std::array<std::uint8_t, 180> Mover{};
  bool MoverPresent = false;
  std::vector<std::uint16_t> StaticRoute;
  std::vector<std::uint16_t> DynamicRoute;
  std::array<std::uint8_t, 148> Order{};
  std::vector<std::uint16_t> OrderRing;
  bool OrderPresent = false;
  friend bool operator==(const KeptActor&, const KeptActor&) = default;
};

// A deep copy of a kept record; none for none.
std::optional<KeptActor> Clone(const KeptActor* kept);

// The game's own human record of a member, kept while the member is unchanged. A change makes
// a new record; a record is never changed after it is made.
struct OriginalHuman {
  std::uint32_t Version = 0;  // 1 is the only version made and honoured
  bool Retired = false;       // the member changed since the record was made
  std::string PartyID;
  data::HumanState State;
  WornInstances Equipment{};
  // Absent when the member carried nothing; a present empty list is another value.
  std::optional<std::vector<shopitem::ItemInstance>> Inventory;
  std::optional<data::Weapon> Weapon;
  friend bool operator==(const OriginalHuman&, const OriginalHuman&) = default;
};

// The game-form stat blocks of a carried member.
struct NativeCarryHistory {
  sim::NativeActorBasis Basis;
  mapload::NativeClass Class;
  friend bool operator==(const NativeCarryHistory&, const NativeCarryHistory&) = default;
};

// What a member carried out of a mission.
struct Carry {
  std::array<std::int32_t, 6> SkillXP{};
  std::vector<std::uint16_t> Items;                   // one code per item, stack by stack
  std::vector<shopitem::ItemInstance> ItemInstances;  // in the order of Items
  std::optional<std::vector<sim::ItemStack>> OrderedStacks;
  std::optional<sim::ActorLoadSnapshot> LiveLoad;
  std::optional<NativeCarryHistory> NativeHistory;
  WornCodes Equipped{};
  WornInstances EquippedItems{};
  friend bool operator==(const Carry&, const Carry&) = default;
};

// Where a member stood and how it fared when the last mission ended.
struct Saved {
  mapload::Cell Cell;
  std::int32_t HP = 0;
  std::int32_t MaxHP = 0;
  std::int32_t Mana = 0;
  std::int32_t MaxMana = 0;
  std::int32_t HealthRegenPeriod = 0;
  std::int32_t ManaRegenPeriod = 0;
  std::uint16_t MapUnitID = 0;  // the map unit the member takes over; 0 none
  friend bool operator==(const Saved&, const Saved&) = default;
};

using MembershipKind = std::uint8_t;
inline constexpr MembershipKind MembershipNone = 0, MembershipMercenary = 1, MembershipHire = 2,
                                MembershipCompanion = 3;

// The hire or companion tie of a member.
struct Membership {
  MembershipKind Kind = MembershipNone;
  std::int64_t Identity = 0;  // the mercenary type, campaign hire or companion NPC
  bool Units = false;         // the member is a unit rather than a human
  bool Temporary = false;

  bool Is(MembershipKind kind) const { return Kind == kind; }
  bool Matches(MembershipKind kind, std::int64_t identity) const {
    return Kind == kind && Identity == identity;
  }
  bool Hired() const { return Kind == MembershipMercenary || Kind == MembershipHire; }
  // The identity text of the member at a place (from 0) of its party; "" without a tie.
  std::string ID(std::int64_t place) const;
  friend bool operator==(const Membership&, const Membership&) = default;
};

// One member of the carried party.
struct PartyMember {
  std::string ID;  // unique inside the party once named; "" not yet named
  bool Temporary = false;
  std::string Name;
  bool PlayerCharacter = false;
  bool StartingHero = false;
  std::uint8_t MercenaryType = 0;
  std::uint16_t DefinitionRow = 0;  // a Humans row, or a Units row for a campaign unit
  std::uint8_t CampaignHire = 0;    // 1 to 20; 0 none
  bool CampaignUnit = false;
  bool SuppressCorpseLoot = false;
  std::int64_t CompanionNPC = 0;
  std::int32_t Class = 0;  // the Humans type column
  std::string Body;
  std::string BodyDir;
  bool Mage = false;
  data::Profile Profile;
  std::string FigureDir;  // "mfighter", "ffighter", "mmage" or "fmage"
  std::int64_t FigureFace = 0;
  data::Hero Hero;
  std::int32_t MainSkill = 0;
  std::optional<mapload::OriginalHuman> OriginalHuman;
  std::int32_t HiredRotationSpeed = 0;  // 0 or less: the Humans row gives it
  std::uint32_t KnownSpells = 0;
  sim::Spellbook Book;
  bool SpellbookRestored = false;
  bool SpellbookPresent = false;
  WornCodes Worn{};
  WornInstances WornItems{};
  std::vector<std::uint16_t> Carried;
  std::vector<shopitem::ItemInstance> CarriedItems;
  std::vector<std::uint16_t> Layers;
  std::optional<data::Weapon> Weapon;
  bool WeaponMaterialized = false;
  std::optional<mapload::Carry> Carry;
  std::optional<mapload::Saved> Saved;
  std::optional<sim::AttachedEffect> PotionEffect;
  std::optional<KeptActor> Kept;

  mapload::Membership Membership() const;
  bool Hired() const { return Membership().Hired(); }
  bool UnitMember() const { return Membership().Units; }
  std::uint8_t TavernType() const;
  std::int64_t CampaignHireID() const;
  std::int64_t CompanionID() const;
  bool ValidMembership() const;
  // The type id the member's unit takes: a hire's class, else 33 to 36 by figure and calling.
  std::int32_t ServerTypeID() const;
  friend bool operator==(const PartyMember&, const PartyMember&) = default;
};

using Party = std::vector<PartyMember>;

// A numeric party identity, and whether the member has one.
struct PartyID {
  std::int64_t Identity = 0;
  bool Holds = false;
  friend bool operator==(const PartyID&, const PartyID&) = default;
};

struct CompanionRow {
  base::PartyIdentity Row;  // the profile row found, or an empty row
  bool Counts = false;
};

// The edition's numeric identity of a member, under the table's hero band.
PartyID PartyIdentity(const data::Table* table, const PartyMember& member);
// The edition's profile row of a companion identity, and whether it counts as one.
CompanionRow CompanionIdentity(std::int64_t identity, const data::Table* table);
// The companion identity a saved actor stands for, from its display backing word.
PartyID DecodePartyIdentity(std::uint32_t display_word, std::uint16_t definition_row, bool hero,
                            bool human, const data::Table* table);

// A deep copy of a party.
Party CloneParty(std::span<const PartyMember> party);
// A deep copy the caller may change: named, and with the mounted classes as riders.
Party OwnParty(std::span<const PartyMember> party);
// Gives every member a unique ID, in place; earlier members keep theirs.
void NameParty(Party& party);
// The party without mercenaries and campaign hires, in order.
Party DropHired(std::span<const PartyMember> party);

// A deep copy of a member.
PartyMember clonePartyMember(const PartyMember& member);
// The identity text of a member without an ID at a place (from 0) of its party.
std::string inferredPartyID(std::int64_t place, const PartyMember& member);
// A name as a lower-case, dash-joined word; "unnamed" when nothing is left.
std::string stablePartyName(std::string_view name);

}  // namespace vellmark::mapload
