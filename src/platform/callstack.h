// The calls on the current thread's stack, named from the program's debug information, for
// diagnostics that report where they were reached from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vellmark::platform {

struct CallFrame {
  // The function's qualified name without its parameter list; empty when unknown.
  std::string function;
  // The source file as the debug information names it; empty when unknown.
  std::string file;
  // 0 when unknown.
  std::int64_t line = 0;
};

// Visits the frames from the caller of WalkCallers outwards, inlined calls as frames of their
// own, until the visitor answers false. A program built without debug information, or a host
// without a reader for it, visits frames with unknown names, files and lines, or none at all.
void WalkCallers(const std::function<bool(const CallFrame&)>& visit);

// Whether the frames carry names and lines here.
bool CallFramesNamed();

}  // namespace vellmark::platform
