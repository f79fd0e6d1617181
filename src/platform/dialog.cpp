#include "platform/dialog.h"

#include <cstdlib>

#include "gofmt/gofmt.h"
#include "platform/process.h"
#include "unitext/unitext.h"

namespace vellmark::platform {
namespace {

std::string joinPatterns(const std::vector<std::string>& patterns) {
  std::string out;
  for (const std::string& p : patterns) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// The path the dialog opens at: the start folder, with the default name inside it.
std::string startPath(const DialogRequest& req) {
  if (req.start_dir.empty()) return req.default_name;
  std::string p = req.start_dir;
  if (!p.ends_with('/')) p += '/';
  return p + req.default_name;
}

std::string firstLine(std::string_view s) {
  s = unitext::trimSpace(s);
  return std::string(s.substr(0, s.find('\n')));
}

}  // namespace

Result<DialogProgram> FindDialogProgram(std::string_view path_list) {
  if (auto z = LookPath("zenity", path_list)) return DialogProgram{DialogFlavour::Zenity, *z};
  if (auto k = LookPath("kdialog", path_list)) return DialogProgram{DialogFlavour::KDialog, *k};
  return errs::fail(Error(ErrNoDialogProgram));
}

std::vector<std::string> DialogArgs(DialogFlavour flavour, const DialogRequest& req) {
  std::vector<std::string> args;
  const bool files = req.kind != DialogKind::Folder;
  if (flavour == DialogFlavour::Zenity) {
    // Every value rides in "--option=value" form, so no text can pass for an option.
    args.emplace_back("--file-selection");
    if (req.kind == DialogKind::Save) {
      args.emplace_back("--save");
      args.emplace_back("--confirm-overwrite");
    }
    if (req.kind == DialogKind::Folder) args.emplace_back("--directory");
    if (!req.title.empty()) args.push_back("--title=" + req.title);
    if (std::string start = startPath(req); !start.empty()) args.push_back("--filename=" + start);
    if (files) {
      for (const DialogFilter& f : req.filters) {
        args.push_back("--file-filter=" + f.name + " | " + joinPatterns(f.patterns));
      }
    }
    return args;
  }
  switch (req.kind) {
    case DialogKind::Open:
      args.emplace_back("--getopenfilename");
      break;
    case DialogKind::Save:
      args.emplace_back("--getsavefilename");
      break;
    case DialogKind::Folder:
      args.emplace_back("--getexistingdirectory");
      break;
  }
  std::string start = startPath(req);
  if (start.empty()) start = ".";
  if (start.starts_with('-')) start = "./" + start;  // a path, never an option
  args.push_back(start);
  if (files && !req.filters.empty()) {
    std::string spec;
    for (const DialogFilter& f : req.filters) {
      if (!spec.empty()) spec += '\n';
      spec += f.name + " (" + joinPatterns(f.patterns) + ")";
    }
    args.push_back(spec);
  }
  if (!req.title.empty()) {
    args.emplace_back("--title");
    args.push_back(req.title);
  }
  return args;
}

Result<DialogAnswer> RunDialog(const DialogProgram& program, const DialogRequest& req) {
  Command cmd{program.path, DialogArgs(program.flavour, req), "", true};
  VM_TRY(Output out, Run(cmd));
  if (out.status == 1) return DialogAnswer{"", true};
  if (out.status != 0) {
    std::string why = firstLine(out.err);
    return errs::fail(gofmt::sprintf("%s ended with status %d%s%s", program.path, out.status,
                                     why.empty() ? "" : ": ", why));
  }
  std::string path = out.out;
  if (path.ends_with('\n')) path.pop_back();
  return DialogAnswer{path, false};
}

Result<DialogAnswer> ShowDialog(const DialogRequest& req) {
  const char* path = std::getenv("PATH");
  VM_TRY(DialogProgram program, FindDialogProgram(path == nullptr ? "" : path));
  return RunDialog(program, req);
}

}  // namespace vellmark::platform
