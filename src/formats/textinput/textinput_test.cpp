#include "formats/textinput/textinput.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "codepage/codepage.h"

namespace vellmark::textinput {
namespace {

constexpr int kEnglish = 0;
constexpr int kRussian = 1;

TEST(Textinput, EncodeAndDecodeSingleCharacters) {
  struct Case {
    const char* name;
    char32_t rune;
    int selector;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {"A english", U'А', kEnglish, 192},
      {"A russian", U'А', kRussian, 128},
      {"ya english", U'я', kEnglish, 255},
      {"ya russian", U'я', kRussian, 239},
      {"pe russian", U'п', kRussian, 175},
      {"er russian", U'р', kRussian, 224},
      {"numero english", U'№', kEnglish, 185},
      {"numero russian", U'№', kRussian, 185},
      {"IO english", U'Ё', kEnglish, 168},
      {"IO russian", U'Ё', kRussian, std::nullopt},
      {"latin", U'z', kRussian, 'z'},
      {"space", U' ', kEnglish, ' '},
      {"tab", U'\t', kEnglish, std::nullopt},
      {"DEL", U'\x7f', kEnglish, std::nullopt},
      {"replacement", U'\uFFFD', kEnglish, std::nullopt},
      {"Chinese", U'中', kEnglish, std::nullopt},
      {"outside the plane", U'\U0001F600', kRussian, std::nullopt},
      {"selector 7 is english", U'А', 7, 192},
      {"selector -1 is english", U'я', -1, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeRune(c.rune, c.selector), c.byte) << c.name;
    if (c.byte) {
      EXPECT_EQ(DecodeByte(*c.byte, c.selector), c.rune) << c.name;
    }
  }
  // Bytes 176 to 223 and 240 to 255 decode as in Windows-1251 under the remap too.
  EXPECT_EQ(DecodeByte(192, kRussian), U'А');
  EXPECT_EQ(DecodeByte(255, kRussian), U'я');
  EXPECT_EQ(DecodeByte(185, kRussian), U'№');
  for (std::uint8_t b : {9, 10, 31, 127, 152}) {
    EXPECT_EQ(DecodeByte(b, kEnglish), std::nullopt) << int{b};
  }
  EXPECT_EQ(DecodeByte(10, kRussian), std::nullopt);
  EXPECT_EQ(DecodeByte(152, kRussian), U'Ш');  // remapped to 216 first
}

// The remapped positions of the Cyrillic letters are those of the DOS Cyrillic code page, and
// every byte the encoder gives decodes back to its character.
TEST(Textinput, RemapMatchesDosPageAndRoundTrips) {
  for (char32_t c = U'А'; c <= U'я'; ++c) {
    EXPECT_EQ(EncodeRune(c, kRussian), codepage::fromRune(codepage::Page::CP866, c))
        << static_cast<std::uint32_t>(c);
  }
  for (int sel : {kEnglish, kRussian}) {
    int encoded = 0;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      auto b = EncodeRune(c, sel);
      if (!b) continue;
      ++encoded;
      ASSERT_EQ(DecodeByte(*b, sel), c) << sel << " " << static_cast<std::uint32_t>(c);
    }
    // 95 printable ASCII characters and the 127 defined ones of Windows-1251's upper half;
    // the remap has no place for the 47 that sit at 128 to 175.
    EXPECT_EQ(encoded, sel == kEnglish ? 95 + 127 : 95 + 127 - 47) << sel;
  }
}

TEST(Textinput, EncodeTextModes) {
  const std::string text = "Hi №Ёя中\xff";
  struct Case {
    int selector;
    Mode mode;
    std::string want;  // empty: refused
    char32_t refused;
  };
  const Case cases[] = {
      {kEnglish, Mode::Refuse, "", U'中'},
      {kEnglish, Mode::Drop, "Hi \xb9\xa8\xff", 0},
      {kEnglish, Mode::Substitute, "Hi \xb9\xa8\xff??", 0},
      {kRussian, Mode::Refuse, "", U'Ё'},
      {kRussian, Mode::Drop, "Hi \xb9\xef", 0},
      {kRussian, Mode::Substitute, "Hi ??\xef??", 0},
  };
  for (const Case& c : cases) {
    auto got = EncodeText(text, c.selector, c.mode);
    if (c.want.empty()) {
      ASSERT_FALSE(got);
      const RefusedError* r = got.error().as<RefusedError>();
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->Rune, c.refused);
      EXPECT_EQ(got.error().message(), r->Error());
    } else {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, c.want) << c.selector << " mode " << static_cast<int>(c.mode);
    }
  }
  EXPECT_EQ(EncodeText("中", kEnglish, Mode::Refuse).error().message(),
            "textinput: U+4E2D has no byte");
  EXPECT_EQ(EncodeText("\xff", kEnglish, Mode::Refuse).error().message(),
            "textinput: U+FFFD has no byte");
  EXPECT_EQ(EncodeText("\x01", kRussian, Mode::Refuse).error().message(),
            "textinput: U+0001 has no byte");
  // In refusing and dropping modes the remapped font's other letters are kept as bytes.
  EXPECT_EQ(*EncodeText("№", kRussian, Mode::Refuse), "\xb9");
  EXPECT_EQ(*EncodeText("", kRussian, Mode::Refuse), "");
}

TEST(Textinput, ConcurrentCallersAgree) {
  std::vector<std::thread> threads;
  std::vector<std::string> results(4);
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&results, t] {
      std::string& out = results[t];
      for (char32_t c = 0x3F0; c < 0x2200; ++c) {
        auto b = EncodeRune(c, static_cast<int>(t % 2));
        out.push_back(b ? static_cast<char>(*b) : '\0');
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(results[0], results[2]);
  EXPECT_EQ(results[1], results[3]);
  EXPECT_NE(results[0], results[1]);
}

}  // namespace
}  // namespace vellmark::textinput
