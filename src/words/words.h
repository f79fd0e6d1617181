// The program's own message books: every text the program itself shows is a message id looked
// up at run time in the book of the player's language, with English as the reference that
// every other language falls back to. Two books are built into the executable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "errs/errs.h"

namespace vellmark::words {

struct FileTree;

// A message book, or nothing, which stands for the built-in English book. Books never change
// once built, so a Book is copied and shared freely.
class Book {
 public:
  Book() = default;

  // The language code; "en" for the empty Book.
  std::string Lang() const;
  // The text of a message id; an id that no table of the book holds gives the id itself.
  std::string Text(std::string_view id) const;

  // True when both name the same built book (two empty Books are the same).
  bool same(const Book& other) const { return b_ == other.b_; }
  bool empty() const { return b_ == nullptr; }

  struct Contents;

 private:
  explicit Book(std::shared_ptr<const Contents> b) : b_(std::move(b)) {}
  friend Result<Book> Load(const FileTree& tree, std::string_view code);
  std::shared_ptr<const Contents> b_;
};

// A read-only file tree: the bytes of a "/"-separated path, or a failure that is
// errs::ErrNotExist for a file it does not hold.
struct FileTree {
  std::function<Result<std::string>(std::string_view path)> ReadFile;
};

// The tree built into the program: text/en/strings.toml and text/ru/strings.toml.
const FileTree& Embedded();

// The book of a language read from a tree (text/{code}/strings.toml, then text/en/...), with
// English as its fallback. A missing file gives no table and is no error.
Result<Book> Load(const FileTree& tree, std::string_view code);

// The built-in book for a language: a locale entry ("english", "russian") or a language code
// ("en", "ru"); empty means English. English, and a language without a built-in book, give the
// empty Book. Books are loaded once per process and shared.
Book For(std::string_view language);

}  // namespace vellmark::words
