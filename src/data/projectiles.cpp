#include "data/projectiles.h"

#include <optional>

#include "data/regnode.h"

namespace vellmark::data {

namespace {

constexpr std::string_view kPrefix = "Projectile";

// The number of a section named "Projectile<n>" (prefix in any case, n in plain decimal).
std::optional<std::int64_t> sectionNumber(std::string_view name) {
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 10) return std::nullopt;
  if (!regNameEqual(name.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kPrefix.size());
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  std::int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string Projectile::SpritePath() const {
  if (File.empty()) return {};
  return "projectiles/" + regPath(File) + (A16 != 0 ? ".16a" : ".256");
}

std::string Projectile::OverlayPath() const {
  if (File.empty() || A16 != 0) return {};
  return "projectiles/" + regPath(File) + "b.256";
}

const Projectile* Projectiles::ByID(std::int32_t id) const {
  const auto it = byID_.find(id);
  return it == byID_.end() ? nullptr : &it->second;
}

std::vector<std::int32_t> Projectiles::IDs() const {
  std::vector<std::int32_t> ids;
  ids.reserve(byID_.size());
  for (const auto& [id, p] : byID_) ids.push_back(id);
  return ids;
}

Projectiles Projectiles::With(std::span<const Projectile> records) const {
  Projectiles out = *this;
  for (const Projectile& p : records) out.byID_[p.ID] = p;
  return out;
}

Result<Projectiles> LoadProjectiles(const reg::Reg* reg) {
  Projectiles table;
  if (reg == nullptr) return table;
  const auto count = reg->GetInt("Global", "Count");
  if (!count) return errs::fail("projectiles.reg: [Global] Count is absent");

  // Sections 0 to Count - 1 in order. Only the sections the file holds can be read, so walk
  // those rather than every number below a count that may be huge; a name's first section
  // is the one a lookup would find.
  std::map<std::int64_t, std::string> sections;
  for (const reg::Node& child : reg->Root.Children) {
    const auto n = sectionNumber(child.Name);
    if (n && *n < *count) sections.emplace(*n, child.Name);
  }
  for (const auto& [n, name] : sections) {
    const auto id = reg->GetInt(name, "ID");
    if (!id) continue;
    Projectile p;
    p.ID = *id;
    p.File = reg->GetString(name, "File").value_or("");
    p.Phases = reg->GetInt(name, "Phases").value_or(-1);
    p.RotationPhases = reg->GetInt(name, "RotationPhases").value_or(16);
    p.Width = reg->GetInt(name, "Width").value_or(64);
    p.Height = reg->GetInt(name, "Height").value_or(64);
    p.Palette = reg->GetInt(name, "Palette").value_or(0);
    p.Homing = reg->GetInt(name, "Homing").value_or(0);
    p.Flip = reg->GetInt(name, "Flip").value_or(0);
    p.SFX = reg->GetInt(name, "SFX").value_or(0);
    p.A16 = reg->GetInt(name, "A16").value_or(0);
    table.byID_[p.ID] = std::move(p);
  }
  return table;
}

}  // namespace vellmark::data
