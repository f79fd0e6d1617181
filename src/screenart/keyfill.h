// Filling the number and name slots of screen-art key templates. Only %d, %0Nd, %s and %% are
// read; a template asking for more or fewer values than it is given is refused, so a key can
// never turn into a different file name by accident.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "errs/errs.h"
#include "gofmt/gofmt.h"

namespace vellmark::screenart {

Result<std::string> FillKey(std::string_view key, std::span<const gofmt::Arg> args);

}  // namespace vellmark::screenart
