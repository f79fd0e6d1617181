// The fixed-width values of the registry's byte form: integers, flags and the registry's fixed
// records, little-endian and packed field by field; and the reader that takes them back.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "errs/errs.h"
#include "sim/savedobjects.h"

namespace vellmark::sim {

inline constexpr std::size_t kSavedOriginBytes = 9;
inline constexpr std::size_t kSavedOwnerBytes = 25;
inline constexpr std::size_t kSavedTokenBytes = 37;
inline constexpr std::size_t kItemEffectBytes = 6;
inline constexpr std::size_t kItemSpellBytes = 6;
inline constexpr std::size_t kEquipmentBytes = 77;
inline constexpr std::size_t kSavedBookRootBytes = 228;

// Appends one value in its layout; a flag (exactly a bool, never a converted integer) as the
// byte 0 or 1.
template <std::same_as<bool> Flag>
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, Flag v) {
  b.push_back(v ? 1 : 0);
}
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedObjectOrigin& v);
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedObjectOwner& v);
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedObjectToken& v);
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const ItemEffect& v);
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SourceItemSpell& v);
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SourceEquipment& v);
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedBookRoot& v);

// A value in its layout when it has one, else (plain integers) little-endian at its width.
template <class T>
void appendSavedObjectFixed(std::vector<std::uint8_t>& b, const T& v) {
  if constexpr (requires { appendSavedObjectLayout(b, v); }) {
    appendSavedObjectLayout(b, v);
  } else {
    static_assert(std::is_integral_v<T>, "a value without a fixed form");
    const auto u = static_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
}

// A cursor over the registry's bytes that records the first failure and reads nothing after
// it (the list and stack readers put their own failure in its place).
class SavedObjectReader {
 public:
  explicit SavedObjectReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  // The next n bytes, or none (with "sim: truncated saved object suffix" when they run out).
  std::optional<std::span<const std::uint8_t>> take(std::size_t n);
  // Fills the destination from its layout, or little-endian for integers and arrays of them;
  // nothing is stored when the bytes cannot be taken.
  template <class T>
  void fixed(T& dst);
  // One byte, 0 or 1.
  bool boolean();
  SavedObjectCoverage coverage();
  std::vector<SavedObjectID> ids();
  ItemStack stack();

  std::size_t remaining() const { return rest_.size(); }
  const std::optional<Error>& failure() const { return failure_; }
  void fail(Error err) {
    if (!failure_) failure_ = std::move(err);
  }
  void replaceFailure(Error err) { failure_ = std::move(err); }

 private:
  std::span<const std::uint8_t> rest_;
  std::optional<Error> failure_;
};

// Reads one value in its layout; the reader's `fixed` lands here for these types.
void readSavedObjectLayout(SavedObjectReader& r, std::uint8_t& v);
void readSavedObjectLayout(SavedObjectReader& r, std::uint16_t& v);
void readSavedObjectLayout(SavedObjectReader& r, std::uint32_t& v);
void readSavedObjectLayout(SavedObjectReader& r, std::uint64_t& v);
void readSavedObjectLayout(SavedObjectReader& r, SavedObjectOrigin& v);
void readSavedObjectLayout(SavedObjectReader& r, SavedObjectOwner& v);
void readSavedObjectLayout(SavedObjectReader& r, SavedObjectToken& v);
void readSavedObjectLayout(SavedObjectReader& r, ItemEffect& v);
void readSavedObjectLayout(SavedObjectReader& r, SourceItemSpell& v);
void readSavedObjectLayout(SavedObjectReader& r, SourceEquipment& v);
void readSavedObjectLayout(SavedObjectReader& r, SavedBookRoot& v);

template <class T>
void SavedObjectReader::fixed(T& dst) {
  if constexpr (requires { readSavedObjectLayout(*this, dst); }) {
    readSavedObjectLayout(*this, dst);
  } else if constexpr (requires { std::tuple_size<T>::value; }) {
    for (auto& x : dst) fixed(x);
  } else {
    static_assert(std::is_integral_v<T>, "a value without a fixed form");
    using U = std::make_unsigned_t<T>;
    U u{};
    readSavedObjectLayout(*this, u);
    dst = static_cast<T>(u);
  }
}

}  // namespace vellmark::sim
