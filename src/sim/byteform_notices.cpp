// The attack-notice footer of the core byte form: the cell each unit was last attacked from and
// how often the notice has been counted since. The world keeps no game-form actor orders yet, so
// every notice travels here.
#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"

namespace vellmark::sim {
namespace {

constexpr std::size_t kNoticeRecord = 7;
// The header and the footers that follow the notices: at least this much precedes the span.
constexpr std::size_t kNoticeFloor = 38;

}  // namespace

void appendAttackNotices(const World& w, Bytes& form) {
  std::uint32_t span = 0;
  for (const Entity& e : w.entities) {
    if (e.attackNotice == AttackNotice{}) continue;
    detail::appendU32(form, e.ID);
    detail::appendU16(form, e.attackNotice.Cell);
    form.push_back(e.attackNotice.Scans);
    span += kNoticeRecord;
  }
  detail::appendU32(form, span);
}

Result<SplitNotices> splitAttackNotices(ByteSpan form) {
  if (form.size() < kNoticeFloor) return errs::fail("sim: truncated attack notice footer");
  const std::uint64_t span = bytesio::le32(form.data() + form.size() - 4);
  const std::uint64_t actors = bytesio::le32(form.data() + 25);
  if (span % kNoticeRecord != 0 || span > form.size() - kNoticeFloor ||
      span / kNoticeRecord > actors) {
    return errs::fail("sim: attack notice span exceeds actors or payload");
  }
  const std::size_t start = form.size() - 4 - static_cast<std::size_t>(span);
  SplitNotices out;
  out.records.reserve(static_cast<std::size_t>(span / kNoticeRecord));
  for (std::size_t p = start; p < form.size() - 4; p += kNoticeRecord) {
    const AttackNoticeRecord r{bytesio::le32(form.data() + p),
                               {bytesio::le16(form.data() + p + 4), form[p + 6]}};
    if (r.notice == AttackNotice{} || (!out.records.empty() && r.id <= out.records.back().id)) {
      return errs::fail("sim: attack notices are empty or not strictly ordered");
    }
    out.records.push_back(r);
  }
  out.rest = form.first(start);
  return out;
}

Status applyAttackNotices(World& w, std::span<const AttackNoticeRecord> records) {
  for (const AttackNoticeRecord& r : records) {
    const std::int64_t i = indexOfEntity(w.entities, r.id);
    if (i < 0) {
      return errs::fail(
          gofmt::errorf("sim: attack notice actor %d is absent or already owns an order", r.id));
    }
    w.entities[static_cast<std::size_t>(i)].attackNotice = r.notice;
  }
  return {};
}

}  // namespace vellmark::sim
