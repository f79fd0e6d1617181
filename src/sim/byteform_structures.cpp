// The structure-blocking section (100) of the byte form: the structures whose blocking mask is
// not their attach mask, with the mask they carry.
#include <algorithm>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/savedstructures.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kStructureBlockingVersion = 100;
constexpr const char* kStructureBlockingRefusal = "malformed structure blocking section";

}  // namespace

Result<Bytes> appendStructureBlocking(const World& w, Bytes form) {
  const auto differs = [](const Structure& s) { return s.Blocking != s.Attach; };
  const auto count = std::ranges::count_if(w.structures, differs);
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, static_cast<std::uint32_t>(count));
  for (const Structure& s : w.structures) {
    if (!differs(s)) continue;
    detail::appendU32(form, s.ID);
    detail::appendU32(form, s.Blocking);
  }
  return endWrapper(std::move(form), prior, inner_len, kStructureBlockingVersion);
}

Status unmarshalStructureBlocking(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kStructureBlockingVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < 12) return errs::fail(kStructureBlockingRefusal);
  const std::uint64_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count == 0 || len != 8 * count + 4) return errs::fail(kStructureBlockingRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (copy.structures.size() < count) return errs::fail(kStructureBlockingRefusal);
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += 8) {
    const std::uint32_t id = bytesio::le32(form.data() + off);
    const std::uint32_t mask = bytesio::le32(form.data() + off + 4);
    const std::int64_t index = indexOfStructure(copy.structures, id);
    if (static_cast<std::int64_t>(id) <= previous || index < 0) {
      return errs::fail(kStructureBlockingRefusal);
    }
    Structure& s = copy.structures[static_cast<std::size_t>(index)];
    if (mask == s.Attach) return errs::fail(kStructureBlockingRefusal);
    s.Blocking = mask;
    previous = id;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kStructureBlockingRefusal);
  w = std::move(copy);
  return {};
}

bool HasStructureBlockingForm(ByteSpan form) {
  if (form.empty()) return false;
  std::uint8_t version = form[0];
  while (version != kStructureBlockingVersion) {
    const FormWrapper* row = formWrapperOf(version);
    if (row == nullptr) return false;
    const Inner in = inner(*row, form);
    if (!in.ok || in.version >= version) return false;
    version = in.version;
    form = in.form;
  }
  return true;
}

}  // namespace vellmark::sim
