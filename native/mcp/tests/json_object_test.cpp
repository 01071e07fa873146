#include "json_object.h"

#include <gtest/gtest.h>

#include <string>

#include "json_writer.h"
#include "support/allocation_counter.h"

namespace velmora::mcp {
namespace {

// Keys and texts past the length a string holds in place, so that each takes memory of its own.
const std::string LONG_TEXT = "a text longer than a string holds in place";

TEST(JsonObject, BuildsWhatTheLibrarysOwnListBuilds) {
  const Json nested = Json::array({1, 2});
  const struct {
    Json built;
    Json library;
  } cases[] = {
      {json_object({}), Json::object()},
      {json_object({{"b", 1}, {"a", "x"}}), Json{{"b", 1}, {"a", "x"}}},
      // Of two members with one key, the first stands.
      {json_object({{"k", 1}, {"k", 2}}), Json{{"k", 1}, {"k", 2}}},
      {json_object({{"list", nested}, {"pair", {"a", "b"}}, {"none", nullptr}}),
       Json{{"list", nested}, {"pair", {"a", "b"}}, {"none", nullptr}}},
      {json_object({{"outer", json_object({{"inner", LONG_TEXT}})}}),
       Json{{"outer", {{"inner", LONG_TEXT}}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dump_compact(c.built), dump_compact(c.library));
    EXPECT_TRUE(c.built.is_object());
  }
}

// Every allocation of building a nested object fails in turn: the failure reaches the caller,
// and nothing asks for memory while unwinding. What the half-built object held is freed, which
// the sanitizer build's leak checker holds it to.
TEST(JsonObject, MemoryRunningOutMidwayLosesNothing) {
  size_t failures = 0;
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "request " << nth);
    Json built;
    const auto [failed, requests] = test::run_with_fault(nth, [&] {
      built = json_object({{LONG_TEXT, LONG_TEXT},
                           {"nested", json_object({{LONG_TEXT, 1}, {"list", {LONG_TEXT, 2}}})},
                           {"last", LONG_TEXT}});
    });
    if (!failed) {
      EXPECT_EQ(built.size(), 3u);
      break;
    }
    ++failures;
    EXPECT_EQ(requests, nth) << "asked for memory while unwinding";
    EXPECT_TRUE(built.is_null());
  }
  EXPECT_GT(failures, 8u);
}

}  // namespace
}  // namespace velmora::mcp
