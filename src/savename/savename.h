// The two kinds of save file, told apart by extension: ".sav" (the game's own format) and
// ".savx" (the program's saves listed beside them).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::savename {

// The save kind of a file name, in its canonical lower-case spelling. The extension is the
// part from the last "." on, unless a separator follows it; case does not count.
std::optional<std::string_view> Of(std::string_view name);
// ".sav", then ".savx".
const std::array<std::string_view, 2>& Extensions();
bool Is(std::string_view name);
// A save in the game's own format.
bool IsOriginal(std::string_view name);
// The name without its ".sav" extension (as written) for an original save; else unchanged.
std::string Hide(std::string_view name);

}  // namespace vellmark::savename
