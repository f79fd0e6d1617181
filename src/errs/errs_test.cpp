#include "errs/errs.h"

#include <gtest/gtest.h>

namespace vellmark::errs {
namespace {

struct Missing {
  std::vector<std::string> names;
};

TEST(Errs, WrapKeepsKindAndAddsContext) {
  Error e = wrap(pathError("open", "/x/main.res", Error(ErrNotExist)), "sav");
  EXPECT_EQ(e.message(), "sav: open /x/main.res: file does not exist");
  EXPECT_TRUE(is(e, ErrNotExist));
  EXPECT_FALSE(is(e, ErrInvalid));
  const PathError* p = e.as<PathError>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->op, "open");
  EXPECT_EQ(p->path, "/x/main.res");
}

TEST(Errs, OwnMessageWithKindMatchesOnlyThatKind) {
  Error amb("dir: \"a\" matches \"A\" and \"a\", which differ only by case", ErrInvalid);
  EXPECT_TRUE(is(amb, ErrInvalid));
  EXPECT_FALSE(is(amb, ErrNotExist));
}

TEST(Errs, JoinSeparatesByLineFeedAndKeepsEachTestable) {
  Error j = join({Error("first"), Error(ErrPermission)});
  EXPECT_EQ(j.message(), "first\npermission denied");
  EXPECT_TRUE(is(j, ErrPermission));
}

TEST(Errs, PayloadFoundThroughWrapping) {
  Error typed = Error("x is not a game base").withPayload(Missing{{"world.res"}});
  Error outer = wrap(typed, "start");
  ASSERT_NE(outer.as<Missing>(), nullptr);
  EXPECT_EQ(outer.as<Missing>()->names.at(0), "world.res");
  EXPECT_EQ(outer.as<PathError>(), nullptr);
}

TEST(Errs, HostErrorsCarryTheirKind) {
  Error e = sysError("open", "/nope", ENOENT);
  EXPECT_EQ(e.message(), "open /nope: no such file or directory");
  EXPECT_TRUE(is(e, ErrNotExist));
  EXPECT_EQ(errnoOf(e), ENOENT);
  EXPECT_TRUE(is(fromErrno(EACCES), ErrPermission));
}

Result<int> half(int v) {
  if (v % 2 != 0) return fail("odd");
  return v / 2;
}

Result<int> quarter(int v) {
  VM_TRY(int h, half(v));
  VM_TRY(int q, half(h));
  return q;
}

Status halveInPlace(int& v) {
  VM_TRY(v, half(v));
  return {};
}

TEST(Errs, TryPropagates) {
  EXPECT_EQ(quarter(8).value(), 2);
  EXPECT_EQ(quarter(6).error().message(), "odd");
  int v = 12;
  ASSERT_TRUE(halveInPlace(v));
  EXPECT_EQ(v, 6);
  v = 3;
  EXPECT_EQ(halveInPlace(v).error().message(), "odd");
  EXPECT_EQ(v, 3);
}

}  // namespace
}  // namespace vellmark::errs
