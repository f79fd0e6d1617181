// Install texts: the input's first byte gives the length of a section key taken from the bytes
// after it; the rest is the text, cut into every form and written back with a new section.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installtext/installtext.h"

namespace {

std::string lf(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark::installtext;
  if (size == 0) return 0;
  const std::size_t k = std::min<std::size_t>(data[0] % 16, size - 1);
  std::string key(reinterpret_cast<const char*>(data + 1), k);
  const std::string_view text(reinterpret_cast<const char*>(data + 1 + k), size - 1 - k);
  const Bytes bytes(text.begin(), text.end());

  for (const TextSource* row : textrows::all()) {
    LineText t;
    t.row = row;
    t.bytes = decode(row->codec, bytes, TextCode{1251, 866, 1});
    t.ok = true;
    switch (row->form) {
      case TextForm::Table:
        (void)t.table();
        break;
      case TextForm::Lines:
        if (row->maxLines > 0 && static_cast<std::int64_t>(t.lines().size()) > row->maxLines) {
          std::abort();
        }
        break;
      case TextForm::Sections:
        (void)t.sectionKeys();
        (void)t.sectionCut(key, 2);
        (void)t.sectionText(key);
        break;
      default:
        break;
    }
    (void)row->numbersIn(text, 2);
  }

  if (auto span = sectionSpan(text, key)) {
    if (span->start > span->end || span->end > text.size()) std::abort();
  }
  bool plain = !key.empty();
  for (char c : key) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  if (auto written = withTextSection(text, key, "x\r\n"); written && plain) {
    if (lf(secondGameTextSection(*written, key)) != "x\n") std::abort();
  }
  return 0;
}
