// The real host below an install root, seen through a resolver that counts what it is asked:
// tests tell from it how often start-up looked at the install (detection describes main.res
// once each time it runs).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "installpath/resolver.h"

namespace vellmark::testkit {

class CountingHost {
 public:
  explicit CountingHost(std::string root);
  // A resolver below the root whose host operations are counted; copies count together.
  installpath::Resolver resolver() const;
  // How often the install-relative name (as the resolver spells it) was described.
  int stats(const std::string& rel) const;

 private:
  struct Counts {
    std::mutex mu;
    std::map<std::string, int> stats;
  };
  std::string root_;
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace vellmark::testkit
