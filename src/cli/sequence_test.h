// What the start-up sequence tests share: the version text they run with and a run's outcome.
#pragma once

#include <string>

namespace vellmark::cli::testfixture {

inline const std::string kVersion = "0.163.0\r\n";

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

}  // namespace vellmark::cli::testfixture
