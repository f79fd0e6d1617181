#include "installinfo/archives.h"

#include "gameid/gameid.h"
#include "installinfo/installinfo.h"
#include "installpath/resolver.h"
#include "lexpath/lexpath.h"
#include "namefold/namefold.h"

namespace vellmark::installinfo {

const std::array<std::string_view, 5>& RequiredArchiveNames() {
  static const std::array<std::string_view, 5> names{"main.res", "graphics.res", "scenario.res",
                                                     "world.res", "movies.res"};
  return names;
}

std::string Archives::Game() const {
  return Base.Profile.GameOf().id;
}

Result<std::string> InstallFile(const std::string& root, std::string_view name) {
  return installpath::New(root).Path(name);
}

std::string looseHostPath(const std::string& root, std::string_view name) {
  if (auto p = InstallFile(root, name)) return *p;
  std::string out = root;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

vfs::Reading ArchiveReading(std::string_view name) {
  const std::string base = namefold::Host(lexpath::base(name));
  for (std::string_view big : {"movies.res", "video.res", "video4.res", "video8.res", "sfx.res"}) {
    if (base == big) return vfs::Reading::OnDemand;
  }
  return vfs::Reading::Whole;
}

Result<vfs::FS> OpenInstallArchives(std::span<const std::string> paths) {
  std::vector<vfs::ArchivePath> list;
  for (const std::string& p : paths) list.push_back(vfs::ArchivePath{p, ArchiveReading(p)});
  return vfs::OpenEach(list, {});
}

Result<vfs::FS> openInstallContainers(const Archives& archives, std::string_view name) {
  VM_TRY(const std::string path, InstallFile(archives.Root, name));
  const std::vector<std::string> list{path};
  return OpenInstallArchives(list);
}

Result<std::shared_ptr<const Archives>> OpenArchives(const std::string& root) {
  base::Match detected;
  // A failed detection only leaves the match zero: the archives still open.
  if (auto m = installinfo::Detect(root)) detected = std::move(*m);
  return OpenArchivesAt(installpath::New(root), std::move(detected));
}

Result<std::shared_ptr<const Archives>> OpenArchivesAt(const installpath::Resolver& r,
                                                       base::Match detected) {
  const std::string& root = r.Root();
  std::vector<std::string> paths;
  for (std::string_view name : RequiredArchiveNames()) {
    VM_TRY(std::string path, r.Path(name));
    paths.push_back(std::move(path));
  }
  auto a = std::make_shared<Archives>();
  a->Root = root;
  VM_TRY(a->Containers, OpenInstallArchives(paths));
  const std::vector<std::string> loose{root};
  VM_TRY(a->Loose, vfs::Open({}, loose));
  a->Base = std::move(detected);
  return std::shared_ptr<const Archives>(std::move(a));
}

}  // namespace vellmark::installinfo
