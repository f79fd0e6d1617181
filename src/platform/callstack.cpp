#include "platform/callstack.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#if defined(VELLMARK_HAVE_BACKTRACE)
#include <backtrace.h>
#include <cxxabi.h>
#endif

namespace vellmark::platform {

namespace {

#if defined(VELLMARK_HAVE_BACKTRACE)

// The name up to its parameter list: the first "(" outside template arguments. A lambda's name
// thereby becomes the function that holds it.
std::string withoutParameters(std::string_view name) {
  int depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    if (c == '(' && depth == 0) {
      if (name.substr(0, i).ends_with("operator") && name.substr(i).starts_with("()")) {
        ++i;
        continue;
      }
      // "(anonymous namespace)" is part of a qualified name, not a parameter list.
      if (name.substr(i).starts_with("(anonymous namespace)")) {
        i += std::string_view("(anonymous namespace)").size() - 1;
        continue;
      }
      return std::string(name.substr(0, i));
    }
  }
  return std::string(name);
}

backtrace_state* state() {
  // One reader of the program's debug information for the process, shared by all threads.
  static backtrace_state* s = backtrace_create_state(nullptr, 1, nullptr, nullptr);
  return s;
}

void onError(void*, const char*, int) {}

std::string demangled(const char* name) {
  if (name == nullptr) return {};
  int status = 0;
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = withoutParameters(status == 0 && out != nullptr ? out : name);
  std::free(out);
  return result;
}

struct Collected {
  std::uintptr_t pc = 0;
  CallFrame frame;
};

int onFrame(void* data, std::uintptr_t pc, const char* file, int line, const char* function) {
  auto* frames = static_cast<std::vector<Collected>*>(data);
  CallFrame frame;
  frame.function = demangled(function);
  if (file != nullptr) frame.file = file;
  frame.line = line;
  frames->push_back({pc, std::move(frame)});
  return 0;
}

void onSymbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) {
  *static_cast<std::string*>(data) = demangled(symbol);
}

// The debug information may name a function without its scope; the symbol table names the
// function a return address lies in with its scope, so it qualifies the outermost frame of each
// address (the frames before it are calls inlined into it).
void qualify(std::vector<Collected>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    CallFrame& f = frames[i].frame;
    const bool outermost = i + 1 == frames.size() || frames[i + 1].pc != frames[i].pc;
    if (!outermost || f.function.find("::") != std::string::npos) continue;
    std::string symbol;
    backtrace_syminfo(state(), frames[i].pc, onSymbol, onError, &symbol);
    if (f.function.empty() || symbol == f.function || symbol.ends_with("::" + f.function)) {
      if (!symbol.empty()) f.function = std::move(symbol);
    }
  }
}

#endif

}  // namespace

void WalkCallers(const std::function<bool(const CallFrame&)>& visit) {
  if (!visit) return;
#if defined(VELLMARK_HAVE_BACKTRACE)
  backtrace_state* s = state();
  if (s == nullptr) return;
  std::vector<Collected> frames;
  // Skip this function itself.
  backtrace_full(s, 1, onFrame, onError, &frames);
  qualify(frames);
  for (const Collected& c : frames) {
    if (!visit(c.frame)) return;
  }
#endif
}

bool CallFramesNamed() {
  bool named = false;
  WalkCallers([&named](const CallFrame& f) {
    named = !f.function.empty() && f.line > 0;
    return false;
  });
  return named;
}

}  // namespace vellmark::platform
