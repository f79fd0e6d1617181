// A synthetic install folder for tests: the five main archives, the second game's two marker
// files, a main.res whose "id" entry ends in a chosen digit, extra files, and names written in
// other spellings (case twins) on demand. Archive bytes come from the raw archive builder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/tempdir.h"

namespace vellmark::testkit {

class InstallBuilder {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // The five main archives, in the order detection checks them.
  static const std::vector<std::string>& MainArchives();
  // The second game's marker files.
  static const std::vector<std::string>& SecondGameMarkers();

  // Writes both marker files of the second game.
  InstallBuilder& secondGame(bool on = true);
  // The id entry of main.res ends in this byte ('0' english, '1' russian; any byte will do).
  InstallBuilder& languageDigit(char digit);
  // The id entry's whole content; std::nullopt leaves main.res without an id entry.
  InstallBuilder& idEntry(std::optional<std::string> content);
  // A further file inside main.res, so that tests can give two builds different bytes.
  InstallBuilder& mainFile(std::string path, std::string content);
  // Leaves one of the main archives or markers out (extra files are still written).
  InstallBuilder& without(std::string name);
  // An extra install file (its folders are made).
  InstallBuilder& file(std::string rel, Bytes content);
  InstallBuilder& file(std::string rel, std::string_view content);
  // Writes a file under these spellings instead of its own name: one spelling renames it,
  // several make case twins (Main.res and MAIN.RES for main.res).
  InstallBuilder& spell(std::string name, std::vector<std::string> spellings);

  // The bytes of main.res as written: size and digest for a test profile's build.
  Bytes mainArchive() const;
  // Writes the install below the folder (an existing folder is written into).
  void writeTo(const std::string& root) const;
  // Writes the install into a temporary folder and returns its root.
  std::string writeTo(const TempDir& dir, std::string_view rel = "game") const;

 private:
  bool second_ = false;
  std::optional<std::string> id_ = "vellmark-0";
  std::vector<std::pair<std::string, std::string>> main_files_;
  std::set<std::string> without_;
  std::vector<std::pair<std::string, Bytes>> files_;
  std::map<std::string, std::vector<std::string>> spellings_;
};

}  // namespace vellmark::testkit
