// vellmark: plays the two games from an installed copy.
#include <cstdio>
#include <string>
#include <string_view>

#include "buildinfo/buildinfo.h"
#include "embed/app.h"

namespace {

std::string versionText() {
  auto v = vellmark::embedded::app_VERSION;
  return std::string(reinterpret_cast<const char*>(v.data()), v.size());
}

}  // namespace

int main(int argc, char** argv) {
  vellmark::buildinfo::Program program{"vellmark", versionText()};
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-version" || a == "--version") {
      std::printf("%s\n", program.Line().c_str());
      return 0;
    }
  }
  std::fprintf(stderr, "vellmark: only -version is available in this build\n");
  return 2;
}
