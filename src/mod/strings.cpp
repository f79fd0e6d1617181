#include "mod/strings.h"

#include <memory>
#include <utility>
#include <vector>

#include "gofmt/gofmt.h"

namespace vellmark::mod {

Result<Strings> ParseStrings(std::string_view file, std::string_view data) {
  auto tables = toml::parseTOMLWith(data, false, true);
  if (!tables) return errs::fail(toml::fileError(file, tables.error()));
  if (tables->size() > 1) {
    return errs::fail(
        toml::itemFileError(std::string(file), (*tables)[1].line,
                            "a strings file holds key = \"text\" lines and no table"));
  }
  Strings out;
  for (toml::TomlPair& p : (*tables)[0].pairs) {
    if (p.val.kind != toml::TomlKind::String) {
      return errs::fail(toml::itemFileError(std::string(file), p.line,
                                            gofmt::sprintf("%q must be a string", p.key)));
    }
    out.insert_or_assign(std::move(p.key), std::move(p.val.str));
  }
  return out;
}

Result<TextLookup> Lookup(std::string_view lang, const StringsLoader& load) {
  std::vector<std::string> langs;
  if (!lang.empty() && lang != "en") langs.emplace_back(lang);
  langs.emplace_back("en");
  auto books = std::make_shared<std::vector<Strings>>();
  for (const std::string& l : langs) {
    VM_TRY(std::optional<Strings> book, load(l));
    if (book) books->push_back(std::move(*book));
  }
  return TextLookup([books](std::string_view key) -> std::optional<std::string> {
    for (const Strings& b : *books) {
      if (auto it = b.find(key); it != b.end()) return it->second;
    }
    return std::nullopt;
  });
}

}  // namespace vellmark::mod
