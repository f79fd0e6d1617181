// Builders of character files of both games, written from the byte layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vellmark::testkit {

using ChrBytes = std::vector<std::uint8_t>;

// Second game (zch): the running sum c = byte + 2c.
std::uint32_t zchSum(std::span<const std::uint8_t> plain);
// A scrambled section: header and body. The key defaults to the writer's (the sum's low
// 15 bits); the checksum is always that of the plain body.
ChrBytes zchSection(std::uint32_t tag, std::span<const std::uint8_t> plain,
                    std::optional<std::uint16_t> key = std::nullopt);
// Section A's 52-byte plain body; the name is copied as given (at most 32 bytes).
ChrBytes zchPlainA(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::string_view name,
                   const std::array<std::uint8_t, 8>& tail = {});
ChrBytes zchSectionA(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::string_view name,
                     const std::array<std::uint8_t, 8>& tail = {});
// Section E from sixteen plain field values. The key defaults to the image's sum's low 15 bits;
// the length word defaults to 52 plus the key's set bits.
ChrBytes zchSectionE(const std::array<std::uint32_t, 16>& fields,
                     std::optional<std::uint16_t> key = std::nullopt,
                     std::optional<std::uint32_t> length = std::nullopt);
// The 52-byte plain image of sixteen E fields.
ChrBytes zchImageE(const std::array<std::uint32_t, 16>& fields);
// The magic followed by the sections as given.
ChrBytes zchFile(std::initializer_list<ChrBytes> sections);

// First game (kchr): the 140-byte header. The kept byte ranges (offsets 4, 44, 100, 112) hold
// their own offset's low byte plus `fill`, so a test can tell them apart.
ChrBytes kchrFile(std::string_view name, std::uint32_t word4c, std::uint32_t word50,
                  const std::array<std::uint32_t, 4>& stats,
                  std::span<const std::uint8_t> rest = {}, std::uint8_t fill = 0);

}  // namespace vellmark::testkit
