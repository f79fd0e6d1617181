#include "words/words.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "mod/strings.h"
#include "scriptprofile/catalogue.h"
#include "unitext/unitext.h"

namespace vellmark::words {
namespace {

FileTree mapTree(std::map<std::string, std::string> files) {
  return FileTree{[files = std::move(files)](std::string_view path) -> Result<std::string> {
    auto it = files.find(std::string(path));
    if (it == files.end()) {
      return errs::fail(errs::pathError("open", std::string(path), errs::ErrNotExist));
    }
    if (it->second == "<unreadable>")
      return errs::fail("read " + std::string(path) + ": i/o error");
    return it->second;
  }};
}

TEST(For, LanguagesAndCodesShareOneCachedBook) {
  Book ru = For("russian");
  EXPECT_FALSE(ru.empty());
  EXPECT_EQ(ru.Lang(), "ru");
  EXPECT_TRUE(ru.same(For("ru")));
  EXPECT_TRUE(For("ru").same(For("russian")));

  for (const char* english : {"english", "en", ""}) {
    Book b = For(english);
    EXPECT_TRUE(b.empty()) << english;
    EXPECT_EQ(b.Lang(), "en");
  }
  // No built-in book, or a word no locale row names: English.
  for (const char* other : {"de", "german", "Russian", "RU"}) {
    EXPECT_TRUE(For(other).empty()) << other;
  }
}

TEST(Text, BuiltInBooks) {
  Book en;
  EXPECT_EQ(en.Text("map.zoom"), "Zoom: %d%%");
  EXPECT_EQ(en.Text("item.magic"), "MAGIC:");
  EXPECT_EQ(For("ru").Text("map.zoom"), "Масштаб: %d%%");
  EXPECT_EQ(For("ru").Text("tavern.sleep"), "Спать");
  // A missing message shows its id.
  EXPECT_EQ(en.Text("no.such.message"), "no.such.message");
  EXPECT_EQ(For("ru").Text("no.such.message"), "no.such.message");
  EXPECT_EQ(en.Text(""), "");
}

// The script editor's limit messages and the trigger wizard's rows name their texts by id: each
// must be in the English book, or the editor shows the bare id.
TEST(Text, TheScriptEditorsWordsHaveEnglishTexts) {
  std::set<std::string> ids;
  for (std::string_view w : scriptprofile::LimitWords) ids.emplace(w);
  for (const scriptprofile::ExtendedOp& e : scriptprofile::ExtendedOps) ids.emplace(e.Word);
  for (scriptprofile::Ops d : {0, 1}) {
    for (bool c : {true, false}) {
      for (const scriptprofile::Op& o : scriptprofile::OpRows(d, c)) {
        for (const scriptprofile::WizardPreset& p : o.ReadyPresets()) {
          for (const std::string& id : {p.Word, p.Hint, p.SubjectWord, p.PeerWord}) {
            if (!id.empty()) ids.insert(id);
          }
        }
      }
    }
  }
  Book en;
  for (const std::string& id : ids) EXPECT_NE(en.Text(id), id);
  EXPECT_EQ(en.Text("editor.script.limit.pairs"),
            "A trigger record holds %d condition pairs, not %d.");
  EXPECT_EQ(en.Text("editor.script.limit.leftcell"),
            "The condition \u201cUnit changes its cell\u201d requires an extended map.");
}

TEST(Load, FallsBackToEnglishForMissingIds) {
  FileTree tree = mapTree({
      {"text/en/strings.toml",
       "# English\r\n\"a.both\" = \"en both\"\r\n\"a.only_en\" = \"en only\"\r\n"
       "\"speed.label\" = \"Speed: \"\r\n"},
      {"text/ru/strings.toml", "\"a.both\" = \"ru both\"\r\n\"a.only_ru\" = \"  ru only \"\r\n"},
  });
  auto ru = Load(tree, "ru");
  ASSERT_TRUE(ru) << ru.error().message();
  EXPECT_EQ(ru->Lang(), "ru");
  EXPECT_EQ(ru->Text("a.both"), "ru both");
  EXPECT_EQ(ru->Text("a.only_en"), "en only");
  EXPECT_EQ(ru->Text("a.only_ru"), "  ru only ");
  EXPECT_EQ(ru->Text("speed.label"), "Speed: ");
  EXPECT_EQ(ru->Text("a.neither"), "a.neither");

  for (const char* code : {"en", ""}) {
    auto en = Load(tree, code);
    ASSERT_TRUE(en);
    EXPECT_EQ(en->Lang(), "en");
    EXPECT_EQ(en->Text("a.only_ru"), "a.only_ru") << "only English is read for " << code;
  }

  // A language without a file reads English alone; no file at all is no error.
  auto de = Load(tree, "de");
  ASSERT_TRUE(de);
  EXPECT_EQ(de->Lang(), "de");
  EXPECT_EQ(de->Text("a.both"), "en both");
  auto none = Load(mapTree({}), "ru");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Text("a.both"), "a.both");
}

TEST(Load, ReadAndParseErrorsEndTheLoad) {
  auto unreadable = Load(mapTree({{"text/ru/strings.toml", "<unreadable>"}}), "ru");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message(), "read text/ru/strings.toml: i/o error");

  struct Case {
    std::string en, ru, want;
  } cases[] = {
      {"\"a\" = \"x\"\r\n", "\"a\" = \"y\"\r\n[menu]\r\n",
       "text/ru/strings.toml:2: a strings file holds key = \"text\" lines and no table"},
      {"\"a\" = \"x\"\r\n\"b\" = 5\r\n", "\"a\" = \"y\"\r\n",
       "text/en/strings.toml:2: \"b\" must be a string"},
      {"\"a\" = \"x\"\r\n", "# c\r\n\r\n\"a\" = \"unclosed\r\n",
       "text/ru/strings.toml:3: a: unterminated string"},
      {"\"a\" = \"x\"\r\n", "a.b = \"y\"\r\n",
       "text/ru/strings.toml:1: \"a.b\" is not a plain key"},
  };
  for (const Case& c : cases) {
    auto b = Load(mapTree({{"text/en/strings.toml", c.en}, {"text/ru/strings.toml", c.ru}}), "ru");
    ASSERT_FALSE(b) << c.want;
    EXPECT_EQ(b.error().message(), c.want);
    EXPECT_NE(b.error().as<mod::ItemFileError>(), nullptr);
  }
}

// The printf verbs of a text, in order; callers fill them, so a translation must keep them.
std::vector<std::string> verbs(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i)) {
    std::size_t j = i + 1;
    while (j < text.size() &&
           std::string_view("-+# 0123456789.").find(text[j]) != std::string::npos) {
      ++j;
    }
    out.push_back(text.substr(i, j + 1 - i));
    i = j + 1;
  }
  return out;
}

// Lower-case words of a-z, 0-9, "_" and "-", joined by 1 to 4 dots.
bool idForm(const std::string& id) {
  int dots = 0;
  bool word = false;
  for (char c : id) {
    if (c == '.') {
      if (!word) return false;
      ++dots;
      word = false;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      word = true;
    } else {
      return false;
    }
  }
  return word && dots >= 1 && dots <= 4;
}

TEST(EmbeddedBooks, FormAndAgreement) {
  std::map<std::string, mod::Strings> books;
  for (const char* lang : {"en", "ru"}) {
    std::string path = std::string("text/") + lang + "/strings.toml";
    auto data = Embedded().ReadFile(path);
    ASSERT_TRUE(data) << path;
    EXPECT_TRUE(unitext::valid(*data)) << path;
    EXPECT_TRUE(data->starts_with("# ")) << path << " opens with a comment";
    for (std::size_t i = data->find('\n'); i != std::string::npos; i = data->find('\n', i + 1)) {
      ASSERT_TRUE(i > 0 && (*data)[i - 1] == '\r') << path << ": bare line feed at " << i;
    }
    auto parsed = mod::ParseStrings(path, *data);
    ASSERT_TRUE(parsed) << parsed.error().message();
    books[lang] = *parsed;
  }
  std::set<std::string> enIDs, ruIDs;
  for (const auto& [id, _] : books["en"]) enIDs.insert(id);
  for (const auto& [id, _] : books["ru"]) ruIDs.insert(id);
  EXPECT_EQ(enIDs, ruIDs);
  for (const auto& [id, text] : books["en"]) {
    EXPECT_TRUE(idForm(id)) << id;
    auto ru = books["ru"].find(id);
    if (ru == books["ru"].end()) continue;
    EXPECT_EQ(verbs(ru->second), verbs(text)) << id;
    EXPECT_EQ(ru->second.find('~') == std::string::npos, text.find('~') == std::string::npos)
        << id << ": accelerator marks differ";
  }
}

}  // namespace
}  // namespace vellmark::words
