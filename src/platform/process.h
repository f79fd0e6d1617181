// Starting other programs, always with an argument list and never through a shell, and the
// facts about the running program that only the host knows.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::platform {

struct Command {
  std::string path;               // the program; a name without "/" is not searched for
  std::vector<std::string> args;  // without the program itself
  std::string dir;                // working folder; empty keeps ours
  // Start without a console window. Only Windows has such windows; elsewhere it is ignored.
  bool hide_console = false;
};

struct Process {
  pid_t pid = -1;
};

// Starts the program. Standard input, output and error are ours.
Result<Process> Start(const Command& cmd);
// Waits for a started program to end: its exit status, or 128 plus the signal that ended it.
Result<int> Wait(Process p);

struct Output {
  int status = 0;  // as Wait answers
  std::string out;
  std::string err;
};

// Runs the program to its end with standard input closed, capturing what it writes (each
// stream cut at `cap` bytes; the rest is read and dropped so the program never stalls).
Result<Output> Run(const Command& cmd, std::size_t cap = 1 << 20);

// The executable file called `name` in the folders of `path_list` (":"-separated, as $PATH),
// skipping empty and relative entries so that nothing is ever run from the working folder.
Result<std::string> LookPath(std::string_view name, std::string_view path_list);
// LookPath over this process's $PATH.
Result<std::string> LookPath(std::string_view name);

// The absolute path of the running executable, or the empty text when the host cannot say.
std::string ExecutablePath();
// $XDG_CONFIG_HOME when it is absolute, else $HOME/.config, else the empty text.
std::string UserConfigDir();

}  // namespace vellmark::platform
