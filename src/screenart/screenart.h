// Declared screen art: lists of art entries, each naming an install file and how it is read
// (picture, numbered series, sprite sheet, one sheet frame, paletted mask), checked when their
// description is read and loaded into a set of pictures when a screen is built. Every file
// read through a Library is cached there for the library's life, keyed by how it was read, so
// a file is decoded at most once per way of reading it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "gofmt/gofmt.h"
#include "image/image.h"
#include "jsonbind/jsonbind.h"

namespace vellmark::screenart {

// A picture as the library hands it out: shared, read-only. A null pointer is an empty slot.
using PicturePtr = std::shared_ptr<const image::RGBA>;
using MaskPtr = std::shared_ptr<const image::Paletted>;
using Pictures = std::vector<PicturePtr>;

// [x, y] in JSON; [width, height] for sizes.
struct Point {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle with its corners ordered: [Min, Max).
struct Bounds {
  std::int64_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  bool Empty() const { return MinX >= MaxX || MinY >= MaxY; }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// [x0, y0, x1, y1] in JSON; the corners may come in either order.
struct Rect {
  std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  Bounds Rectangle() const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One dimension along which an entry is multiplied.
struct Index {
  std::int64_t Count = 0;
  std::int64_t Base = 0;
  std::vector<std::int64_t> Values;
  std::vector<std::string> Cite;

  std::int64_t size() const;
  std::int64_t number(std::int64_t i) const;
};

// How a file is read. Two reads share a cache slot only when their rules are the same.
struct Rule {
  std::string Format;  // "picture", "mask" or "sheet"
  std::optional<Point> Size;
  std::optional<Point> MaxSize;
  std::string Transparent;

  bool same(const Rule& other) const;
  std::string String() const;
};

struct Entry {
  std::string Name;
  std::string Format;  // "picture", "series", "sprites", "frame", "mask"
  std::string Key;
  std::vector<Index> Indices;  // JSON "index"
  std::int64_t Count = 0;
  std::vector<std::int64_t> Counts;
  std::int64_t First = 0;
  std::vector<std::int64_t> Firsts;
  std::int64_t Frame = 0;
  std::optional<Point> Size;
  std::optional<Point> MaxSize;
  bool Required = false;
  std::string Transparent;
  bool KeepMissing = false;
  std::vector<std::int64_t> RequiredBytes;
  std::optional<Point> At;
  std::optional<Rect> Inside;
  std::optional<Rect> Crop;
  bool Bound = false;
  std::vector<std::string> Cite;

  std::int64_t CountAt(std::int64_t i) const;
  std::int64_t FirstAt(std::int64_t i) const;
  screenart::Rule rule() const;
  std::string Rule() const { return rule().String(); }
  // The install files the entry reads (none for a bound entry).
  std::vector<std::string> Keys() const;
};

// Validates one art list; the first failure in list order.
Status Check(std::span<const Entry> entries);

// Reads one entry from JSON, refusing keys an entry does not have.
Status ReadEntry(const jsonbind::Json& v, const std::string& where, Entry& out);
// A point [x, y] and a rectangle [x0, y0, x1, y1] from JSON, for descriptions that place things
// beside their art lists.
Status ReadPoint(const jsonbind::Json& v, const std::string& where, Point& p);
Status ReadRect(const jsonbind::Json& v, const std::string& where, Rect& r);

// The loaded art of one screen.
struct Set {
  std::map<std::string, Pictures> Frames;
  std::map<std::string, MaskPtr> Masks;
  std::vector<std::string> Problems;
  // Entry name -> index number -> expanded name, for entries with exactly one index.
  std::map<std::string, std::map<std::int64_t, std::string>> numbers;

  // The pictures of an expanded name, or none.
  Pictures pictures(std::string_view name) const;
  // The first picture of an expanded name, or null.
  PicturePtr Picture(std::string_view name) const;
  MaskPtr Mask(std::string_view name) const;
  // Index number -> pictures, for the numbers of a one-index entry whose art loaded.
  std::map<std::int64_t, Pictures> Numbered(std::string_view entry) const;
};

// Where a library reads files from.
class Source {
 public:
  virtual ~Source() = default;
  virtual Result<image::Paletted> Mask(std::string_view key) const = 0;
  virtual Result<image::RGBA> Picture(std::string_view key) const = 0;
  // The frames of a sprite sheet; an empty list means the sheet cannot be read. A frame may
  // be absent (an empty picture).
  virtual std::vector<image::RGBA> Sprites(std::string_view key) const = 0;
};

class Library {
 public:
  explicit Library(std::shared_ptr<const Source> src);
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  Result<Set> Load(std::string_view screen, std::span<const Entry> entries);
  // Loads the bound entry `name` with its key filled from the arguments.
  Result<Pictures> Bind(std::string_view screen, std::span<const Entry> entries,
                        std::string_view name, std::span<const gofmt::Arg> args);
  template <class... A>
  Result<Pictures> Bind(std::string_view screen, std::span<const Entry> entries,
                        std::string_view name, const A&... args) {
    const gofmt::Arg list[] = {gofmt::Arg(args)..., gofmt::Arg(0)};
    return Bind(screen, entries, name, std::span<const gofmt::Arg>(list, sizeof...(A)));
  }
  // Source reads so far.
  std::int64_t Reads() const;
  // Reads again, through this library, everything the other library has cached.
  void Reread(const Library& other);

  struct Memo;

 private:
  std::shared_ptr<const Memo> cached(std::string_view screen, const std::string& key,
                                     const screenart::Rule& rule,
                                     const std::function<void(Memo&)>& loader);
  Result<PicturePtr> picture(std::string_view screen, const std::string& key, const Entry& e);
  Result<Pictures> sheet(std::string_view screen, const std::string& key, const Entry& e);
  Result<MaskPtr> mask(std::string_view screen, const std::string& key, const Entry& e);

  std::shared_ptr<const Source> src_;
  mutable std::mutex mu_;
  std::map<std::string, std::shared_ptr<const Memo>> memo_;
  std::int64_t reads_ = 0;
};

std::shared_ptr<Library> NewLibrary(std::shared_ptr<const Source> src);

}  // namespace vellmark::screenart
