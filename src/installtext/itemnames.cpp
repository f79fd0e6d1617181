#include "installtext/itemnames.h"

#include "formats/itemname/itemname.h"

namespace vellmark::installtext {

std::optional<ItemNames> readItemNamesAt(const vfs::EntrySource* src, std::string_view key_path,
                                         const TextCode& code) {
  if (src == nullptr) return std::nullopt;
  auto keys = src->ReadFile(key_path);
  if (!keys) return std::nullopt;
  const LineText names = installText(src, textrows::itemNames.at(), code);
  if (!names.ok) return std::nullopt;
  return itemname::Parse(*keys, names.text());
}

}  // namespace vellmark::installtext
