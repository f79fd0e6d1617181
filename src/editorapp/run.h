// The map editor's entry.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vellmark::editorapp {

inline constexpr const char* kNotBuilt = "the map editor is not available yet";

// Runs the editor with its own arguments: 0 on success; a failure is reported to `err` and
// answers 1. Not built yet: reports kNotBuilt.
int Run(const std::string& version, const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err);

}  // namespace vellmark::editorapp
