#include "testkit/install_builder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "testkit/res_builder.h"

namespace vellmark::testkit {

namespace fs = std::filesystem;

namespace {

void writeHostFile(const fs::path& p, const std::vector<std::uint8_t>& data) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!f) throw std::runtime_error("testkit: cannot write " + p.string());
}

}  // namespace

const std::vector<std::string>& InstallBuilder::MainArchives() {
  static const std::vector<std::string> names{"main.res", "graphics.res", "scenario.res",
                                              "world.res", "movies.res"};
  return names;
}

const std::vector<std::string>& InstallBuilder::SecondGameMarkers() {
  static const std::vector<std::string> names{"vorlen2.exe", "scenario.dll"};
  return names;
}

InstallBuilder& InstallBuilder::secondGame(bool on) {
  second_ = on;
  return *this;
}

InstallBuilder& InstallBuilder::languageDigit(char digit) {
  id_ = std::string("vellmark-") + digit;
  return *this;
}

InstallBuilder& InstallBuilder::idEntry(std::optional<std::string> content) {
  id_ = std::move(content);
  return *this;
}

InstallBuilder& InstallBuilder::mainFile(std::string path, std::string content) {
  main_files_.emplace_back(std::move(path), std::move(content));
  return *this;
}

InstallBuilder& InstallBuilder::without(std::string name) {
  without_.insert(std::move(name));
  return *this;
}

InstallBuilder& InstallBuilder::file(std::string rel, Bytes content) {
  files_.emplace_back(std::move(rel), std::move(content));
  return *this;
}

InstallBuilder& InstallBuilder::file(std::string rel, std::string_view content) {
  return file(std::move(rel), bytesOf(content));
}

InstallBuilder& InstallBuilder::spell(std::string name, std::vector<std::string> spellings) {
  spellings_[std::move(name)] = std::move(spellings);
  return *this;
}

InstallBuilder::Bytes InstallBuilder::mainArchive() const {
  std::vector<ResFile> files;
  if (id_) files.push_back({"id", bytesOf(*id_)});
  for (const auto& [path, content] : main_files_) files.push_back({path, bytesOf(content)});
  return resArchive(files);
}

void InstallBuilder::writeTo(const std::string& root) const {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const std::string& name : MainArchives()) {
    if (name == "main.res") {
      out.emplace_back(name, mainArchive());
    } else {
      // Each archive holds one small file named after it, so no two archives are alike.
      out.emplace_back(name, resArchive({{"readme.txt", bytesOf(name)}}));
    }
  }
  if (second_) {
    for (const std::string& name : SecondGameMarkers()) out.emplace_back(name, bytesOf(name));
  }
  std::erase_if(out, [&](const auto& f) { return without_.contains(f.first); });
  // Extra files come last, so one may take the place of a left-out archive.
  for (const auto& f : files_) out.push_back(f);

  fs::create_directories(root);
  for (const auto& [name, data] : out) {
    auto it = spellings_.find(name);
    if (it == spellings_.end()) {
      writeHostFile(fs::path(root) / name, data);
      continue;
    }
    for (const std::string& spelling : it->second) writeHostFile(fs::path(root) / spelling, data);
  }
}

std::string InstallBuilder::writeTo(const TempDir& dir, std::string_view rel) const {
  std::string root = dir / rel;
  writeTo(root);
  return root;
}

}  // namespace vellmark::testkit
