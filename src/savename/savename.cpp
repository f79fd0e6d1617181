#include "savename/savename.h"

#include "unitext/unitext.h"

namespace vellmark::savename {

namespace {

// Position of the extension's ".", or npos.
std::size_t extensionAt(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return dot;
  if (name.find_first_of("/\\", dot) != std::string_view::npos) return std::string_view::npos;
  return dot;
}

}  // namespace

const std::array<std::string_view, 2>& Extensions() {
  static constexpr std::array<std::string_view, 2> exts{".sav", ".savx"};
  return exts;
}

std::optional<std::string_view> Of(std::string_view name) {
  std::size_t dot = extensionAt(name);
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view ext = name.substr(dot);
  for (std::string_view kind : Extensions()) {
    if (unitext::equalFold(ext, kind)) return kind;
  }
  return std::nullopt;
}

bool Is(std::string_view name) {
  return Of(name).has_value();
}

bool IsOriginal(std::string_view name) {
  auto kind = Of(name);
  return kind && *kind == Extensions()[0];
}

std::string Hide(std::string_view name) {
  // Cut at the dot rather than four bytes back: a folded spelling of the extension may hold
  // characters longer than one byte.
  if (IsOriginal(name)) return std::string(name.substr(0, extensionAt(name)));
  return std::string(name);
}

}  // namespace vellmark::savename
