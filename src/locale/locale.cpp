#include "locale/locale.h"

namespace vellmark::locale {

namespace {

const std::array<Locale, 2>& table() {
  static const std::array<Locale, 2> rows{{
      {"english", 0, "en", "kes1-en", 0, 0, false, "ru", 123, 115},
      {"russian", 1, "ru", "kes1-ru", 866, 1251, true, "en", 127, 0},
  }};
  return rows;
}

template <class Pred>
std::optional<Locale> first(Pred pred) {
  for (const Locale& l : table()) {
    if (pred(l)) return l;
  }
  return std::nullopt;
}

}  // namespace

std::array<Locale, 2> All() {
  return table();
}

std::optional<Locale> ByEntry(std::string_view entry) {
  return first([&](const Locale& l) { return l.Entry == entry; });
}

std::optional<Locale> BySelector(int selector) {
  return first([&](const Locale& l) { return l.Selector == selector; });
}

std::optional<Locale> ByCode(std::string_view code) {
  return first([&](const Locale& l) { return l.Code == code; });
}

bool Known(std::string_view code) {
  return ByCode(code).has_value();
}

std::optional<Locale> ByBaseSuffix(std::string_view id) {
  return first([&](const Locale& l) {
    return id.size() > l.Code.size() && id.ends_with(l.Code) &&
           id[id.size() - l.Code.size() - 1] == '-';
  });
}

Locale OfEntry(std::string_view entry) {
  if (auto l = ByEntry(entry)) return *l;
  return ByCode("en").value_or(Locale{});
}

std::string Other(std::string_view code) {
  if (auto l = ByCode(code)) return l->Counterpart;
  return "";
}

int CodePageOf(int selector) {
  if (auto l = BySelector(selector)) return l->CodePage;
  return 0;
}

bool FontRemaps(int selector) {
  if (auto l = BySelector(selector)) return l->FontRemap;
  return false;
}

}  // namespace vellmark::locale
