#include "game/assetroot.h"

#include <filesystem>
#include <system_error>

#include "base/match.h"
#include "installpath/resolver.h"
#include "launch/starter.h"
#include "lexpath/lexpath.h"
#include "unitext/unitext.h"

namespace vellmark::game {
namespace {

std::string workingDir() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

bool regularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The nearest ancestor folder of a file that holds the main archives.
std::string installHolding(const std::string& file) {
  if (!regularFile(file)) return "";
  std::string dir = lexpath::dir(file);
  for (;;) {
    if (HoldsMainArchives(dir)) return dir;
    std::string parent = lexpath::dir(dir);
    if (parent == dir || parent == ".") return "";
    dir = parent;
  }
}

std::string fromSource(const AssetSource& s) {
  std::string text(unitext::trimSpace(s.Text));
  switch (s.Kind) {
    case SourceAssetsFlag:
    case SourceEnvironment:
      return text;
    case SourceExecutable: {
      std::string wd(unitext::trimSpace(workingDir()));
      if (!wd.empty() && HoldsMainArchives(wd)) return wd;
      if (text.empty()) return "";
      std::string beside(unitext::trimSpace(lexpath::dir(text)));
      if (!beside.empty() && HoldsMainArchives(beside)) return beside;
      return "";
    }
    case SourceFile:
      return text.empty() ? "" : installHolding(text);
    case SourceStarter: {
      if (text.empty()) return "";
      std::string chosen;
      if (!launch::StarterBase(lexpath::dir(text), &chosen)) return "";
      return HoldsMainArchives(chosen) ? chosen : "";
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
  return FoundRoot{};
}

std::string CutsceneArchive(bool four_x, bool eight_x) {
  return (eight_x && !four_x) ? "video8" : "video4";
}

}  // namespace vellmark::game
