#include "formats/res/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "formats/res/codepages.h"
#include "platform/hostread.h"
#include "testkit/allocations.h"
#include "testkit/res_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::res {
namespace {

using testkit::bytesOf;
using testkit::ResFile;
using testkit::resFile;
using testkit::resFolder;
using testkit::ResImage;

std::string text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// Opens the same bytes both ways: whole in memory, and as a file index over a host file.
struct Both {
  testkit::TempDir dir;
  std::string path;
  Result<Archive> mem;
  Result<FileArchive> file;

  explicit Both(const Bytes& bytes)
      : path(dir.write("test.res", bytes)), mem(OpenBytes(bytes)), file(OpenFileIndex(path)) {}
};

// Checks that run the same on both views.
template <class A>
void checkWellFormed(const A& a) {
  // Entries: files only, in registry order (the builder places nodes depth first).
  const std::vector<Entry> want = {
      {"readme.txt", 24, 6},
      {"data/fx.wav", 36, 0},
      {"data/units/orc.256", 30, 3},
      {"data/units/\xD0\x9A\xD0\xBE\xD1\x82.256", 33, 3},  // Кот
  };
  EXPECT_EQ(a.Entries(), want);

  struct Case {
    std::string path, want;
  };
  const Case found[] = {
      {"data/units/orc.256", "orc"},
      {"DATA/UNITS/ORC.256", "orc"},
      {"data\\units\\Orc.256", "orc"},
      {"/Data/Units/Orc.256", "orc"},
      {"\\data/units/orc.256/", "orc"},
      {"README.TXT", "readme"},
      {"data/units/\xD0\x9A\xD0\xBE\xD1\x82.256", "cat"},
      {"data/fx.wav", ""},
  };
  for (const Case& c : found) {
    auto b = a.ReadFile(c.path);
    ASSERT_TRUE(b) << c.path << ": " << b.error().message();
    EXPECT_EQ(text(*b), c.want) << c.path;
  }
  // Cyrillic letters are matched in their stored case only; folders are not files.
  for (std::string missing :
       {"data/units/\xD0\xBA\xD0\xBE\xD1\x82.256", "data/units", "data", "orc.256", ""}) {
    auto b = a.ReadFile(missing);
    ASSERT_FALSE(b) << missing;
    EXPECT_EQ(b.error().message(), "readfile " + missing + ": file does not exist");
    EXPECT_TRUE(errs::is(b.error(), errs::ErrNotExist));
  }

  NodeTree t = a.Tree();
  EXPECT_EQ(t.roots, (std::vector<std::int64_t>{0, 1}));
  ASSERT_EQ(t.nodes.size(), 6u);
  EXPECT_EQ(t.nodes[1].Name, "Data");
  EXPECT_TRUE(t.nodes[1].Dir);
  EXPECT_EQ(t.nodes[1].Children, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(t.nodes[1].Offset, 0);
  EXPECT_EQ(t.nodes[4].Name, "Orc.256");
  EXPECT_FALSE(t.nodes[4].Dir);
  EXPECT_EQ(t.nodes[4].Offset, 30);
  EXPECT_EQ(t.nodes[4].Size, 3);
  EXPECT_TRUE(t.nodes[4].Children.empty());

  EXPECT_EQ(text(a.ReadNode(5).value()), "cat");
  for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{1}, std::int64_t{2}, std::int64_t{6}}) {
    auto b = a.ReadNode(bad);
    ASSERT_FALSE(b) << bad;
    EXPECT_EQ(b.error().message(), "readnode " + std::to_string(bad) + ": invalid argument");
    EXPECT_TRUE(errs::is(b.error(), errs::ErrInvalid));
  }
}

Bytes wellFormed() {
  return testkit::resArchive({
      {"readme.txt", bytesOf("readme")},
      {"Data/Units/Orc.256", bytesOf("orc")},
      {"Data/Units/\xD0\x9A\xD0\xBE\xD1\x82.256", bytesOf("cat")},
      {"Data/fx.wav", {}},
  });
}

TEST(Archive, ReadsFilesByPathAndNode) {
  Both both(wellFormed());
  ASSERT_TRUE(both.mem) << both.mem.error().message();
  ASSERT_TRUE(both.file) << both.file.error().message();
  {
    SCOPED_TRACE("in memory");
    checkWellFormed(*both.mem);
  }
  {
    SCOPED_TRACE("file index");
    checkWellFormed(*both.file);
  }
  auto whole = Open(both.path);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Entries(), both.mem->Entries());
}

TEST(Archive, ReadFileGivesAFreshCopy) {
  auto a = OpenBytes(wellFormed());
  ASSERT_TRUE(a);
  Bytes first = a->ReadFile("readme.txt").value();
  first[0] = 'X';
  EXPECT_EQ(text(a->ReadFile("readme.txt").value()), "readme");
}

// Registries the reader must refuse, with its exact words, from memory and from a file alike.
TEST(Archive, RefusesMalformedArchives) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string want;
  };
  std::vector<Case> cases;
  auto add = [&](std::string name, const ResImage& img, std::string want) {
    cases.push_back({std::move(name), img.bytes(), std::move(want)});
  };

  {
    Bytes b = ResImage{}.bytes();
    b.pop_back();
    cases.push_back({"short header", b, "res: archive too small: 23 bytes"});
    cases.push_back({"empty", {}, "res: archive too small: 0 bytes"});
  }
  {
    ResImage img;
    img.signature = 0x1A2B3C4D;
    add("bad signature", img, "res: bad signature 0x1a2b3c4d");
    img.signature = 7;
    add("small bad signature", img, "res: bad signature 0x00000007");
  }
  {
    ResImage img;
    img.reg_offset = 23;
    add("regOffset in header", img, "res: regOffset 23 outside [24, 24]");
    img.addPayload("abcd");
    img.reg_offset = 29;
    add("regOffset past end", img, "res: regOffset 29 outside [24, 28]");
  }
  {
    ResImage img;
    img.nodes.push_back(resFile("a", 24, 0));
    img.node_count = 2;
    add("registry past end", img,
        "res: registry of 2 nodes at 24 ends at 88, past the archive's 56 bytes");
    img.node_count = 0xFFFFFFFF;
    add("huge node count", img,
        "res: registry of 4294967295 nodes at 24 ends at 137438953464, past the archive's 56 "
        "bytes");
  }
  {
    ResImage img;
    img.nodes = {resFolder("d", 1, 2), resFile("f", 24, 0)};
    add("child range past count", img, "res: node 0 child range [1, 3) exceeds node count 2");
    img.nodes[0] = resFolder("d", 0xFFFFFFFF, 2);
    add("child range wraps 32 bits", img,
        "res: node 0 child range [4294967295, 4294967297) exceeds node count 2");
  }
  {
    ResImage img;
    const std::uint32_t off = img.addPayload("abcd");
    img.nodes = {resFile("a", off - 4, 4)};
    add("payload in header", img, "res: node 0 payload [20, 24) outside data region [24, 28)");
    img.nodes = {resFile("a", off, 5)};
    add("payload past regOffset", img, "res: node 0 payload [24, 29) outside data region [24, 28)");
    img.nodes = {resFile("a", 0xFFFFFFFF, 2)};
    add("payload wraps 32 bits", img,
        "res: node 0 payload [4294967295, 4294967297) outside data region [24, 28)");
  }
  {
    ResImage img;
    img.nodes = {resFolder("d", 1, 1), resFile("f", 24, 0)};
    img.nodes[1].type = 2;
    add("bad type", img, "res: node 1 has unknown type 2");
  }
  {
    // Two folders list the same file.
    ResImage img;
    img.nodes = {resFolder("a", 2, 1), resFolder("b", 2, 1), resFile("c", 24, 0)};
    add("shared child", img, "res: node 2 referenced more than once (non-tree registry)");
  }
  {
    // A root whose child lists itself.
    ResImage img;
    img.nodes = {resFolder("root", 1, 1), resFolder("loop", 1, 1)};
    add("loop below a root", img, "res: node 1 referenced more than once (non-tree registry)");
    // Two folders listing each other: neither is a root.
    img.nodes = {resFolder("a", 1, 1), resFolder("b", 0, 1), resFile("c", 24, 0)};
    add("loop without a root", img, "res: 2 of 3 nodes unreachable from any root");
    img.nodes = {resFolder("self", 0, 1)};
    add("folder listing itself", img, "res: 1 of 1 nodes unreachable from any root");
  }
  {
    // 65 folders in a chain and a file below them: the file lies 65 levels below its root.
    ResImage img;
    for (std::uint32_t i = 0; i < 65; ++i) img.nodes.push_back(resFolder("d", i + 1, 1));
    img.nodes.push_back(resFile("f", 24, 0));
    add("depth 65", img, "res: registry nesting exceeds depth guard 64");
  }

  testkit::TempDir dir;
  for (const Case& c : cases) {
    auto mem = OpenBytes(c.bytes);
    ASSERT_FALSE(mem) << c.name;
    EXPECT_EQ(mem.error().message(), c.want) << c.name;
    auto file = OpenFileIndex(dir.write(c.name + ".res", c.bytes));
    ASSERT_FALSE(file) << c.name;
    EXPECT_EQ(file.error().message(), c.want) << c.name;
  }
}

TEST(Archive, AcceptsEdgesOfTheFormat) {
  // The smallest archive: header only.
  {
    auto a = OpenBytes(ResImage{}.bytes());
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_TRUE(a->Entries().empty());
    EXPECT_TRUE(a->Tree().nodes.empty());
    EXPECT_TRUE(a->Tree().roots.empty());
  }
  // A payload ending exactly at regOffset; an empty folder whose offset is the node count; a
  // name of 16 bytes with no zero; header bytes 4-15 and reserved record bytes filled anyhow.
  {
    ResImage img;
    img.root_first = 0xDEADBEEF;
    img.root_count = 99;
    img.root_type = 7;
    const std::uint32_t off = img.addPayload("payload");
    img.nodes = {resFile("ABCDEFGHIJKLMNOP", off, 7), resFolder("empty", 2, 0)};
    img.nodes[0].reserved = 0xFFFFFFFF;
    auto a = OpenBytes(img.bytes());
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_EQ(a->Entries(), (std::vector<Entry>{{"abcdefghijklmnop", 24, 7}}));
    EXPECT_EQ(text(a->ReadFile("abcdefghijklmnop").value()), "payload");
    NodeTree t = a->Tree();
    EXPECT_EQ(t.nodes[0].Name, "ABCDEFGHIJKLMNOP");
    EXPECT_TRUE(t.nodes[1].Dir);
    EXPECT_TRUE(t.nodes[1].Children.empty());
    EXPECT_EQ(t.roots, (std::vector<std::int64_t>{0, 1}));
  }
  // 64 folders in a chain and a file below them: the deepest node is 64 levels down.
  {
    ResImage img;
    for (std::uint32_t i = 0; i < 64; ++i) img.nodes.push_back(resFolder("D", i + 1, 1));
    img.nodes.push_back(resFile("f", img.addPayload("deep"), 4));
    auto a = OpenBytes(img.bytes());
    ASSERT_TRUE(a) << a.error().message();
    std::string path;
    for (int i = 0; i < 64; ++i) path += "d/";
    path += "f";
    EXPECT_EQ(a->Entries(), (std::vector<Entry>{{path, 24, 4}}));
    EXPECT_EQ(text(a->ReadFile(path).value()), "deep");
  }
  // Two files whose paths normalize alike: both listed, the first found.
  {
    ResImage img;
    const std::uint32_t one = img.addPayload("one");
    const std::uint32_t two = img.addPayload("two");
    img.nodes = {resFile("Same.txt", one, 3), resFile("SAME.TXT", two, 3)};
    auto a = OpenBytes(img.bytes());
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_EQ(a->Entries(), (std::vector<Entry>{{"same.txt", 24, 3}, {"same.txt", 27, 3}}));
    EXPECT_EQ(text(a->ReadFile("same.txt").value()), "one");
    EXPECT_EQ(text(a->ReadNode(1).value()), "two");
  }
}

TEST(FileArchive, ReadsFromTheHostFileOnDemand) {
  testkit::TempDir dir;
  ResImage img;
  const std::uint32_t a_off = img.addPayload("aaaa");
  const std::uint32_t b_off = img.addPayload("bbbb");
  img.nodes = {resFile("a.bin", a_off, 4), resFile("b.bin", b_off, 4)};
  const std::string path = dir.write("x.res", img.bytes());
  auto fa = OpenFileIndex(path);
  ASSERT_TRUE(fa) << fa.error().message();

  // Cut the file just after a's payload: a still reads whole (ending exactly at the end of the
  // file), b comes back short.
  std::filesystem::resize_file(path, 28);
  EXPECT_EQ(text(fa->ReadFile("A.BIN").value()), "aaaa");
  auto b = fa->ReadFile("B.bin");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "readfile B.bin: unexpected EOF");
  EXPECT_TRUE(errs::is(b.error(), errs::ErrUnexpectedEOF));
  // ReadNode words its failures with the node's own name.
  EXPECT_EQ(fa->ReadNode(1).error().message(), "readfile b.bin: unexpected EOF");

  std::filesystem::remove(path);
  auto gone = fa->ReadFile("a.bin");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "readfile a.bin: open " + path + ": no such file or directory");
  EXPECT_TRUE(errs::is(gone.error(), errs::ErrNotExist));

  // The null archive lists nothing and finds nothing.
  FileArchive null;
  EXPECT_TRUE(null.Entries().empty());
  EXPECT_EQ(null.ReadFile("a.bin").error().message(), "readfile a.bin: file does not exist");
  EXPECT_TRUE(errs::is(null.ReadNode(0).error(), errs::ErrInvalid));

  // Opening a missing file passes the host's failure on.
  EXPECT_EQ(OpenFileIndex(path).error().message(), "open " + path + ": no such file or directory");
  EXPECT_EQ(Open(path).error().message(), "open " + path + ": no such file or directory");
}

// Whatever stands at an archive's name that is not a regular file is refused as such by both
// openers: a folder, a pipe with no writer, and a link to an endless device.
TEST(Archive, BothOpenersRefuseWhatIsNotAFile) {
  testkit::TempDir dir;
  const std::string folder = dir.mkdir("main.res");
  const std::string fifo = dir / "pipe.res";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir / "zero.res";
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const std::string& path : {folder, fifo, zero}) {
    auto mem = Open(path);
    ASSERT_FALSE(mem) << path;
    EXPECT_EQ(mem.error().message(), "read " + path + ": not a file");
    EXPECT_TRUE(errs::is(mem.error(), platform::ErrNotFile));
    auto file = OpenFileIndex(path);
    ASSERT_FALSE(file) << path;
    EXPECT_EQ(file.error().message(), "read " + path + ": not a file");
    EXPECT_TRUE(errs::is(file.error(), platform::ErrNotFile));
  }
}

// A header may declare millions of records where only a few are sound: opening costs memory
// for the records before the first bad one, not for the declared count.
TEST(Archive, ACorruptCountCostsOnlyTheRecordsBeforeTheFirstBadOne) {
  if (!testkit::AllocationWatch::Available()) {
    GTEST_SKIP() << "allocations are watched in the sanitizer build";
  }
  constexpr std::uint32_t kDeclared = 1u << 20;  // a registry of 32 MiB
  struct Case {
    const char* name;
    std::uint32_t sound;  // sound records before the bad one
  } cases[] = {{"first record bad", 0}, {"bad after 5000", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResImage img;
    const std::uint32_t payload = img.addPayload("p");
    for (std::uint32_t i = 0; i < c.sound; ++i) img.nodes.push_back(resFile("f", payload, 1));
    testkit::ResNode bad = resFile("bad", payload, 1);
    bad.type = 7;
    img.nodes.push_back(bad);
    img.node_count = kDeclared;
    Bytes bytes = img.bytes();
    const std::size_t full = 24 + 1 + 32 * std::size_t{kDeclared};
    // A slice of the registry read from the host, and a few hundred bytes a sound record.
    const std::int64_t budget = (96 << 10) + 256 * std::int64_t{c.sound};
    const std::string want = "res: node " + std::to_string(c.sound) + " has unknown type 7";

    // On the host, the rest of the registry is a hole that costs no disk.
    testkit::TempDir dir;
    const std::string path = dir.write("big.res", bytes);
    std::filesystem::resize_file(path, full);
    {
      testkit::AllocationWatch watch;
      auto fa = OpenFileIndex(path);
      ASSERT_FALSE(fa);
      EXPECT_EQ(fa.error().message(), want);
      EXPECT_LT(watch.PeakBytes(), budget);
    }

    bytes.resize(full);  // zero records: files outside the data region, all refused
    {
      testkit::AllocationWatch watch;
      auto a = OpenBytes(std::move(bytes));
      ASSERT_FALSE(a);
      EXPECT_EQ(a.error().message(), want);
      EXPECT_LT(watch.PeakBytes(), budget);
    }
  }
}

TEST(CodePages, Conversions) {
  // "Привет" in code page 866.
  const Bytes hello866 = {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2};
  EXPECT_EQ(DecodeCP866(hello866), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  // А: 0xC0 in Windows-1251, 0x80 in code page 866; ASCII stays; © (0xA9) and the undefined
  // 0x98 have no counterpart and are kept.
  EXPECT_EQ(WindowsCyrillicToDOS(Bytes{0xC0, 'A', 0xA9, 0x98, 0xFF}),
            (Bytes{0x80, 'A', 0xA9, 0x98, 0xEF}));
  // ░ (0xB0 of code page 866) has no Windows-1251 byte.
  EXPECT_EQ(DOSCyrillicToWindows(Bytes{0x80, 'z', 0xB0, 0xF0}), (Bytes{0xC0, 'z', 0xB0, 0xA8}));
}

}  // namespace
}  // namespace vellmark::res
