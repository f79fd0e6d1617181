// The game's resource archives (.res): a 24-byte header, the files' payloads back to back, and
// a registry of 32-byte node records that forms a tree of folders and files.
//
// Archive holds the whole file in memory; FileArchive keeps only the registry and reads each
// file from the host when asked (for the archives of hundreds of megabytes). Paths are looked
// up with "\" or "/" as separator, without leading or trailing separators, and without regard
// to the case of ASCII letters (Cyrillic letters keep theirs).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::res {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t Signature = 0x31415926;
inline constexpr std::size_t HeaderSize = 24;
inline constexpr std::size_t RecordSize = 32;
inline constexpr std::size_t NameSize = 16;
// The most folders a node may have above it.
inline constexpr int DepthGuard = 64;

// One file of an archive.
struct Entry {
  std::string Path;  // normalized
  std::int64_t Offset = 0;
  std::int64_t Size = 0;

  bool operator==(const Entry&) const = default;
};

// Test output.
void PrintTo(const Entry& e, std::ostream* os);

// One registry node as callers see it.
struct Node {
  std::string Name;
  bool Dir = false;
  std::int64_t Offset = 0;             // files only
  std::int64_t Size = 0;               // files only
  std::vector<std::int64_t> Children;  // folders only, in registry order
};

// The registry as a tree: every node in index order, and the indices of the top-level nodes.
struct NodeTree {
  std::vector<Node> nodes;
  std::vector<std::int64_t> roots;
};

namespace detail {
struct Index;
}

// An archive held whole in memory. Copies share the same immutable state.
class Archive {
 public:
  Archive() = default;

  // The files in registry order (folders are not listed).
  std::vector<Entry> Entries() const;
  // A fresh copy of a file's payload, or the "readfile" not-exist path failure.
  Result<Bytes> ReadFile(std::string_view path) const;
  NodeTree Tree() const;
  // A fresh copy of a file node's payload, or the "readnode" invalid-argument path failure.
  Result<Bytes> ReadNode(std::int64_t index) const;

 private:
  friend Result<Archive> OpenBytes(Bytes data);
  std::shared_ptr<const Bytes> data;
  std::shared_ptr<const detail::Index> idx;
};

// An archive whose payloads stay in the host file; each read opens the file afresh. A
// default-constructed FileArchive is the null archive: no entries, every read fails.
class FileArchive {
 public:
  FileArchive() = default;

  std::vector<Entry> Entries() const;
  Result<Bytes> ReadFile(std::string_view path) const;
  NodeTree Tree() const;
  Result<Bytes> ReadNode(std::int64_t index) const;

 private:
  friend Result<FileArchive> OpenFileIndex(const std::string& path);
  Result<Bytes> readAt(std::string_view shown, std::int64_t off, std::int64_t size) const;
  std::string path;
  std::shared_ptr<const detail::Index> idx;
};

// Checks the header, decodes the registry and indexes the tree.
Result<Archive> OpenBytes(Bytes data);
// Reads a host file whole, then OpenBytes.
Result<Archive> Open(const std::string& path);
// Reads only the header and the registry of a host file.
Result<FileArchive> OpenFileIndex(const std::string& path);

}  // namespace vellmark::res
