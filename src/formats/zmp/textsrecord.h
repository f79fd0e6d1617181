// The program's texts record: message pages that travel inside an extended first-game map.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "formats/zmp/map.h"

namespace vellmark::zmp {

// Page path (one or two parts) to page bytes, kept in byte order of the names.
using Pages = std::map<std::string, Bytes>;

Result<Bytes> EncodeTextsRecord(const Pages& pages);
Result<Pages> DecodeTextsRecord(ByteSpan payload);
// The whole record: its 20-byte record header, then the payload.
Result<Bytes> FrameTextsRecord(const Pages& pages);

// The map file with a texts record added after its last record.
Result<Bytes> AppendTextsRecord(ByteSpan map_file, const Pages& pages);

struct WithoutTexts {
  Bytes File;
  bool Removed = false;
};
// The map file without its texts records; unchanged when it has none or cannot be walked.
WithoutTexts WithoutTextsRecord(ByteSpan map_file);

struct MapTexts {
  zmp::Pages Pages;
  bool Found = false;
};
// The pages of a map file's texts record. A map without one (or one that cannot be walked)
// gives no pages and no failure.
Result<MapTexts> TextsOf(ByteSpan map_file);

}  // namespace vellmark::zmp
