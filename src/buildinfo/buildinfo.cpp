#include "buildinfo/buildinfo.h"

#include "gofmt/gofmt.h"
#include "unitext/unitext.h"

namespace vellmark::buildinfo {

namespace {

constexpr std::string_view kDirty = "+dirty";

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// One part: "0", or a digit 1-9 followed by at most four digits.
bool validPart(std::string_view p) {
  if (p.empty() || p.size() > 5) return false;
  for (char c : p) {
    if (c < '0' || c > '9') return false;
  }
  return p == "0" || p[0] != '0';
}

}  // namespace

Result<std::string> ParseVersion(std::string_view text) {
  std::string_view v = unitext::trimSpace(text);
  std::string_view parts[3];
  std::string_view rest = v;
  bool shape = true;
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    if (i < 2) {
      if (dot == std::string_view::npos) {
        shape = false;
        break;
      }
      parts[i] = rest.substr(0, dot);
      rest.remove_prefix(dot + 1);
    } else {
      parts[i] = rest;
    }
    if (!validPart(parts[i])) shape = false;
  }
  if (!shape) return errs::fail(gofmt::sprintf("version %q is not MAJOR.MINOR.PATCH", v));
  for (std::string_view p : parts) {
    unsigned long n = 0;
    for (char c : p) n = n * 10 + static_cast<unsigned long>(c - '0');
    if (n > 65535) return errs::fail(gofmt::sprintf("version %q has a part above 65535", v));
  }
  return std::string(v);
}

std::string RevisionFrom(std::string_view stamp, const VCSSettings* vcs) {
  std::string text = "devel";
  bool dirty = false;
  if (vcs != nullptr) {
    if (vcs->modified) dirty = *vcs->modified == "true";
    if (vcs->revision && !vcs->revision->empty()) text = *vcs->revision;
  }
  if (!stamp.empty()) {
    dirty = endsWith(stamp, kDirty);
    if (dirty) stamp.remove_suffix(kDirty.size());
    text = std::string(stamp);
  }
  if (text.size() > 12) text.resize(12);
  if (dirty) text += kDirty;
  return text;
}

std::string Revision() {
  VCSSettings vcs{detail::kVCSRevision, detail::kVCSModified};
  return RevisionFrom(detail::kStamp, detail::kHasVCS ? &vcs : nullptr);
}

std::string ShortOf(std::string_view revision, std::size_t n) {
  bool dirty = endsWith(revision, kDirty);
  if (dirty) revision.remove_suffix(kDirty.size());
  std::string out(revision.substr(0, std::min(n, revision.size())));
  if (dirty) out += kDirty;
  return out;
}

std::string Short(std::size_t n) {
  return ShortOf(Revision(), n);
}

std::string Program::Version() const {
  auto v = ParseVersion(version);
  return v ? *v : "unknown";
}

std::string Program::Line() const {
  return name + " " + Version() + " " + Revision();
}

}  // namespace vellmark::buildinfo
