// The decoded registry shared by both archive views (private to the package).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errs/errs.h"
#include "formats/res/archive.h"

namespace vellmark::res::detail {

struct RawNode {
  std::uint32_t off = 0;
  std::uint32_t size = 0;
  std::uint32_t typ = 0;
  std::string name;
};

struct Index {
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<RawNode> nodes;
  std::vector<std::int64_t> roots;

  const Entry* find(std::string_view path) const;
  NodeTree tree() const;
  // The file node at index, or null when out of range or a folder.
  const RawNode* fileNode(std::int64_t i) const;
};

struct Header {
  std::uint32_t reg_offset = 0;
  std::uint32_t node_count = 0;
};

// Checks the 24 header bytes against the archive's length.
Result<Header> checkHeader(std::span<const std::uint8_t> header, std::uint64_t length);
// Decodes registry records as they arrive and indexes the tree at the end. Storage grows only
// with records that passed their checks, so a header that declares far more records than are
// sound costs no more than the sound ones before the first bad one.
class RegistryDecoder {
 public:
  RegistryDecoder(const Header& h, std::uint64_t length) : h_(h), length_(length) {}
  // The next whole records, in registry order.
  Status add(std::span<const std::uint8_t> records);
  // Once every record was added.
  Result<Index> finish();

 private:
  Header h_;
  std::uint64_t length_;
  Index out_;
};

// Decodes the registry bytes and indexes the tree.
Result<Index> decode(std::span<const std::uint8_t> registry, const Header& h, std::uint64_t length);

// "\" to "/", no leading or trailing "/", ASCII capitals folded.
std::string normalize(std::string_view path);

Error readFileMissing(std::string_view path);
Error readNodeInvalid(std::int64_t index);

}  // namespace vellmark::res::detail
