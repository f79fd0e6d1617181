// Lexical path handling with "/" separators: no file system access.
//
// clean: the shortest equivalent path: repeated separators collapse, "." segments go,
// ".." removes the segment before it (and is dropped at a root); an empty result is ".",
// and no trailing separator remains except on "/" itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellmark::lexpath {

std::string clean(std::string_view path);
// The parts joined with "/" (empty parts skipped) and cleaned; "" when all are empty.
std::string join(std::initializer_list<std::string_view> parts);
std::string join(const std::vector<std::string>& parts);
// The last segment, after trailing separators are removed; "." for empty, "/" for a root.
std::string base(std::string_view path);
// All but the last segment, cleaned; "." when there is none.
std::string dir(std::string_view path);
// The extension of the last segment: from its last "." (inclusive), or "".
std::string ext(std::string_view path);
bool isAbs(std::string_view path);
// The path of target relative to basepath (both cleaned); fails (false) when it cannot be
// expressed (one absolute and the other not).
bool rel(std::string_view basepath, std::string_view target, std::string& out);

}  // namespace vellmark::lexpath
