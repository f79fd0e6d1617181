#include "jsonbind/jsonbind.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vellmark::jsonbind {
namespace {

struct Entry {
  std::string name;
  int count = 0;
};

struct Doc {
  std::string title;
  bool on = false;
  std::vector<Entry> entries;
  std::vector<std::string> cite;
  std::optional<Entry> extra;
};

Status readEntry(const Json& v, const std::string& where, Entry& e) {
  Object o(v, where);
  o.text("name", e.name);
  o.integer("count", e.count);
  return o.finish();
}

Result<Doc> readDoc(std::string_view text, Trailing t = Trailing::Refuse) {
  VM_TRY(Json j, parse(text, t));
  Doc d;
  Object o(j);
  o.text("title", d.title);
  o.boolean("on", d.on);
  o.list("entries", d.entries, readEntry);
  o.texts("cite", d.cite);
  o.optional<Entry>("extra", d.extra, readEntry);
  VM_CHECK(o.finish());
  return d;
}

TEST(Jsonbind, ReadsKnownFields) {
  auto d = readDoc(
      R"({"title":"t","on":true,"entries":[{"name":"a","count":2}],"cite":["x"],"extra":{"name":"e"}})");
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->title, "t");
  EXPECT_TRUE(d->on);
  ASSERT_EQ(d->entries.size(), 1u);
  EXPECT_EQ(d->entries[0].count, 2);
  ASSERT_TRUE(d->extra);
  EXPECT_EQ(d->extra->name, "e");
  // Keys match without regard to case when nothing matches exactly.
  EXPECT_EQ(readDoc(R"({"Title":"T"})")->title, "T");
}

TEST(Jsonbind, Refusals) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {R"({"title":"t","colour":1})", "json: unknown field \"colour\""},
      {R"({"entries":[{"name":"a","size":1}]})", "json: unknown field \"size\""},
      {R"({"title":5})", "json: cannot unmarshal number 5 into field title of type string"},
      {R"({"entries":[{"count":1.5}]})",
       "json: cannot unmarshal number 1.5 into field entries[0].count of type integer"},
      {R"({"entries":[{"count":4294967296}]})",
       "json: cannot unmarshal number 4294967296 into field entries[0].count of type integer in "
       "range"},
      {R"({"entries":{}})", "json: cannot unmarshal object into field entries of type array"},
      {R"([1])", "json: cannot unmarshal array into value of type object"},
      {R"({"title":1E1111})", "json: number overflow parsing '1E1111'"},
  };
  for (const Case& c : cases) {
    auto d = readDoc(c.text);
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.error().message(), c.want);
  }
}

TEST(Jsonbind, TrailingData) {
  EXPECT_FALSE(readDoc(R"({"title":"a"} {"title":"b"})"));
  EXPECT_FALSE(readDoc(R"({"title":"a"} x)"));
  auto d = readDoc(R"({"title":"a"} {"title":"b"})", Trailing::Allow);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "a");
  EXPECT_TRUE(readDoc("{\"title\":\"a\"}\n  \n"));
  EXPECT_FALSE(readDoc(R"({"title":)", Trailing::Allow));
  // Whatever follows the first value is not read, even text that starts like a literal.
  for (const char* tail : {" trailing", "]", " }", " \"x"}) {
    auto t = readDoc(std::string(R"({"title":"a]}"})") + tail, Trailing::Allow);
    ASSERT_TRUE(t) << tail;
    EXPECT_EQ(t->title, "a]}");
  }
}

}  // namespace
}  // namespace vellmark::jsonbind
