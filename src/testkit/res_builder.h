// Resource archive (.res) images for tests, written byte for byte from the format itself and
// never through the res package, so readers are checked against the format.
//
// Layout of an archive (all integers unsigned 32-bit little-endian):
//   header (24 bytes): signature 0x31415926, root first child, root child count, root type,
//                      regOffset, node count
//   data region:       bytes 24 up to regOffset, the files' payloads
//   registry:          node count records of 32 bytes at regOffset: reserved, offset, size,
//                      type (0 file, 1 folder), name (16 bytes, code page 866, zero-padded)
// A file's offset/size locate its payload; a folder's offset/size are its first child's index
// and its child count (children are contiguous).
//
// Two ways to use it:
//   - ResImage: set every field yourself (any offset, size, type, name, count), so malformed
//     archives are as easy as good ones: a shared child, a loop, a deep chain, a bad type, a
//     header that promises more than the file holds (truncate the bytes() result).
//   - resArchive / resArchiveImage: a well-formed archive from (path, bytes) pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::testkit {

inline constexpr std::uint32_t ResSignature = 0x31415926;

struct ResNode {
  std::uint32_t reserved = 0;
  std::uint32_t offset = 0;        // file: payload offset in the file; folder: first child index
  std::uint32_t size = 0;          // file: payload length; folder: child count
  std::uint32_t type = 0;          // 0 file, 1 folder (anything else for broken images)
  std::vector<std::uint8_t> name;  // raw bytes, at most 16 (zero-padded in the record)
};

// A UTF-8 name encoded in code page 866. Throws std::invalid_argument when a character has no
// code page 866 byte or the name is longer than 16 bytes.
std::vector<std::uint8_t> resName(std::string_view utf8);
ResNode resFile(std::string_view name, std::uint32_t offset, std::uint32_t size);
ResNode resFolder(std::string_view name, std::uint32_t first_child, std::uint32_t child_count);

struct ResImage {
  std::uint32_t signature = ResSignature;
  std::uint32_t root_first = 0;
  std::uint32_t root_count = 0;
  std::uint32_t root_type = 1;
  std::optional<std::uint32_t> reg_offset;  // unset: just past the data region
  std::optional<std::uint32_t> node_count;  // unset: nodes.size()
  std::vector<std::uint8_t> data;           // the data region, placed at offset 24
  std::vector<ResNode> nodes;               // the registry, written at 24 + data.size()

  // Appends a payload to the data region and returns its offset in the file.
  std::uint32_t addPayload(std::span<const std::uint8_t> payload);
  std::uint32_t addPayload(std::string_view payload);
  // The archive's bytes: header, data region, registry records.
  std::vector<std::uint8_t> bytes() const;
};

struct ResFile {
  std::string path;  // "/"-separated, UTF-8; folders are made from the path's segments
  std::vector<std::uint8_t> data;
};

// A well-formed archive holding the files. Folders keep the order in which their names first
// appear; nodes are placed depth first (each folder's children contiguous) and payloads in the
// order given, which is deliberately unlike the engine's own writer. Segments are grouped by
// exact bytes, so "a/x" and "A/y" make two folders.
ResImage resArchiveImage(const std::vector<ResFile>& files);
std::vector<std::uint8_t> resArchive(const std::vector<ResFile>& files);

// Bytes of a text, for ResFile data.
std::vector<std::uint8_t> bytesOf(std::string_view s);

}  // namespace vellmark::testkit
