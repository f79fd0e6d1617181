// Game files held in memory for the loaders' tests: a name not held fails as the game file
// system does, and every read is counted so that tests can see what a cache spared.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "vfs/source.h"

namespace vellmark::testkit {

class MemSource final : public vfs::EntrySource {
 public:
  Result<std::vector<std::uint8_t>> ReadFile(std::string_view name) const override;

  void put(const std::string& name, std::vector<std::uint8_t> bytes);
  void put(const std::string& name, std::string_view text);
  // Reads of one name, found or not; and of every name.
  int reads(const std::string& name) const;
  int reads() const;

  std::map<std::string, std::vector<std::uint8_t>> files;

 private:
  mutable std::map<std::string, int> reads_;
};

}  // namespace vellmark::testkit
