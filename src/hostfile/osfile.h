// An open host file as the transaction writes to it: the operating system's temporaries and
// direct writes share it. Private to the package.
#pragma once

#include <memory>
#include <string>

#include "hostfile/commit.h"

namespace vellmark::hostfile::detail {

// Takes ownership of an open descriptor; `path` names it in failures.
std::unique_ptr<TempFile> openedFile(int fd, std::string path);

}  // namespace vellmark::hostfile::detail
