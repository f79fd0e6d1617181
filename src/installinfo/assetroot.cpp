#include "installinfo/assetroot.h"

#include <filesystem>
#include <system_error>

#include "base/match.h"
#include "hostfile/fence.h"
#include "installpath/resolver.h"
#include "launch/starter.h"
#include "lexpath/lexpath.h"
#include "unitext/unitext.h"

namespace vellmark::installinfo {
namespace {

std::string workingDir() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

// The folder, trimmed, when it is an install; else empty.
std::string discover(std::string_view folder) {
  std::string trimmed(unitext::trimSpace(folder));
  return !trimmed.empty() && HoldsMainArchives(trimmed) ? trimmed : std::string();
}

// The install that holds a file: the nearest folder above the file's own, made absolute with
// its links resolved, that the write fence takes for an install, when its five archives are
// also each found as one file.
std::string installHolding(const std::string& file) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(st) || std::filesystem::is_directory(st)) return "";
  auto dir = hostfile::ResolvePath(lexpath::dir(file));
  if (!dir) return "";
  auto found = hostfile::installFence().InstallAncestor(*dir);
  if (!found || !*found) return "";
  return discover(**found);
}

std::string fromSource(const AssetSource& s) {
  std::string text(unitext::trimSpace(s.Text));
  switch (s.Kind) {
    case SourceAssetsFlag:
    case SourceEnvironment:
      return text;
    case SourceExecutable: {
      if (std::string wd = discover(workingDir()); !wd.empty()) return wd;
      return text.empty() ? "" : discover(lexpath::dir(text));
    }
    case SourceFile:
      return text.empty() ? "" : installHolding(text);
    case SourceStarter: {
      if (text.empty()) return "";
      std::string chosen;
      if (!launch::StarterBase(lexpath::dir(text), &chosen)) return "";
      return discover(chosen);
    }
    default:
      return "";
  }
}

}  // namespace

bool HoldsMainArchives(const std::string& folder) {
  installpath::Resolver r = installpath::New(folder);
  for (std::string_view name : base::RequiredArchives()) {
    auto e = r.Resolve(name);
    if (!e || e->Dir) return false;
  }
  return true;
}

FoundRoot FindAssetRoot(const std::vector<AssetSource>& sources) {
  for (int kind = SourceAssetsFlag; kind <= SourceStarter; ++kind) {
    for (const AssetSource& s : sources) {
      if (s.Kind != kind) continue;
      std::string root = fromSource(s);
      if (!root.empty()) return FoundRoot{root, kind};
    }
  }
  return FoundRoot{"", SourceAssetsFlag};
}

std::string CutsceneArchive(bool four_x, bool eight_x) {
  return (eight_x && !four_x) ? "video8" : "video4";
}

}  // namespace vellmark::installinfo
