#include "scriptprofile/vocabulary.h"

#include <cctype>

namespace vellmark::scriptprofile {

Vocabulary VocabularyOf(Ops dialect) {
  if (dialect == 1) {
    return {.CheckWord = "editor.op.undecoded",
            .ActionWord = "editor.op.undecoded",
            .Namer = 1,
            .Authoring = 0,
            .Editing = 1,
            .ObjectCheck = 9,
            .TeleportSpell = 23};
  }
  return {.CheckWord = "editor.check.unnamed",
          .ActionWord = "editor.action.unnamed",
          .Namer = 0,
          .Authoring = 1,
          .Editing = 0,
          .ObjectCheck = 0,
          .TeleportSpell = 26,
          .ReportUnknown = true,
          .SquareAreas = true,
          .BoxAreas = true};
}

std::optional<std::vector<Variant>> worded(std::optional<std::vector<Variant>> variants,
                                           std::string_view format) {
  if (!variants) return variants;
  const std::size_t verb = format.find("%d");
  for (Variant& v : *variants) {
    std::string word(format);
    if (verb != std::string_view::npos) word.replace(verb, 2, std::to_string(v.Value));
    v.Word = std::move(word);
  }
  return variants;
}

std::string secondWord(bool condition, std::uint32_t id) {
  return std::string(condition ? "editor.second.check." : "editor.second.action.") +
         std::to_string(id);
}

std::string LeftKey(int index) {
  return "left" + std::to_string(index);
}
std::string CmpKey(int index) {
  return "cmp" + std::to_string(index);
}
std::string RightKey(int index) {
  return "right" + std::to_string(index);
}
std::string ActionKey(int index) {
  return "action" + std::to_string(index);
}
std::string GroupKey(int index) {
  return "group" + std::to_string(index);
}
std::string TextKey(int index) {
  return "text" + std::to_string(index);
}

bool NodeTextKey(std::string_view key) {
  if (key == "name") return true;
  if (!key.starts_with("text")) return false;
  std::string_view rest = key.substr(4);
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.remove_prefix(1);
  if (rest.empty()) return false;
  for (char c : rest) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

}  // namespace vellmark::scriptprofile
