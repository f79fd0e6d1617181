#include <thread>

#include "launch/launch.h"
#include "lexpath/lexpath.h"
#include "platform/process.h"

namespace vellmark::launch {

std::string Beside(std::string_view exe, std::string_view name, std::string_view system) {
  std::string file(name);
  if (system == "windows") file += ".exe";
  return lexpath::join({lexpath::dir(exe), file});
}

Status Program::Start() const {
  platform::Command cmd{Path, Args, Dir, true};
  VM_TRY(platform::Process p, platform::Start(cmd));
  // The waiter only reaps the program; its exit status is nobody's business here.
  std::thread([p] { (void)platform::Wait(p); }).detach();
  return {};
}

}  // namespace vellmark::launch
