// The per-dialect words and settings through which the editor and the run-time scripts word and
// check script operations, and the field keys of trigger records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scriptprofile/catalogue.h"

namespace vellmark::scriptprofile {

struct Vocabulary {
  std::string CheckWord;   // names a check without a catalogue name; takes the operation id
  std::string ActionWord;  // the same for an action
  std::uint8_t Namer = 0;  // which of the editor's two operation-name rules applies
  std::uint8_t Authoring = 0;
  std::uint8_t Editing = 0;
  std::uint32_t ObjectCheck = 0;  // the check naming a map object that must exist; 0 for none
  std::uint32_t TeleportSpell = 0;
  bool ReportUnknown = false;
  bool SquareAreas = false;
  bool BoxAreas = false;

  const std::string& Undecoded(bool condition) const { return condition ? CheckWord : ActionWord; }
  bool operator==(const Vocabulary&) const = default;
};

// The vocabulary of a dialect: 1 the second game's, any other value the first game's.
Vocabulary VocabularyOf(Ops dialect);

// A copy of the variants whose words are the format (one %d) applied to each value.
std::optional<std::vector<Variant>> worded(std::optional<std::vector<Variant>> variants,
                                           std::string_view format);
// "editor.second.check.<id>" or "editor.second.action.<id>".
std::string secondWord(bool condition, std::uint32_t id);

// The keys of a trigger record's fields in the editor's field lists.
std::string LeftKey(int index);
std::string CmpKey(int index);
std::string RightKey(int index);
std::string ActionKey(int index);
std::string GroupKey(int index);
std::string TextKey(int index);
// Whether a field key names a node's text: "name", or "text" and a decimal integer.
bool NodeTextKey(std::string_view key);

}  // namespace vellmark::scriptprofile
