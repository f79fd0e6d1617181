// The host's file dialogs, shown by an installed dialog program (zenity, else kdialog) started
// with an argument list. Without one the answer is a worded failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::platform {

inline constexpr errs::Kind ErrNoDialogProgram{
    "no dialog program (zenity or kdialog) is installed"};

enum class DialogKind : std::uint8_t { Open = 0, Save = 1, Folder = 2 };

struct DialogFilter {
  std::string name;
  std::vector<std::string> patterns;  // such as "*.zmp" or "*"
};

struct DialogRequest {
  DialogKind kind = DialogKind::Open;
  std::string title;
  std::vector<DialogFilter> filters;  // ignored for folders
  std::string start_dir;              // an existing folder, or empty
  std::string default_name;
};

struct DialogAnswer {
  std::string path;
  bool cancelled = false;
};

// The dialog programs this host has, in the order they are preferred.
enum class DialogFlavour : std::uint8_t { Zenity, KDialog };

struct DialogProgram {
  DialogFlavour flavour = DialogFlavour::Zenity;
  std::string path;
};

// The first of zenity and kdialog found in `path_list` (as $PATH), or ErrNoDialogProgram.
Result<DialogProgram> FindDialogProgram(std::string_view path_list);

// The arguments that ask the program for the request.
std::vector<std::string> DialogArgs(DialogFlavour flavour, const DialogRequest& req);

// Runs the program and reads its answer: exit status 0 with the chosen path, 1 for a
// cancelled dialog, anything else a failure.
Result<DialogAnswer> RunDialog(const DialogProgram& program, const DialogRequest& req);

// FindDialogProgram over this process's $PATH, then RunDialog.
Result<DialogAnswer> ShowDialog(const DialogRequest& req);

}  // namespace vellmark::platform
