#include "render/terrain/classregistry.h"

namespace vellmark::terrain {

Result<reg::Reg> readClassRegistry(const vfs::EntrySource* src, std::string_view path) {
  if (src == nullptr) return errs::fail(gofmt::sprintf("%s: no graphics archive", path));
  VM_TRY(const auto bytes, src->ReadFile(path));
  auto parsed = reg::Parse(bytes);
  if (!parsed) return errs::fail(gofmt::errorf("%s: %w", path, parsed.error()));
  return std::move(*parsed);
}

}  // namespace vellmark::terrain
