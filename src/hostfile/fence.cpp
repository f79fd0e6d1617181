#include "hostfile/fence.h"

#include <unistd.h>

#include <cerrno>
#include <set>

#include "gofmt/gofmt.h"
#include "installpath/resolver.h"
#include "lexpath/lexpath.h"
#include "platform/files.h"
#include "unitext/unitext.h"

namespace vellmark::hostfile {

namespace {

errs::Result<std::string> absolute(const std::string& path) {
  if (lexpath::isAbs(path)) return lexpath::clean(path);
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return errs::fail(errs::wrap(errs::fromErrno(errno), "getwd"));
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return lexpath::join({cwd, path});
}

}  // namespace

Fence installFence() {
  return Fence{{"main.res", "graphics.res", "scenario.res", "world.res", "movies.res"}};
}

errs::Result<bool> Fence::IsInstall(const std::string& dir) const {
  std::set<std::string> wanted;
  for (const std::string& n : names) wanted.insert(unitext::lower(n));

  std::vector<std::string> not_found;
  for (const std::string& name : wanted) {
    auto st = platform::statPath(lexpath::join({dir, name}));
    if (st) {
      if (!st->dir) continue;
    } else if (!errs::is(st.error(), errs::ErrNotExist) &&
               !errs::is(st.error(), errs::ErrPermission)) {
      return errs::fail(st.error());
    }
    not_found.push_back(name);
  }
  if (not_found.empty()) return true;

  // This host tells names apart by case: archives missing under their lower-case names may
  // still be there in another spelling (an install copied with upper-case names), even when
  // none was found above. Ask the folder itself.
  bool found_any = not_found.size() < wanted.size();
  installpath::Resolver resolver = installpath::New(dir);
  for (const std::string& name : not_found) {
    auto entry = resolver.Resolve(name);
    if (!entry) {
      const Error& err = entry.error();
      if (errs::is(err, errs::ErrNotExist)) return false;
      if (errs::is(err, errs::ErrPermission) && !found_any) return false;
      if (errs::is(err, installpath::ErrAmbiguous)) continue;
      return errs::fail(err);
    }
    if (entry->Dir) return false;
  }
  return true;
}

errs::Result<std::optional<std::string>> Fence::InstallAncestor(const std::string& path) const {
  std::string cur = lexpath::clean(path);
  for (;;) {
    auto install = IsInstall(cur);
    if (!install) return errs::fail(install.error());
    if (*install) return std::optional<std::string>(cur);
    std::string parent = lexpath::dir(cur);
    if (parent == cur) return std::optional<std::string>();
    cur = std::move(parent);
  }
}

Status Fence::RefuseOriginalWriteTargets(const std::string& target,
                                         const std::vector<std::string>& installs) const {
  if (target.empty()) return errs::fail("no save directory configured");
  auto resolved = ResolvePath(target);
  if (!resolved) {
    return errs::fail(
        gofmt::errorf("resolve original-save target %s: %w", target, resolved.error()));
  }
  const std::string& r = *resolved;
  auto ancestors = [&]() -> Status {
    auto found = InstallAncestor(r);
    if (!found) {
      return errs::fail(gofmt::errorf("inspect original-save target ancestors for %s: %w", target,
                                      found.error()));
    }
    if (*found)
      return errs::fail(gofmt::errorf("%w game install %s", Error(ErrFencedWrite), **found));
    return {};
  };

  bool ancestors_checked = false;
  for (const std::string& install : installs) {
    if (install.empty()) continue;
    auto install_path = ResolvePath(install);
    if (!install_path) {
      return errs::fail(
          gofmt::errorf("resolve read-only game install %s: %w", install, install_path.error()));
    }
    auto same = SameOrDescendantPhysical(install, target);
    if (!same) {
      return errs::fail(gofmt::errorf(
          "compare original-save target with read-only game install: %w", same.error()));
    }
    if (*same || InsideDir(*install_path, r)) {
      return errs::fail(
          gofmt::errorf("%w read-only game install %s", Error(ErrFencedWrite), install));
    }
    // Any install above the target is refused before the later listed ones are looked at.
    if (!ancestors_checked) {
      ancestors_checked = true;
      VM_CHECK(ancestors());
    }
  }
  if (!ancestors_checked) VM_CHECK(ancestors());
  return {};
}

errs::Result<std::string> ResolvePath(const std::string& path) {
  auto abs = absolute(path);
  if (!abs) return errs::fail(abs.error());
  const std::string& cleaned = *abs;

  std::string existing = cleaned;
  for (;;) {
    auto st = platform::lstatPath(existing);
    if (st) break;
    if (!errs::is(st.error(), errs::ErrNotExist)) return errs::fail(st.error());
    std::string parent = lexpath::dir(existing);
    if (parent == existing) return cleaned;
    existing = std::move(parent);
  }
  auto physical = platform::physicalPath(existing);
  std::string base = physical ? *physical : existing;
  std::string rest;
  if (!lexpath::rel(existing, cleaned, rest)) {
    return errs::fail(gofmt::errorf("Rel: can't make %s relative to %s", cleaned, existing));
  }
  return lexpath::join({base, rest});
}

errs::Result<bool> SameOrDescendantPhysical(const std::string& dir, const std::string& path) {
  auto want = platform::statPath(dir);
  if (!want) {
    if (errs::is(want.error(), errs::ErrNotExist)) return false;
    return errs::fail(want.error());
  }
  auto abs = absolute(path);
  if (!abs) return errs::fail(abs.error());
  std::string cur = *abs;
  for (;;) {
    auto st = platform::statPath(cur);
    if (st) {
      if (platform::sameFile(*st, *want)) return true;
    } else if (!errs::is(st.error(), errs::ErrNotExist)) {
      return errs::fail(st.error());
    }
    std::string parent = lexpath::dir(cur);
    if (parent == cur) return false;
    cur = std::move(parent);
  }
}

bool InsideDir(std::string_view dir, std::string_view path) {
  std::string d = lexpath::clean(dir);
  std::string p = lexpath::clean(path);
  if (d == ".") return false;  // also the empty folder, which cleans to "."
  if (p.size() < d.size()) return false;
  if (!unitext::equalFold(std::string_view(p).substr(0, d.size()), d)) return false;
  if (p.size() == d.size()) return true;
  char next = p[d.size()];
  char last = d.back();
  return next == '\\' || next == '/' || last == '\\' || last == '/';
}

}  // namespace vellmark::hostfile
