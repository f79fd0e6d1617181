#include "testkit/mem_source.h"

namespace vellmark::testkit {

Result<std::vector<std::uint8_t>> MemSource::ReadFile(std::string_view name) const {
  ++reads_[std::string(name)];
  const auto it = files.find(std::string(name));
  if (it == files.end()) {
    return errs::fail(errs::pathError("readfile", std::string(name), errs::ErrNotExist));
  }
  return it->second;
}

void MemSource::put(const std::string& name, std::vector<std::uint8_t> bytes) {
  files[name] = std::move(bytes);
}

void MemSource::put(const std::string& name, std::string_view text) {
  files[name] = std::vector<std::uint8_t>(text.begin(), text.end());
}

int MemSource::reads(const std::string& name) const {
  const auto it = reads_.find(name);
  return it == reads_.end() ? 0 : it->second;
}

int MemSource::reads() const {
  int n = 0;
  for (const auto& [name, count] : reads_) n += count;
  return n;
}

}  // namespace vellmark::testkit
