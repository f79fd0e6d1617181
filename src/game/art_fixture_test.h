// An in-memory install entry source for the art loader tests, counting its reads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "installinfo/installinfo.h"
#include "testkit/res_builder.h"

namespace vellmark::game::testing {

class MemSource final : public installinfo::EntrySource {
 public:
  Result<std::vector<std::uint8_t>> ReadFile(std::string_view name) const override {
    ++reads_[std::string(name)];
    const auto it = files.find(std::string(name));
    if (it == files.end()) {
      return errs::fail(errs::pathError("readfile", std::string(name), errs::ErrNotExist));
    }
    return it->second;
  }
  void put(const std::string& name, std::vector<std::uint8_t> bytes) {
    files[name] = std::move(bytes);
  }
  void put(const std::string& name, std::string_view text) { files[name] = testkit::bytesOf(text); }
  int reads(const std::string& name) const {
    const auto it = reads_.find(name);
    return it == reads_.end() ? 0 : it->second;
  }

  std::map<std::string, std::vector<std::uint8_t>> files;

 private:
  mutable std::map<std::string, int> reads_;
};

}  // namespace vellmark::game::testing
