#include "installinfo/archives.h"

#include "gameid/gameid.h"
#include "installinfo/installinfo.h"
#include "installpath/resolver.h"

namespace vellmark::installinfo {

const std::array<std::string_view, 5>& RequiredArchiveNames() {
  static const std::array<std::string_view, 5> names{"main.res", "graphics.res", "scenario.res",
                                                     "world.res", "movies.res"};
  return names;
}

std::string Archives::Game() const {
  return Base.Profile.GameOf().id;
}

Result<std::string> Archives::InstallPath(std::string_view name) const {
  return InstallFile(Root, name);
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

Result<vfs::FS> openInstallContainers(const Archives& archives, std::string_view name) {
  VM_TRY(const std::string path, InstallFile(archives.Root, name));
  const std::vector<std::string> list{path};
  return vfs::Open(list, {});
}

Result<std::shared_ptr<const Archives>> OpenArchives(const std::string& root) {
  const installpath::Resolver r = installpath::New(root);
  std::vector<std::string> paths;
  for (std::string_view name : RequiredArchiveNames()) {
    VM_TRY(std::string path, r.Path(name));
    paths.push_back(std::move(path));
  }
  auto a = std::make_shared<Archives>();
  a->Root = root;
  VM_TRY(a->Containers, vfs::Open(paths, {}));
  const std::vector<std::string> loose{root};
  VM_TRY(a->Loose, vfs::Open({}, loose));
  // The install share detects again and reports a failure; here it only leaves Base zero.
  if (auto m = installinfo::Detect(root)) a->Base = std::move(*m);
  return std::shared_ptr<const Archives>(std::move(a));
}

}  // namespace vellmark::installinfo
