// vellmark: plays the two games from an installed copy.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "embed/app.h"

int main(int argc, char** argv) {
  auto v = vellmark::embedded::app_VERSION;
  const std::string version(reinterpret_cast<const char*>(v.data()), v.size());
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto env = [](std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return std::string(value == nullptr ? "" : value);
  };
  int code = vellmark::cli::run(version, args, env, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return code;
}
