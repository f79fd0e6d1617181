#include "appicon/appicon.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "embed/appicon_png.h"

namespace vellmark::appicon {

namespace {

struct Embedded {
  std::string_view name;
  const std::span<const std::uint8_t>* png;
};

const Embedded kEmbedded[] = {
    {"vellmark", &embedded::appicon_png_vellmark_png},
    {"mapedit", &embedded::appicon_png_mapedit_png},
    {"starter", &embedded::appicon_png_starter_png},
};

struct Cache {
  std::mutex mu;
  std::unordered_map<std::string, ImageList> lists;  // nodes stay put: references are stable
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

const ImageList& Images(Name name) {
  static const ImageList none;
  Cache& c = cache();
  std::lock_guard lock(c.mu);
  if (auto it = c.lists.find(std::string(name)); it != c.lists.end()) return it->second;

  const Embedded* found = nullptr;
  for (const Embedded& e : kEmbedded) {
    if (e.name == name) found = &e;
  }
  if (found == nullptr) return none;

  auto decoded = decodePNG(*found->png);
  if (!decoded) {
    // The pictures are part of the program: only a broken build gets here.
    std::fprintf(stderr, "appicon: embedded %.*s.png: %s\n", static_cast<int>(name.size()),
                 name.data(), decoded.error().message().c_str());
    std::abort();
  }
  ImageList list;
  list.reserve(Sizes.size());
  for (int size : Sizes) {
    if (size == decoded->width) {
      list.push_back(*decoded);
    } else {
      list.push_back(scaleCubic(*decoded, size, size));
    }
  }
  return c.lists.emplace(std::string(name), std::move(list)).first->second;
}

}  // namespace vellmark::appicon
