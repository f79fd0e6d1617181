// Resource archives from arbitrary bytes, through both readers the program has: the one that
// holds the archive in memory and the one that keeps an index and reads payloads from the host
// file (the one main.res is opened with). The bytes go to a memory-backed host file that both
// open; they must open or refuse alike, and agree on every entry, node and payload.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/res/archive.h"

using namespace vellmark;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// One host file for the whole run, rewritten for each input.
const std::string& hostFile(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("fuzz.res", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  check(fd >= 0 && ::ftruncate(fd, 0) == 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    check(n > 0);
    done += static_cast<std::size_t>(n);
  }
  return path;
}

template <class T>
bool sameResult(const Result<T>& a, const Result<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return a ? *a == *b : a.error().message() == b.error().message();
}

bool sameNode(const res::Node& a, const res::Node& b) {
  return a.Name == b.Name && a.Dir == b.Dir && a.Offset == b.Offset && a.Size == b.Size &&
         a.Children == b.Children;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = hostFile(data, size);
  auto a = res::OpenBytes(res::Bytes(data, data + size));
  auto f = res::OpenFileIndex(path);
  check(a.has_value() == f.has_value());
  if (!a) {
    check(a.error().message() == f.error().message());
    return 0;
  }
  // The whole-file host read gives the same archive as the bytes themselves.
  auto whole = res::Open(path);
  check(whole.has_value() && whole->Entries() == a->Entries());

  check(a->Entries() == f->Entries());
  for (const res::Entry& e : a->Entries()) {
    auto b = a->ReadFile(e.Path);
    // Every listed path reads (the first of equal paths), within the archive, and alike.
    check(b.has_value() && b->size() <= size);
    check(sameResult(b, f->ReadFile(e.Path)));
  }
  const res::NodeTree t = a->Tree();
  const res::NodeTree ft = f->Tree();
  check(t.roots == ft.roots && t.nodes.size() == ft.nodes.size());
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    const res::Node& n = t.nodes[i];
    check(sameNode(n, ft.nodes[i]));
    auto b = a->ReadNode(static_cast<std::int64_t>(i));
    check(n.Dir != b.has_value());
    check(!b || static_cast<std::int64_t>(b->size()) == n.Size);
    check(sameResult(b, f->ReadNode(static_cast<std::int64_t>(i))));
    for (std::int64_t c : n.Children) check(c >= 0 && static_cast<std::size_t>(c) < t.nodes.size());
  }
  for (std::int64_t bad : {std::int64_t{-1}, static_cast<std::int64_t>(t.nodes.size())}) {
    check(sameResult(a->ReadNode(bad), f->ReadNode(bad)));
  }
  return 0;
}
