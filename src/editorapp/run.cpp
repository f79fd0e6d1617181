#include "editorapp/run.h"

namespace vellmark::editorapp {

int Run(const std::string&, const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "vellmark: " << kNotBuilt << "\n";
  return 1;
}

}  // namespace vellmark::editorapp
