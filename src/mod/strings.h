// Message books: text/{lang}/strings.toml, key = "text" pairs and nothing else, and the
// lookup that asks a language's book first and the English book second.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "errs/errs.h"
#include "toml/toml.h"

namespace vellmark::mod {

// The error of a mod file, with its file, line (0 or less: none) and message.
using ItemFileError = toml::ItemFileError;

// One book: text key to text.
using Strings = std::map<std::string, std::string, std::less<>>;

// Reads a book; `file` names it in errors, which are ItemFileErrors.
Result<Strings> ParseStrings(std::string_view file, std::string_view data);

// The text of a key, or nothing.
using TextLookup = std::function<std::optional<std::string>(std::string_view key)>;
// The book of a language, or nothing when there is none.
using StringsLoader = std::function<Result<std::optional<Strings>>(const std::string& lang)>;

// Loads the book of `lang` and then that of "en" (only "en" for "" or "en"), each once, and
// answers from them in that order. The first load error is returned.
Result<TextLookup> Lookup(std::string_view lang, const StringsLoader& load);

}  // namespace vellmark::mod
