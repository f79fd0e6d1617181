// A small synthetic install of either game, complete enough to open its archives, read its
// texts in the game's code page, load its class registries, item names and campaign, read a
// mission's definition tables and draw a few screens. Every file is written from its byte
// format by the other builders here; text files end their lines with CR LF and are written
// in the code page the game keeps its texts in (the first game's Russian texts in CP866, the
// second game's in Windows-1251, English texts in plain ASCII).
//
// Files are named as the game file system names them: the first folder selects the archive
// ("world/data/data.bin" is "data/data.bin" inside world.res).
//
//   testkit::TempDir dir;
//   std::string root = testkit::GameInstall("kes2").language('1').writeTo(dir);
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/tempdir.h"

namespace vellmark::testkit {

class GameInstall {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // "kes2" for the second game, anything else for the first.
  explicit GameInstall(std::string game = "kes1");

  // '0' English (the default), '1' Russian: the digit main/id ends in.
  GameInstall& language(char digit);
  // Sets or replaces a file of the archives.
  GameInstall& file(const std::string& name, Bytes content);
  GameInstall& file(const std::string& name, std::string_view content);
  // Removes a file of the archives.
  GameInstall& without(const std::string& name);
  // An archive beside the five (for example "patch.res"), holding these files by their names
  // inside it.
  GameInstall& archive(const std::string& host_name, std::map<std::string, Bytes> files);
  // A file that lies loose in the install folder.
  GameInstall& loose(const std::string& rel, Bytes content);

  bool second() const { return second_; }
  bool russian() const { return digit_ == '1'; }
  // The files of the archives by game file system name.
  std::map<std::string, Bytes> files() const { return effective(); }
  // A text in the code page this install keeps its texts in, lines joined with CR LF (every
  // line, the last too, ends with CR LF).
  Bytes text(const std::vector<std::string>& utf8_lines) const;

  void writeTo(const std::string& root) const;
  std::string writeTo(const TempDir& dir, std::string_view rel = "game") const;

  // Facts of the default content, for tests to check against.
  static constexpr int kFirstMission = 10;
  static constexpr int kMissionCount = 2;  // missions 10 and 20, each with a map
  // The item keys and their names (UTF-8), in key-file order; the third key has no name.
  static const std::vector<std::pair<std::uint16_t, std::string>>& ItemNames(bool russian);
  // The names table: line i is "npc-i", but the heroes' lines hold hero names.
  static std::vector<std::string> NamesTable(bool second, bool russian);

 private:
  std::map<std::string, Bytes> content() const;
  std::map<std::string, Bytes> effective() const;
  std::string game_;
  bool second_ = false;
  char digit_ = '0';
  std::map<std::string, Bytes> files_;
  std::set<std::string> removed_;
  std::map<std::string, std::map<std::string, Bytes>> extra_archives_;
  std::map<std::string, Bytes> loose_;
};

}  // namespace vellmark::testkit
