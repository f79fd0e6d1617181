// What the hostfile tests share: a folder's listing.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vellmark::hostfile::testfixture {

// The names in a folder, sorted.
inline std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vellmark::hostfile::testfixture
