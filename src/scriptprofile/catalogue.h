// The script operation catalogue: for each dialect, the checks and actions that exist, their
// names, message ids, typed parameter slots, variants and editor flags. Fixed data built once
// before first use and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scriptprofile/profile.h"

namespace vellmark::scriptprofile {

// Slot types: 1 number, 2 group, 3 player, 4 unit, 5 and 6 a cell's X and Y, 7 a group command,
// 8 item, 9 structure.
struct Slot {
  std::uint32_t Type = 0;
  std::string Role;
  bool operator==(const Slot&) const = default;
};

// The area an operation tests: 0 none, 1 a box, 2 a square of a radius around a cell, 3 a
// distance between two units, 4 a distance from a cell.
using Shape = std::uint8_t;

struct Variant {
  std::uint32_t Value = 0;
  std::string Name;
  std::string Word;
  std::vector<Slot> Signature;
  std::map<int, std::uint32_t> Defaults;  // slot index to the value the editor fixes
  std::map<int, int> Follows;             // slot index to the slot whose cell it repeats
  bool operator==(const Variant&) const = default;
};

struct Op;

// The slots a wizard row lets the author fill, the (slot type, value) pins of the slots the row
// fixes, in slot order, and whether the row can be built at all.
struct WizardSlots {
  std::array<Slot, 10> Slots{};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Pins;
  bool OK = false;
};

// One ready row of the trigger wizard for an operation.
struct WizardPreset {
  int Order = 0;              // rows are listed by ascending order
  std::string Word;           // message id of the row's text
  std::string Hint;           // message id of a hint; empty for none
  std::string SubjectWord;    // the subject heading; empty lets the wizard choose
  std::uint32_t Command = 0;  // the group command the row is made for; 0 for none
  bool GroupFirst = false;
  bool Variant = false;
  std::map<std::string, std::string> Fields;  // slot role to the wizard's parameter kind
  std::vector<Slot> ExtraSlots;               // appended after the operation's own slots
  std::vector<std::uint32_t> Fixed;           // values pinning the last slots, in order
  int Cmp = 0;  // 0 equals, 1 differs, 2 greater, 3 less, 4 at least, 5 at most
  bool ChooseCmp = false;
  bool Holds = false;
  std::int64_t Right = 0;
  std::uint32_t RightType = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> Also;  // (cmp, right) pairs read as the row
  std::string Compared;
  std::string PeerWord;
  std::string DialogSource;

  // The row's slots on the operation for a stored variant value.
  WizardSlots Slots(const Op& op, std::uint32_t value) const;
  bool operator==(const WizardPreset&) const = default;
};

struct Op {
  scriptprofile::Ops Ops = 0;
  bool Condition = false;
  std::uint32_t ID = 0;
  std::string Name;
  std::string Word;
  bool Decoded = false;
  bool Offered = false;
  bool Vellmark = false;
  bool Register = false;
  scriptprofile::Shape Shape = 0;
  std::optional<std::vector<Slot>> Signature;
  std::string CopyRefused;
  bool CopyNamed = false;
  bool EffectUnread = false;
  std::vector<scriptprofile::Variant> Variants;
  bool Grouped = false;
  std::uint32_t Fallback = 0;
  // The wizard's rows; an empty list means none, an absent one a generic row.
  std::optional<std::vector<WizardPreset>> Presets;
  std::optional<std::vector<Slot>> WizardSignature;

  bool HasSignature() const { return Signature.has_value(); }
  std::pair<scriptprofile::Variant, bool> Variant(std::uint32_t value) const;
  std::vector<std::uint32_t> Values() const;
  // The ten slots the operation's node holds for a stored variant value, and whether it has any.
  std::pair<std::array<Slot, 10>, bool> Slots(std::uint32_t value) const;
  // The trigger wizard's rows: the preset list, else one generic row for an operation the
  // editor offers and the engine reads, else none.
  std::vector<WizardPreset> ReadyPresets() const;
  bool operator==(const Op&) const = default;
};

std::pair<Op, bool> OpRow(scriptprofile::Ops dialect, bool condition, std::uint32_t id);
// Every operation of the dialect and kind in list order; empty for a dialect outside the
// catalogue.
const std::vector<Op>& OpRows(scriptprofile::Ops dialect, bool condition);
// The dialect's first grouped action.
std::pair<Op, bool> GroupRow(scriptprofile::Ops dialect);
// The index in ExtendedOps of the first entry that is not interactive and lists the operation;
// -1 for none.
int ExtendedOpIndex(bool condition, std::uint32_t id);
// Whether the games' own machines run an extended operation.
bool ExtendedRuns(bool condition, std::uint32_t id);
bool AddressesGlobal(scriptprofile::Ops dialect, bool condition, std::uint32_t id);
bool AddressesRegister(bool condition, std::uint32_t id);

}  // namespace vellmark::scriptprofile
