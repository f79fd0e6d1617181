#include "testkit/counting_host.h"

#include "platform/hostread.h"

namespace vellmark::testkit {

namespace {

std::string join(const std::string& root, const std::string& rel) {
  if (rel == ".") return root;
  return root + "/" + rel;
}

}  // namespace

CountingHost::CountingHost(std::string root) : root_(std::move(root)) {}

installpath::Resolver CountingHost::resolver() const {
  installpath::HostOps ops;
  ops.read = [root = root_](const std::string& rel) { return platform::listHost(join(root, rel)); };
  ops.open = [root = root_](const std::string& rel) { return platform::openHost(join(root, rel)); };
  ops.stat = [root = root_, counts = counts_](const std::string& rel) {
    {
      std::lock_guard lock(counts->mu);
      ++counts->stats[rel];
    }
    return platform::statHost(join(root, rel));
  };
  return installpath::Resolver(root_, std::move(ops));
}

int CountingHost::stats(const std::string& rel) const {
  std::lock_guard lock(counts_->mu);
  const auto it = counts_->stats.find(rel);
  return it == counts_->stats.end() ? 0 : it->second;
}

}  // namespace vellmark::testkit
