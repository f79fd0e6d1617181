#include "game/bodylist.h"

#include <charconv>
#include <optional>
#include <string>

#include "gofmt/gofmt.h"
#include "installtext/installtext.h"

namespace vellmark::game {

namespace {

bool isFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isFieldSpace(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isFieldSpace(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A decimal whole number with an optional sign, within the rows' 32 bits.
std::optional<std::int32_t> number(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

data::BodyList applyBodyChoice(const data::BodyList& list, std::span<const std::uint8_t> file) {
  // Gathered first and applied at once, so a long file copies each of the list's maps once.
  data::BodyChanges changes;
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> f = fieldsOf(text.substr(start, end - start));
    start = end + 1;
    if (f.size() != 3) continue;
    if (f[0] == "row") {
      const auto row = number(f[1]);
      const auto other = number(f[2]);
      if (row && other) changes.added[*row] = *other;
    } else if (f[0] == "weapon") {
      if (const auto row = number(f[1])) changes.weapon[*row] = std::string(f[2]);
    } else if (f[0] == "body") {
      changes.mod.insert_or_assign(std::string(f[1]), data::ModBody{.WeaponLast = f[2] == "1"});
    } else if (f[0] == "bare") {
      changes.bare.insert_or_assign(std::string(f[1]), true);
    }
  }
  return list.WithChanges(std::move(changes));
}

std::vector<std::uint8_t> encodeBodyChoice(const data::BodyList& list) {
  std::string out;
  for (const auto& [row, other] : list.AddedRows())
    out += gofmt::sprintf("row %d %d\n", row, other);
  for (const std::int32_t row : list.WeaponRows()) {
    out += gofmt::sprintf("weapon %d %s\n", row, list.WeaponBody(row).value_or(""));
  }
  for (const data::HeroBody& body : list.ModBodies()) {
    const bool last = list.ModBodyOf(body).value_or(data::ModBody{}).WeaponLast;
    out += gofmt::sprintf("body %s %d\n", body, last ? 1 : 0);
  }
  for (const data::HeroBody& body : list.ShieldlessBodies()) {
    out += gofmt::sprintf("bare %s 1\n", body);
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::pair<data::BodyList, bool> ReadBodyList(const vfs::EntrySource* src) {
  if (src == nullptr) return {data::BodyList{}, false};
  const installtext::LineText rows = installtext::installText(
      src, installtext::textrows::heroPictures.at(), installtext::TextCode{});
  if (!rows.ok) return {data::BodyList{}, false};
  data::BodyList list = data::ParseBodyList(std::span<const std::uint8_t>(rows.bytes));
  if (const auto choice = src->ReadFile(kBodyChoiceFile)) list = applyBodyChoice(list, *choice);
  return {std::move(list), true};
}

}  // namespace vellmark::game
