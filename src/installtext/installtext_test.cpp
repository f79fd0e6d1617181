#include "installtext/installtext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <time.h>

#include <map>
#include <string>

#include "base/edition.h"
#include "testkit/mem_source.h"

namespace vellmark::installtext {
namespace {

using ::testing::ElementsAre;
using namespace std::string_literals;

// A source of named files; "main/id" decides the language selector.
Bytes bytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}
std::string str(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

constexpr int kEnglish = 0;
constexpr int kRussian = 1;

TEST(InstallTextCode, PagesByGameAndLanguage) {
  struct Case {
    std::string id;
    base::Game game;
    TextCode want;
  };
  const std::vector<Case> cases{
      {"x0", "kes1", {0, 0, 0}},      {"x0", "kes2", {0, 0, 0}}, {"x1", "kes1", {866, 866, 0}},
      {"x1", "kes2", {1251, 866, 0}}, {"x7", "kes2", {0, 0, 0}}, {"", "kes2", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    testkit::MemSource src;
    if (!c.id.empty()) src.put("main/id", c.id);
    EXPECT_EQ(InstallTextCode(&src, c.game.Edition()), c.want) << c.id << " " << c.game.id;
  }
  EXPECT_EQ(InstallTextCode(nullptr, base::Game("kes2").Edition()), TextCode{});
}

TEST(Encodings, FontBytesOfHostAndFileTexts) {
  // English keeps the Windows-1251 guillemets for host texts; text files get plain quotes.
  EXPECT_EQ(*EncodeHostText("\u00abA\u00bb", kEnglish),
            "\xAB"
            "A\xBB");
  EXPECT_EQ(EncodeInstallTextFile("\u00abA\u00bb", kEnglish), "\"A\"");
  // With the font remap, plain forms come first and letters move to their DOS places.
  EXPECT_EQ(encodeInstallRunes("\u0401\u0436", kRussian, true), "\x85\xA6");
  EXPECT_EQ(encodeInstallRunes("\u0401\u0436", kRussian, false), "\xA6");
  // Characters without a byte: left out by the install encoder, "?" for host texts.
  EXPECT_EQ(encodeInstallRunes("a\u4e00b", kEnglish, false), "ab");
  EXPECT_EQ(*EncodeHostText("a\u4e00b", kEnglish), "a?b");
  EXPECT_EQ(EncodeInstallTextFile("A\u2026B\r\n", kEnglish), "A...B\r\n");
  EXPECT_EQ(EncodeInstallTextFile(std::string_view("a\0b", 3), kEnglish),
            std::string_view("a\0b", 3));
  EXPECT_EQ(EncodeInstallTextFile("\xff\xfe", kEnglish), "\xff\xfe");
}

TEST(Encodings, DecodingIsAcceptedOnlyWhenExact) {
  const std::string file = "\x8F\xE0\xA8\xA2\xA5\xE2\r\n";  // a Russian greeting in font bytes
  auto text = DecodeInstallTextFile(file, kRussian);
  ASSERT_TRUE(text);
  EXPECT_EQ(EncodeInstallTextFile(*text, kRussian), file);
  EXPECT_EQ(*DecodeInstallTextFile(std::string_view("a\0b", 3), kEnglish),
            std::string_view("a\0b", 3));
  // 0x98 has no character in Windows-1251.
  EXPECT_FALSE(DecodeInstallTextFile("a\x98", kEnglish));
  auto [marked, known] = decodeFontText("a\x98", kEnglish);
  EXPECT_EQ(marked, "a?");
  EXPECT_FALSE(known);
  // The ellipsis byte decodes to a character that encodes back as three full stops.
  EXPECT_FALSE(DecodeInstallTextFile("\x85", kEnglish));
}

TEST(Encodings, ModTextsServedAsInstallFiles) {
  const TextCode second{1251, 866, 0};
  const std::string text = "\u041f\u0440\u0438\u0432\u0435\u0442, \u00abworld\u00bb";
  const std::string file = modTextFile(second, text, kRussian);
  // The served file is in Windows-1251: the capital Pe is 0xCF there.
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xCF);
  EXPECT_EQ(file.substr(6), ", \"world\"");
  auto back = modTextOf(second, file, kRussian);
  ASSERT_TRUE(back);
  EXPECT_EQ(modTextFile(second, *back, kRussian), file);

  EXPECT_EQ(ModTextDropped("ok \u4e00 \u4e01", kEnglish), std::optional<char32_t>(0x4e00));
  EXPECT_EQ(ModTextDropped("\u00ab\ufeffok\u2026", kEnglish), std::nullopt);
  EXPECT_EQ(ModTextDropped("\xff", kEnglish), std::nullopt);

  EXPECT_TRUE(ModTextUnserved(second, "\xff\xfe", kRussian).empty());
  EXPECT_TRUE(ModTextUnserved(second, "plain letters", kRussian).empty());
  // The degree sign keeps its Windows-1251 byte as a font byte, which the file page cannot
  // carry back; it is listed once however often it occurs.
  EXPECT_THAT(ModTextUnserved(second, "\u00b0a\u00b0", kRussian), ElementsAre(U'\u00b0'));
}

TEST(TextSources, AddressesFromNumbers) {
  EXPECT_EQ(textrows::all().size(), 32u);
  auto talk = textrows::tavernTalk.at({0, 3});
  EXPECT_TRUE(talk.ok);
  EXPECT_EQ(talk.path, "main/text/inn/npc/npc00m3.txt");
  EXPECT_FALSE(textrows::tavernTalk.at({3, 0}).ok);
  EXPECT_FALSE(textrows::mercenary.at({0}).ok);
  EXPECT_FALSE(textrows::briefing.at({-1}).ok);
  EXPECT_EQ(textrows::event.at({2, 7}).path, "main/text/battle/m2/event07.txt");
  EXPECT_EQ(textrows::help.at().path, "main/text/help.txt");
  EXPECT_FALSE(textrows::table.at().ok);

  EXPECT_EQ(textrows::tavernTalk.numbersIn("main/text/inn/npc/npc05m3.txt", 2),
            (std::vector<std::int64_t>{5, 3}));
  EXPECT_FALSE(textrows::tavernTalk.numbersIn("main/text/inn/npc/npc05m3.txt", 1));
  EXPECT_FALSE(textrows::tavernTalk.numbersIn("main/text/inn/npc/npcXXm3.txt", 2));
  EXPECT_FALSE(textrows::tavernTalk.numbersIn("main/text/shop/npc05m3.txt", 2));
  // Both numbers read but the name goes on differently from the row's address.
  EXPECT_FALSE(textrows::tavernTalk.numbersIn("main/text/inn/npc/npc05m3.dat", 2));
  EXPECT_FALSE(textrows::tavernTalk.numbersIn("main/text/inn/npc/npc05m3", 2));
  // One number asked for, and the second one of the address does not read.
  EXPECT_FALSE(textrows::tavernTalk.numbersIn("main/text/inn/npc/npc05mX.txt", 1));
}

TEST(TextSources, ReadingAppliesLimitsAbsenceAndCodecs) {
  testkit::MemSource src;
  src.put("main/text/credits.txt", std::string(262145, 'x'));
  src.put("main/text/battle/m4/title.txt", "  \r\n \t");
  src.put("main/text/battle/m4/briefing.txt", "\x8F\xE0");
  src.put("main/text/itemname.txt", "\xCF");

  EXPECT_FALSE(installText(&src, textrows::credits.at(), {}).ok);
  EXPECT_TRUE(installText(&src, textrows::endingCredits.at(), {}).ok);
  auto title = installText(&src, textrows::worldTitle.at({4}), {});
  EXPECT_FALSE(title.ok);
  EXPECT_FALSE(title.err);
  EXPECT_EQ(str(installText(&src, textrows::briefing.at({4}), {}).bytes), "\u041f\u0440");
  // Codec 1 converts only for the second game's Russian texts.
  EXPECT_EQ(str(installText(&src, textrows::itemNames.at(), TextCode{1251, 866, 0}).bytes), "\x8F");
  EXPECT_EQ(str(installText(&src, textrows::itemNames.at(), TextCode{866, 866, 0}).bytes), "\xCF");

  auto missing = installText(&src, textrows::help.at(), {});
  EXPECT_FALSE(missing.ok);
  ASSERT_TRUE(missing.err);
  EXPECT_TRUE(errs::is(*missing.err, errs::ErrNotExist));
  EXPECT_EQ(installText(nullptr, textrows::help.at(), {}).err->message(),
            "no install text archive");
  EXPECT_EQ(installText(&src, textrows::mercenary.at({0}), {}).err->message(),
            "no install text address");
  EXPECT_EQ(str(installText(nullptr, textrows::heldCP866.holding(bytes("\x8F")), {}).bytes),
            "\u041f");
}

// The rows of the editor's map title, the world map's texts, the mission pages, the editor's
// held pages and a mission's unit names, each told apart by where it reads, how it converts
// and when its text counts as absent.
TEST(TextSources, EditorWorldMapPageAndUnitNameRows) {
  const std::string greeting = "\x8F\xE0\xA8\xA2\xA5\xE2";  // font bytes of a Russian word
  const std::string word = "\u041f\u0440\u0438\u0432\u0435\u0442";
  const std::string utf8 = "T\u00edtulo";
  const TextCode russian{0, 0, kRussian};
  testkit::MemSource src;
  src.put("main/text/battle/m4/title.txt", "  \r\n \t");
  src.put("main/text/battle/m5/title.txt", utf8);
  src.put("main/text/battle/m6/title.txt", greeting);
  src.put("main/text/map/empty.txt", "");
  src.put("main/text/map/blank.txt", "  ");
  src.put("main/text/map/font.txt", greeting);
  src.put("main/text/battle/m3/units.txt", std::string(1048576, 'u'));
  src.put("main/text/battle/m7/units.txt", std::string(1048577, 'u'));
  src.put("main/text/battle/m8/units.txt", "\xCF");

  auto read = [&](const TextAddress& a, const TextCode& code = {}) {
    return installText(&src, a, code);
  };

  // The editor's title: the mission's title file, blank as absent, UTF-8 kept, font bytes
  // decoded (the world map's title row keeps them), trimmed by its readers.
  EXPECT_EQ(textrows::editorTitle.at({4}).path, "main/text/battle/m4/title.txt");
  EXPECT_FALSE(textrows::editorTitle.at({0}).ok);
  auto blank_title = read(textrows::editorTitle.at({4}));
  EXPECT_FALSE(blank_title.ok);
  EXPECT_FALSE(blank_title.err);
  EXPECT_EQ(str(read(textrows::editorTitle.at({5})).bytes), utf8);
  EXPECT_EQ(str(read(textrows::editorTitle.at({6}), russian).bytes), word);
  EXPECT_EQ(str(read(textrows::worldTitle.at({6}), russian).bytes), greeting);
  EXPECT_EQ(textrows::editorTitle.edge, TextEdge::Trim);

  // World-map texts: the caller's path, only an empty file absent, bytes as stored.
  EXPECT_FALSE(textrows::worldMapText.at().ok);
  auto empty = read(textrows::worldMapText.with("main/text/map/empty.txt"));
  EXPECT_FALSE(empty.ok);
  EXPECT_FALSE(empty.err);
  auto blank = read(textrows::worldMapText.with("main/text/map/blank.txt"));
  EXPECT_TRUE(blank.ok);
  EXPECT_EQ(str(blank.bytes), "  ");
  EXPECT_EQ(str(read(textrows::worldMapText.with("main/text/map/font.txt"), russian).bytes),
            greeting);

  // Mission pages: the caller's path, font bytes decoded only when exact; an empty page is
  // present.
  EXPECT_EQ(str(read(textrows::missionPages.with("main/text/map/font.txt"), russian).bytes), word);
  src.put("main/text/map/odd.txt", "a\x98");
  EXPECT_EQ(str(read(textrows::missionPages.with("main/text/map/odd.txt")).bytes), "a\x98");
  EXPECT_TRUE(read(textrows::missionPages.with("main/text/map/empty.txt")).ok);
  src.put("main/text/map/utf8.txt", utf8);
  // A UTF-8 page is read as font bytes all the same: C3 and AD are Г and the soft hyphen.
  EXPECT_EQ(str(read(textrows::missionPages.with("main/text/map/utf8.txt")).bytes),
            "T\u0413\u00adtulo");

  // Held pages: the editor's own bytes, no source needed; UTF-8 kept, font bytes decoded.
  EXPECT_TRUE(textrows::heldPages.held);
  EXPECT_EQ(str(installText(nullptr, textrows::heldPages.holding(bytes(utf8)), {}).bytes), utf8);
  EXPECT_EQ(str(installText(nullptr, textrows::heldPages.holding(bytes(greeting)), russian).bytes),
            word);

  // Unit names: the mission's units file up to 1 MiB, converted for the second game's
  // Russian edition.
  EXPECT_EQ(textrows::unitNames.at({3}).path, "main/text/battle/m3/units.txt");
  EXPECT_TRUE(read(textrows::unitNames.at({3})).ok);
  auto big = read(textrows::unitNames.at({7}));
  EXPECT_FALSE(big.ok);
  EXPECT_FALSE(big.err);
  EXPECT_EQ(str(read(textrows::unitNames.at({8}), TextCode{1251, 866, 0}).bytes), "\x8F");
  EXPECT_EQ(str(read(textrows::unitNames.at({8}), TextCode{866, 866, 0}).bytes), "\xCF");
}

TEST(TextForms, TablesAndLines) {
  auto held = [](const TextSource& row, std::string_view s) {
    LineText t;
    t.row = &row;
    t.bytes = bytes(s);
    t.ok = true;
    return t;
  };
  auto table = held(textrows::table, "a\r\nb\r\nc").table();
  ASSERT_TRUE(table);
  EXPECT_THAT(table->lines, ElementsAre("a", "b"));
  EXPECT_EQ(table->At(1), "b");
  EXPECT_FALSE(table->At(2));
  EXPECT_FALSE(held(textrows::table, "\r\nx\r\n").table()->At(0));
  LineText absent;
  absent.row = &textrows::table;
  EXPECT_FALSE(absent.table());

  EXPECT_THAT(held(textrows::credits, "a\r\nb\r\n").lines(), ElementsAre("a", "b"));
  EXPECT_THAT(held(textrows::npcNames, "a\r\nb\r\n").lines(), ElementsAre("a", "b", ""));
  EXPECT_THAT(held(textrows::endingCredits, "  a\r\nb \r\n\r\n").lines(), ElementsAre("a", "b"));
  EXPECT_THAT(held(textrows::npcNames, "").lines(), ElementsAre(""));
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "x\n";
  EXPECT_EQ(held(textrows::credits, many).lines().size(), 4096u);
}

TEST(TextForms, ReadingInAnotherFormStopsTheProgram) {
  LineText t;
  t.row = &textrows::table;
  t.ok = true;
  EXPECT_DEATH((void)t.section("x"), "install text row read in another form");
}

TEST(Sections, FindCutAndList) {
  const std::string text = "#event1\r\nOne\r\n#event2\r\nTwo\0#event3\r\nhidden"s;
  LineText t;
  t.row = &textrows::missionText;
  t.bytes = bytes(text);
  t.ok = true;
  EXPECT_EQ(t.section("event2"), "Two");
  EXPECT_EQ(t.section("EVENT1"), "One\r\n");
  EXPECT_EQ(t.editedSection("event1"), "One\n");
  EXPECT_EQ(t.numberedSection("event", 2), "Two");
  EXPECT_EQ(t.section("event3"), "");
  // Keys are listed from the whole text, but a key must start its own line.
  EXPECT_THAT(t.sectionKeys(), ElementsAre("event1", "event2"));

  LineText title;
  title.row = &textrows::missionText;
  title.bytes = bytes("#title\r\nTitle\r\n");
  title.ok = true;
  EXPECT_EQ(title.sectionCut("title", 2), "Title");
  EXPECT_EQ(title.sectionCut("title", 8), "");
  EXPECT_EQ(title.sectionText("title"), (std::pair<std::string, bool>{"Title", true}));
  EXPECT_EQ(title.sectionText("none"), (std::pair<std::string, bool>{"", false}));
  // A key right at the end has no body.
  EXPECT_FALSE(sectionSpan("#end\r", "end"));
}

// Keys are listed once each without regard to case, spelled and ordered as first met.
TEST(Sections, KeysListedOnce) {
  LineText t;
  t.row = &textrows::missionText;
  t.bytes = bytes(
      "#Event1\r\nA\r\n#ёлка\r\n#EVENT1\r\n# \r\n#k\r\n#\u212a\r\n#ЁЛКА\r\n#event2\r\n#\r\n"
      "  #Event2  \r\n#\xff\r\n#\xfe");
  t.ok = true;
  EXPECT_THAT(t.sectionKeys(), ElementsAre("Event1", "ёлка", "k", "event2", "\xff"));
}

// Listing n keys costs about n steps, not n squared: a text with eight times the keys takes
// well under the sixty-four times a pairwise comparison would. Processor time of this thread,
// the least of three runs, so other work on the machine hardly shows.
TEST(Sections, KeyListCostGrowsWithTheKeys) {
  auto seconds = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "#Key" + std::to_string(i) + "\r\nbody\r\n";
    LineText t;
    t.row = &textrows::missionText;
    t.bytes = bytes(text);
    t.ok = true;
    double best = 0;
    for (int run = 0; run < 3; ++run) {
      timespec a{}, b{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
      const std::size_t listed = t.sectionKeys().size();
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
      EXPECT_EQ(listed, static_cast<std::size_t>(n));
      const double s = static_cast<double>(b.tv_sec - a.tv_sec) +
                       1e-9 * static_cast<double>(b.tv_nsec - a.tv_nsec);
      if (run == 0 || s < best) best = s;
    }
    return best;
  };
  const double small = seconds(1500);
  const double large = seconds(12000);
  EXPECT_LT(large, 24 * small) << small << " s for 1500 keys, " << large << " s for 12000";
}

TEST(Sections, ALongerKeyIsAnotherSection) {
  const std::string text = "#event10\r\nTen\r\n#event1\r\nOne\r\n#Event2x\r\nX";
  EXPECT_EQ(secondGameTextSection(text, "event1"), "One\r\n");
  EXPECT_EQ(secondGameTextSection(text, "event10"), "Ten\r\n");
  EXPECT_EQ(secondGameTextSection(text, "event"), "");

  auto written = withTextSection(text, "event1", "Uno\r\n");
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, "#event10\r\nTen\r\n#event1\r\nUno\r\n#Event2x\r\nX");
  // "#Event2x" in its own spelling is another key, so "Event2" is appended.
  auto added = withTextSection(text, "Event2", "Two");
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, text + "\r\n#Event2\r\nTwo");
}

TEST(Sections, WritingReplacesOrAppends) {
  const std::string tail("\0more", 5);
  const std::string text = "#event1\r\nOne\r\n#event2\r\nTwo" + tail;
  auto replaced = withTextSection(text, "event1", "Uno\r\n");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*replaced, "#event1\r\nUno\r\n#event2\r\nTwo" + tail);
  // Equal after line ends are made alike: the text comes back as it was.
  EXPECT_EQ(*withTextSection(text, "event1", "One\n"), text);
  EXPECT_EQ(*withTextSection("#event1\r\nOne", "event3", "Three"),
            "#event1\r\nOne\r\n#event3\r\nThree");
  EXPECT_EQ(*withTextSection("", "event3", "Three"), "#event3\r\nThree");
  // A key in its own spelling but not in lower case cannot be written safely.
  EXPECT_FALSE(withTextSection("#Event1\r\nOne", "Event1", "x"));
  // A section header not ended by CR LF is not rewritten.
  EXPECT_FALSE(withTextSection("#event1\nOne\r\nmore", "event1", "x"));
}

TEST(TextTables, LoadedThroughTheTableRow) {
  testkit::MemSource src;
  src.put("main/text/main.txt", "zero\r\n\r\ntwo\r\n");
  auto t = LoadTextTable(&src, "main/text/main.txt", {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Lines(), 3);
  EXPECT_EQ(t->At(2), "two");
  EXPECT_FALSE(LoadTextTable(&src, "main/text/none.txt", {}));
  EXPECT_FALSE(LoadTextTable(&src, "", {}));
}

}  // namespace
}  // namespace vellmark::installtext
