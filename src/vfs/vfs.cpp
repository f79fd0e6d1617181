#include "vfs/vfs.h"

#include <algorithm>

#include "formats/res/archive.h"
#include "formats/res/codepages.h"
#include "gofmt/gofmt.h"
#include "installpath/resolver.h"
#include "namefold/namefold.h"

namespace vellmark::vfs {

namespace {

// What the file system needs of an opened archive.
class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;
  virtual std::vector<res::Entry> Entries() const = 0;
  virtual Result<Bytes> ReadFile(std::string_view path) const = 0;
};

template <class A>
class ReaderOf final : public ArchiveReader {
 public:
  explicit ReaderOf(A a) : archive(std::move(a)) {}
  std::vector<res::Entry> Entries() const override { return archive.Entries(); }
  Result<Bytes> ReadFile(std::string_view path) const override { return archive.ReadFile(path); }

 private:
  A archive;
};

struct SnapEntry {
  std::string path;
  std::int64_t size = 0;
};

struct Snapshot {
  std::vector<SnapEntry> entries;
  std::unordered_map<std::string, std::size_t> index;

  bool holds(const std::string& path) const { return index.count(path) != 0; }
};

struct ArchiveSource {
  std::string identity;
  std::unique_ptr<const ArchiveReader> archive;
  Snapshot snap;
};

std::string fold(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return namefold::Archive(std::move(s));
}

Error notExist(std::string_view name) {
  return errs::pathError("readfile", std::string(name), errs::ErrNotExist);
}

// The head (archive identity) and the path inside it; the rest is empty without a "/".
std::pair<std::string, std::string> cut(const std::string& folded) {
  const std::size_t slash = folded.find('/');
  if (slash == std::string::npos) return {folded, {}};
  std::string rest = folded.substr(slash + 1);
  const std::size_t first = rest.find_first_not_of('/');
  rest = first == std::string::npos ? std::string()
                                    : rest.substr(first, rest.find_last_not_of('/') - first + 1);
  return {folded.substr(0, slash), std::move(rest)};
}

bool validSegments(std::string_view name) {
  for (;;) {
    const std::size_t slash = name.find('/');
    std::string_view seg = name.substr(0, slash);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

}  // namespace

struct FS::Shared {
  std::vector<ArchiveSource> archives;
  std::vector<std::function<installpath::Resolver()>> dirs;

  // The first archive of this identity holding the path, or -1.
  int archiveHolding(const std::string& head, const std::string& rest) const {
    if (rest.empty()) return -1;
    for (std::size_t i = 0; i < archives.size(); ++i) {
      if (archives[i].identity == head && archives[i].snap.holds(rest)) return static_cast<int>(i);
    }
    return -1;
  }
};

std::string_view String(Tier t) {
  switch (t) {
    case Tier::Archive:
      return "archive";
    case Tier::Dir:
      return "dir";
    default:
      return "none";
  }
}

FS::FS() : shared(std::make_shared<const Shared>()) {}
FS::~FS() = default;
FS::FS(const FS&) = default;
FS& FS::operator=(const FS&) = default;
FS::FS(FS&&) noexcept = default;
FS& FS::operator=(FS&&) noexcept = default;

Result<std::string> Identity(std::string_view host_path) {
  std::string_view base = host_path;
  if (const std::size_t sep = base.find_last_of("\\/"); sep != std::string_view::npos) {
    base.remove_prefix(sep + 1);
  }
  base = base.substr(0, base.find('.'));
  std::string id = namefold::Archive(std::string(base.substr(0, 15)));
  if (id.empty()) {
    return errs::fail(
        gofmt::sprintf("vfs: %s: the host filename yields an empty archive identity", host_path));
  }
  return id;
}

Result<FS> OpenEach(std::span<const ArchivePath> archives, std::span<const std::string> dirs) {
  auto shared = std::make_shared<FS::Shared>();
  for (const std::string& root : dirs) {
    shared->dirs.push_back([root] { return installpath::New(root); });
  }
  for (const auto& [path, how] : archives) {
    ArchiveSource src;
    VM_TRY(src.identity, Identity(path));
    if (how == Reading::OnDemand) {
      auto a = res::OpenFileIndex(path);
      if (!a) return errs::fail(errs::pathError("open", path, std::move(a).error()));
      src.archive = std::make_unique<ReaderOf<res::FileArchive>>(std::move(*a));
    } else {
      auto a = res::Open(path);
      if (!a) return errs::fail(errs::pathError("open", path, std::move(a).error()));
      src.archive = std::make_unique<ReaderOf<res::Archive>>(std::move(*a));
    }
    for (res::Entry& e : src.archive->Entries()) {
      if (src.snap.holds(e.Path)) continue;
      src.snap.index.emplace(e.Path, src.snap.entries.size());
      src.snap.entries.push_back(SnapEntry{std::move(e.Path), e.Size});
    }
    shared->archives.push_back(std::move(src));
  }
  FS fs;
  fs.shared = std::move(shared);
  return fs;
}

namespace {

Result<FS> openAll(std::span<const std::string> archives, std::span<const std::string> dirs,
                   Reading how) {
  std::vector<ArchivePath> list;
  for (const std::string& path : archives) list.push_back(ArchivePath{path, how});
  return OpenEach(list, dirs);
}

}  // namespace

Result<FS> Open(std::span<const std::string> archives, std::span<const std::string> dirs) {
  return openAll(archives, dirs, Reading::Whole);
}

Result<FS> OpenFileBacked(std::span<const std::string> archives,
                          std::span<const std::string> dirs) {
  return openAll(archives, dirs, Reading::OnDemand);
}

Result<Bytes> FS::ReadFile(std::string_view name) const {
  const std::string folded = fold(name);
  if (overlay) {
    if (auto it = overlay->find(folded); it != overlay->end()) return it->second();
  }
  const auto [head, rest] = cut(folded);
  if (head.empty()) return errs::fail(notExist(name));

  if (int i = shared->archiveHolding(head, rest); i >= 0) {
    return shared->archives[static_cast<std::size_t>(i)].archive->ReadFile(rest);
  }

  if (!validSegments(folded)) return errs::fail(notExist(name));
  for (const auto& make : shared->dirs) {
    installpath::Resolver r = make();
    auto n = r.Name(folded);
    if (!n) {
      if (errs::is(n.error(), installpath::ErrAmbiguous)) return std::unexpected(n.error());
      continue;
    }
    auto info = r.Stat(*n);
    if (!info || !info->isRegular()) continue;
    auto data = r.ReadFile(*n);
    if (data || !errs::is(data.error(), errs::ErrNotExist)) return data;
  }
  return errs::fail(notExist(name));
}

void FS::Overlay(std::string_view name, Loader loader) {
  if (!overlay) overlay.emplace();
  overlay->insert_or_assign(fold(name), std::move(loader));
}

FS FS::Fork() const {
  return FS(*this);
}

std::vector<Entry> FS::Entries() const {
  std::vector<Entry> out;
  const auto& archives = shared->archives;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    for (const SnapEntry& e : archives[i].snap.entries) {
      bool shadowed = false;
      for (std::size_t j = 0; j < i && !shadowed; ++j) {
        shadowed = archives[j].identity == archives[i].identity && archives[j].snap.holds(e.path);
      }
      if (shadowed) continue;
      out.push_back(Entry{archives[i].identity + "/" + e.path,
                          Source{Tier::Archive, archives[i].identity, static_cast<int>(i)},
                          e.size});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry& a, const Entry& b) { return a.Address < b.Address; });
  return out;
}

std::optional<Source> FS::Locate(std::string_view name) const {
  const std::string folded = fold(name);
  const auto [head, rest] = cut(folded);
  if (head.empty()) return std::nullopt;
  if (int i = shared->archiveHolding(head, rest); i >= 0) {
    return Source{Tier::Archive, shared->archives[static_cast<std::size_t>(i)].identity, i};
  }
  if (!validSegments(folded)) return std::nullopt;
  for (std::size_t i = 0; i < shared->dirs.size(); ++i) {
    installpath::Resolver r = shared->dirs[i]();
    auto n = r.Name(folded);
    if (!n) {
      if (errs::is(n.error(), installpath::ErrAmbiguous)) {
        return Source{Tier::Dir, {}, static_cast<int>(i)};
      }
      continue;
    }
    auto info = r.Stat(*n);
    if (info && info->isRegular()) return Source{Tier::Dir, {}, static_cast<int>(i)};
  }
  return std::nullopt;
}

std::string DecodeText(std::span<const std::uint8_t> bytes) {
  return res::DecodeCP866(bytes);
}

Bytes WindowsCyrillicToDOS(std::span<const std::uint8_t> bytes) {
  return res::WindowsCyrillicToDOS(bytes);
}

Bytes DOSCyrillicToWindows(std::span<const std::uint8_t> bytes) {
  return res::DOSCyrillicToWindows(bytes);
}

}  // namespace vellmark::vfs
