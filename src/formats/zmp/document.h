// Writing maps: the map document, the fixed-width text fields, new maps and the save form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/zmp/map.h"

namespace vellmark::zmp {

// The three ways a text field refuses a text, and the save form's one refusal.
inline constexpr errs::Kind ErrFieldCodec{"the field's codec cannot represent the string"};
inline constexpr errs::Kind ErrFieldTooLong{"encoded text does not fit the field"};
inline constexpr errs::Kind ErrFieldReadBack{
    "the field image does not decode back to the string given"};
inline constexpr errs::Kind ErrSaveForm{"zmp: type8 records do not fit their payload"};

struct RecordSpan {
  std::size_t headerOff = 0;
  std::size_t payloadSize = 0;
};

// A private copy of a map file with the place of every record. Never changes once opened.
class Document {
 public:
  // A copy of the bytes.
  Bytes Write() const { return data_; }
  // The bytes decoded again with the document's format.
  Result<zmp::Map> Map() const;
  std::uint32_t Version() const;
  std::size_t RecordCount() const { return spans_.size(); }
  std::vector<std::uint32_t> RecordTypeIDs() const;
  // A copy of record `index`'s payload; empty for an index outside the records.
  Bytes RecordPayload(std::size_t index) const;

  Format format() const { return format_; }
  const std::vector<RecordSpan>& spans() const { return spans_; }
  ByteSpan bytes() const { return data_; }

 private:
  friend Result<Document> OpenDocument(ByteSpan data, Format format);
  Bytes data_;
  std::vector<RecordSpan> spans_;
  Format format_ = Format::KES1;
};

Result<Document> OpenDocument(ByteSpan data, Format format = Format::KES1);

// A fixed-width text field of the map format.
struct TextField {
  std::string_view Name;
  std::size_t Width = 0;
  bool Terminated = false;  // keeps at least one zero byte
  bool ascii = false;       // ASCII instead of Windows-1251

  // The text up to the first zero byte.
  std::string Decode(ByteSpan b) const;
  // The encoded bytes, not padded.
  Result<Bytes> Encode(std::string_view text) const;
  // Exactly Width bytes: the encoding padded with zeros.
  Result<Bytes> Image(std::string_view text) const;
};

inline constexpr TextField MapNameField{"name", 64, true, true};
inline constexpr TextField MapEncodedNameField{"name", 64, true, false};
inline constexpr TextField MapDescriptionField{"description", 64, true, false};
inline constexpr TextField PlayerNameField{"player name", 32, false, false};
inline constexpr TextField ScriptLabelField{"script label", 64, false, false};
inline constexpr TextField ScriptTextField{"script text", 64, false, false};

struct NewMapSpec {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::uint16_t Tile = 0;
  std::uint8_t Altitude = 0;

  Status Validate() const;
};

// A new empty first-game map.
Result<Document> NewMap(const NewMapSpec& request);

// The bytes the editor writes when it saves a map: a first-game map from version 990 has its
// unit owners and unit-loot links mended.
Result<Bytes> SaveForm(ByteSpan data, Format format = Format::KES1);

}  // namespace vellmark::zmp
