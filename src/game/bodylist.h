// The hero body list: the install's body rows with the mods' choices applied, and the small
// text file in which the front end hands those choices to every later reader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "data/bodies.h"
#include "vfs/source.h"

namespace vellmark::game {

// The install text of body rows, one a line, line r the body of weapon row r.
inline constexpr std::string_view kBodyListText = "main/text/heropicture.txt";
// The mods' choices, served by the front end's mod file layer.
inline constexpr std::string_view kBodyChoiceFile = "vellmark/mod-bodies.txt";

// The install's list with the choice file applied when the source serves one; not found (and
// empty) without a source or without the install's list.
std::pair<data::BodyList, bool> ReadBodyList(const vfs::EntrySource* src);

// The choice file of a list: "row", "weapon", "body" and "bare" records, each group in
// ascending order.
std::vector<std::uint8_t> encodeBodyChoice(const data::BodyList& list);

// The list with the file's records applied; malformed lines are skipped.
data::BodyList applyBodyChoice(const data::BodyList& list, std::span<const std::uint8_t> file);

}  // namespace vellmark::game
