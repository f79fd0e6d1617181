// A temporary folder for a test, removed with everything in it when the value goes away.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::testkit {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() joined with a relative name.
  std::string operator/(std::string_view rel) const;

  // Writes a file below the folder (creating its parent folders) and returns its path.
  std::string write(std::string_view rel, std::span<const std::uint8_t> data) const;
  std::string write(std::string_view rel, std::string_view data) const;
  // Creates a folder below the folder (with its parents) and returns its path.
  std::string mkdir(std::string_view rel) const;

 private:
  std::string path_;
};

// The whole content of a host file (the test fails loudly when it cannot be read).
std::vector<std::uint8_t> readFile(const std::string& path);

// The lower-case hexadecimal SHA-256 digest of bytes.
std::string sha256Hex(std::span<const std::uint8_t> data);

}  // namespace vellmark::testkit
