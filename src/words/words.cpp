#include "words/words.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "embed/words_en.h"
#include "embed/words_ru.h"
#include "gofmt/gofmt.h"
#include "locale/locale.h"
#include "mod/strings.h"

namespace vellmark::words {

struct Book::Contents {
  std::string lang;
  mod::TextLookup text;
};

namespace {

std::string bookPath(std::string_view lang) {
  return "text/" + std::string(lang) + "/strings.toml";
}

// The built-in books by language code, filled on first use and kept for the process.
struct Cache {
  std::mutex mu;
  std::map<std::string, Book, std::less<>> books;
};

Cache& cache() {
  static Cache* c = new Cache();  // never destroyed: books may be read during exit
  return *c;
}

Book engineBook(std::string_view code) {
  Cache& c = cache();
  {
    std::lock_guard lock(c.mu);
    if (auto it = c.books.find(code); it != c.books.end()) return it->second;
  }
  auto loaded = Load(Embedded(), code);
  if (!loaded) {
    std::string msg = gofmt::sprintf("engine words %s: %v", code, loaded.error());
    std::fprintf(stderr, "%s\n", msg.c_str());
    std::abort();
  }
  std::lock_guard lock(c.mu);
  // Another caller may have stored the book meanwhile: everyone gets the one stored first.
  return c.books.emplace(std::string(code), std::move(*loaded)).first->second;
}

// The files of the built-in tree.
const std::span<const std::uint8_t>* embeddedFile(std::string_view path) {
  static const std::pair<std::string_view, const std::span<const std::uint8_t>*> files[] = {
      {"text/en/strings.toml", &embedded::words_en_strings_toml},
      {"text/ru/strings.toml", &embedded::words_ru_strings_toml},
  };
  for (const auto& [name, bytes] : files) {
    if (name == path) return bytes;
  }
  return nullptr;
}

}  // namespace

const FileTree& Embedded() {
  static const FileTree tree{[](std::string_view path) -> Result<std::string> {
    const std::span<const std::uint8_t>* b = embeddedFile(path);
    if (b == nullptr) {
      return errs::fail(errs::pathError("open", std::string(path), errs::ErrNotExist));
    }
    return std::string(reinterpret_cast<const char*>(b->data()), b->size());
  }};
  return tree;
}

Result<Book> Load(const FileTree& tree, std::string_view code) {
  std::string lang = code.empty() ? std::string("en") : std::string(code);
  mod::StringsLoader load = [&tree](const std::string& l) -> Result<std::optional<mod::Strings>> {
    std::string path = bookPath(l);
    auto data = tree.ReadFile(path);
    if (!data) {
      if (errs::is(data.error(), errs::ErrNotExist)) return std::nullopt;
      return errs::fail(data.error());
    }
    VM_TRY(mod::Strings book, mod::ParseStrings(path, *data));
    return book;
  };
  VM_TRY(mod::TextLookup text, mod::Lookup(lang, load));
  return Book(
      std::make_shared<const Book::Contents>(Book::Contents{std::move(lang), std::move(text)}));
}

std::string Book::Lang() const {
  return b_ ? b_->lang : std::string("en");
}

std::string Book::Text(std::string_view id) const {
  if (!b_) return engineBook("en").Text(id);
  if (auto t = b_->text(id)) return std::move(*t);
  return std::string(id);
}

Book For(std::string_view language) {
  std::string code = "en";
  if (!language.empty()) {
    code = std::string(language);
    for (const locale::Locale& row : locale::All()) {
      if (row.Entry == language) {
        code = row.Code;
        break;
      }
    }
  }
  if (code == "en") return Book();
  if (embeddedFile(bookPath(code)) == nullptr) return Book();
  return engineBook(code);
}

}  // namespace vellmark::words
