/*
 * Checks that a Result reports whether it holds a value or an error, and that value_or falls back
 * on an error.
 */
#include "result.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

enum class Code { Bad };

Result<std::string, Code> pick(bool ok) {
  if (!ok) return Fail{Code::Bad};
  return std::string("fine");
}

TEST(Result, HoldsValueOrError) {
  auto ok = pick(true);
  // ASSERT stops the test here, before the lines below dereference a missing value.
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "fine");
  EXPECT_EQ(ok->size(), 4u);
  auto bad = pick(false);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), Code::Bad);
  EXPECT_EQ(bad.value_or("other"), "other");
}

}  // namespace
}  // namespace velmora
