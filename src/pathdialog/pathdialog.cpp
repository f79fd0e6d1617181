#include "pathdialog/pathdialog.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "gofmt/gofmt.h"
#include "lexpath/lexpath.h"
#include "platform/dialog.h"
#include "unitext/unitext.h"

namespace vellmark::pathdialog {
namespace {

std::mutex dialog_mutex;

bool cleanText(std::string_view s) {
  return s.find('\0') == std::string_view::npos && unitext::valid(s);
}

bool validExtension(std::string_view ext) {
  if (ext.empty() || !cleanText(ext)) return false;
  return ext.find_first_of(".\\/:*?;") == std::string_view::npos;
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

platform::DialogRequest hostRequest(const Request& req, std::string start) {
  platform::DialogRequest out;
  out.kind = static_cast<platform::DialogKind>(req.Kind);
  out.title = req.Title;
  out.start_dir = std::move(start);
  out.default_name = req.DefaultName;
  if (req.Kind != KindFolder) {
    for (const Filter& f : req.Filters) {
      platform::DialogFilter hf{f.Name, {}};
      for (const std::string& e : f.Extensions) hf.patterns.push_back(e == "*" ? "*" : "*." + e);
      out.filters.push_back(std::move(hf));
    }
  }
  return out;
}

}  // namespace

Status Validate(const Request& req) {
  if (req.Kind > KindFolder) {
    return errs::fail(gofmt::sprintf("unknown path dialog kind %d", req.Kind));
  }
  for (const std::string* s : {&req.Title, &req.StartDir, &req.DefaultName}) {
    if (!cleanText(*s)) return errs::fail("path dialog text is not valid UTF-8 or contains NUL");
  }
  for (const Filter& f : req.Filters) {
    if (f.Name.empty() || !cleanText(f.Name) || f.Extensions.empty()) {
      return errs::fail("path dialog filter requires a name and extensions");
    }
    if (f.Extensions.size() == 1 && f.Extensions[0] == "*") continue;
    for (const std::string& e : f.Extensions) {
      if (!validExtension(e)) {
        return errs::fail(gofmt::sprintf("invalid path dialog extension %q", e));
      }
    }
  }
  return {};
}

std::string NearestFolder(const std::string& start_dir) {
  if (start_dir.empty()) return "";
  std::string p = start_dir;
  for (;;) {
    if (isFolder(p)) return p;
    std::string parent = lexpath::dir(p);
    if (parent == p || parent == ".") return "";
    p = parent;
  }
}

errs::Result<Result> Show(const Request& req) {
  VM_CHECK(Validate(req));
  platform::DialogRequest host = hostRequest(req, NearestFolder(req.StartDir));
  std::lock_guard<std::mutex> lock(dialog_mutex);
  auto answer = platform::ShowDialog(host);
  if (!answer) {
    if (errs::is(answer.error(), platform::ErrNoDialogProgram)) {
      return errs::fail(gofmt::errorf("%w: %v", Error(ErrUnavailable), answer.error()));
    }
    return errs::fail(answer.error());
  }
  if (answer->cancelled) return Result{"", true};
  if (answer->path.empty()) return errs::fail("system path dialog returned an empty path");
  return Result{answer->path, false};
}

}  // namespace vellmark::pathdialog
