// Where the install is: the asset root, from the sources the program was started with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellmark::installinfo {

// The kinds of asset source, tried in rising order.
enum AssetSourceKind : int {
  SourceAssetsFlag = 0,   // a -assets text, taken as written (trimmed)
  SourceEnvironment = 1,  // VELLMARK_ASSETS, taken as written (trimmed)
  SourceExecutable = 2,   // the working folder, then the executable's folder, when an install
  SourceFile = 3,         // the install that holds a file
  SourceStarter = 4,      // the install starter.ini beside the executable last chose
};

struct AssetSource {
  int Kind = SourceAssetsFlag;
  std::string Text;
};

struct FoundRoot {
  std::string Root;  // empty when no source gave one (its kind is then SourceAssetsFlag)
  int Kind = SourceAssetsFlag;
};

// True when the folder holds the five main archives (names matched without regard to case).
bool HoldsMainArchives(const std::string& folder);

// The first root the sources give, trying the kinds 0 to 4 in rising order and, within a
// kind, the sources in list order.
FoundRoot FindAssetRoot(const std::vector<AssetSource>& sources);

// The movie folder: "video8" when 8x is set and 4x is not, else "video4".
std::string CutsceneArchive(bool four_x, bool eight_x);

}  // namespace vellmark::installinfo
