#include "campaignset/numbers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gofmt/gofmt.h"
#include "vfs/vfs.h"

namespace vellmark::campaignset {

namespace {

bool equalASCIIFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string folderOnce() {
  auto id = vfs::Identity("scenario.res");
  if (!id) {
    const std::string msg = "campaignset: " + id.error().message();
    std::fprintf(stderr, "%s\n", msg.c_str());
    std::abort();
  }
  return *id + "/";
}

}  // namespace

const std::string& Folder() {
  static const std::string folder = folderOnce();
  return folder;
}

const std::string& RegistryAddress() {
  static const std::string address = Folder() + "scenario.reg";
  return address;
}

std::optional<std::int32_t> SectionNumber(std::string_view name) {
  if (name.size() <= 7 || !equalASCIIFold(name.substr(0, 7), "Mission")) return std::nullopt;
  std::string_view rest = name.substr(7);
  bool negative = false;
  if (rest.front() == '+' || rest.front() == '-') {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return std::nullopt;
  }
  if (negative || v <= 0) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::vector<std::int32_t> Ints(const reg::Node& section, std::string_view key) {
  for (const reg::Node& n : section.Children) {
    if (n.Dir || !equalASCIIFold(n.Name, key)) continue;
    if (n.Type == reg::TypeInt) return {n.Int};
    if (n.Type == reg::TypeIntArray) return n.Ints;
    return {};
  }
  return {};
}

Numbers Read(const reg::Reg* registry) {
  Numbers out;
  if (registry == nullptr) return out;
  for (const reg::Node& section : registry->Root.Children) {
    if (!section.Dir) continue;
    const auto number = SectionNumber(section.Name);
    if (!number) continue;
    (*number % 10 == 0 ? out.Main : out.Side).push_back(*number);
    for (std::string_view key : {"InnMission", "ShopMission", "TCMission"}) {
      for (std::int32_t v : Ints(section, key)) {
        if (v > 0 && std::find(out.Offered.begin(), out.Offered.end(), v) == out.Offered.end()) {
          out.Offered.push_back(v);
        }
      }
    }
  }
  std::sort(out.Main.begin(), out.Main.end());
  std::sort(out.Side.begin(), out.Side.end());
  std::sort(out.Offered.begin(), out.Offered.end());
  return out;
}

Status Numbers::Check(const vfs::FS& fs, std::int32_t mission, std::string_view map_address) const {
  auto holds = [mission](const std::vector<std::int32_t>& v) {
    return std::find(v.begin(), v.end(), mission) != v.end();
  };
  if (!holds(Main) && !holds(Side) && !holds(Offered)) {
    return errs::fail(
        gofmt::sprintf("number %d is no mission of this install's campaign", mission));
  }
  if (!fs.ReadFile(map_address)) {
    return errs::fail(
        gofmt::sprintf("the install holds no map for mission %d (%s)", mission, map_address));
  }
  return {};
}

}  // namespace vellmark::campaignset
