#include "installpath/resolver.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "gofmt/gofmt.h"
#include "lexpath/lexpath.h"
#include "namefold/namefold.h"

namespace vellmark::installpath {

namespace {

std::string slashed(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

Result<std::vector<std::string>> segments(std::string_view name) {
  const std::string s = slashed(name);
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = s.find('/', start);
    std::string seg =
        s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") {
      return errs::fail(errs::pathError("resolve", std::string(name), errs::ErrInvalid));
    }
    out.push_back(std::move(seg));
    if (slash == std::string::npos) return out;
    start = slash + 1;
  }
}

Error ambiguous(AmbiguousError a) {
  std::string joined;
  for (std::size_t i = 0; i < a.Names.size(); ++i) {
    if (i > 0) joined += " and ";
    joined += gofmt::quote(a.Names[i]);
  }
  std::string msg =
      gofmt::sprintf("%s: %q matches %s, which differ only by case", a.Dir, a.Name, joined);
  return Error(std::move(msg), ErrAmbiguous).withPayload(std::move(a));
}

}  // namespace

struct Resolver::Listing {
  std::unordered_map<std::string, platform::DirEntry> exact;
  std::unordered_map<std::string, std::vector<platform::DirEntry>> folded;
};

struct Resolver::Cache {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<const Listing>> lists;
};

std::string Fold(std::string_view name) {
  return namefold::Host(name);
}

std::string hostJoin(std::string_view root, std::string_view name) {
  if (name == ".") return root.empty() ? std::string(".") : std::string(root);
  return lexpath::join({root, slashed(name)});
}

Resolver::Resolver(std::string root, HostOps host_ops)
    : root_(std::move(root)), ops(std::move(host_ops)), cache(std::make_unique<Cache>()) {}
Resolver::~Resolver() = default;
Resolver::Resolver(Resolver&&) noexcept = default;
Resolver& Resolver::operator=(Resolver&&) noexcept = default;

Result<std::shared_ptr<const Resolver::Listing>> Resolver::list(const std::string& dir,
                                                                bool refresh) const {
  // Held across the host read too: one resolver lists one folder at a time.
  std::lock_guard lock(cache->mu);
  if (!refresh) {
    auto it = cache->lists.find(dir);
    if (it != cache->lists.end()) return it->second;
  }
  auto read = ops.read(dir);
  if (!read) {
    cache->lists.erase(dir);
    return std::unexpected(std::move(read).error());
  }
  auto l = std::make_shared<Listing>();
  for (platform::DirEntry& e : *read) {
    l->folded[Fold(e.name)].push_back(e);
    l->exact.insert_or_assign(e.name, std::move(e));
  }
  std::shared_ptr<const Listing> out = std::move(l);
  cache->lists.insert_or_assign(dir, out);
  return out;
}

Result<platform::DirEntry> Resolver::child(const std::string& dir, std::string_view seg) const {
  for (int attempt = 0; attempt < 2; ++attempt) {
    VM_TRY(std::shared_ptr<const Listing> l, list(dir, attempt > 0));
    if (auto it = l->exact.find(std::string(seg)); it != l->exact.end()) return it->second;
    if (auto it = l->folded.find(Fold(seg)); it != l->folded.end()) {
      if (it->second.size() == 1) return it->second.front();
      AmbiguousError a{hostJoin(root_, dir), std::string(seg), {}};
      for (const platform::DirEntry& e : it->second) a.Names.push_back(e.name);
      std::sort(a.Names.begin(), a.Names.end());
      return errs::fail(ambiguous(std::move(a)));
    }
  }
  return errs::fail(
      errs::pathError("open", lexpath::join({hostJoin(root_, dir), seg}), errs::ErrNotExist));
}

Result<Entry> Resolver::Resolve(std::string_view name) const {
  VM_TRY(const std::vector<std::string> segs, segments(name));
  std::string cur = ".";
  bool dir = false;
  for (const std::string& s : segs) {
    VM_TRY(platform::DirEntry e, child(cur, s));
    cur = cur == "." ? e.name : cur + "/" + e.name;
    dir = e.dir;
  }
  return Entry{std::move(cur), dir};
}

Result<std::string> Resolver::Name(std::string_view name) const {
  auto r = Resolve(name);
  if (r) return std::move(r->Rel);
  const Error& err = r.error();
  if (errs::is(err, ErrAmbiguous)) return std::unexpected(err);
  // An invalid name, or a host that calls the argument invalid, is not a missing name.
  if (err.as<errs::PathError>() != nullptr && errs::is(err, errs::ErrInvalid)) {
    return std::unexpected(err);
  }
  return slashed(name);
}

Result<std::string> Resolver::Path(std::string_view name) const {
  VM_TRY(std::string n, Name(name));
  return hostJoin(root_, n);
}

Result<platform::FilePtr> Resolver::Open(std::string_view name) const {
  VM_TRY(std::string n, Name(name));
  return ops.open(n);
}

Result<platform::FileInfo> Resolver::Stat(std::string_view name) const {
  VM_TRY(std::string n, Name(name));
  return ops.stat(n);
}

Result<Bytes> Resolver::ReadFile(std::string_view name) const {
  VM_TRY(std::string n, Name(name));
  VM_TRY(platform::FilePtr f, ops.open(n));
  return platform::readAndClose(*f, hostJoin(root_, n));
}

Resolver New(std::string root) {
  HostOps ops;
  ops.read = [root](const std::string& rel) { return platform::listHost(hostJoin(root, rel)); };
  ops.open = [root](const std::string& rel) { return platform::openHost(hostJoin(root, rel)); };
  ops.stat = [root](const std::string& rel) { return platform::statHost(hostJoin(root, rel)); };
  return Resolver(std::move(root), std::move(ops));
}

}  // namespace vellmark::installpath
