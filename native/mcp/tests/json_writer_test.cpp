/*
 * Fixes the exact bytes dump_compact produces for small documents: the order of members, the form
 * of numbers and the treatment of text that is not UTF-8.
 */
#include "json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora::mcp {
namespace {

TEST(JsonWriter, SortsKeysByBytesAtEveryLevel) {
  const Json v = {{"ageTicks", 5},
                  {"activity", 4},
                  {"Egg", 3},
                  {"Care worker", 2},
                  {"Alate egg", {{"b", 1}, {"B", 2}, {"\xC3\xA9", 3}, {"z", 4}}}};
  EXPECT_EQ(dump_compact(v),
            "{\"Alate egg\":{\"B\":2,\"b\":1,\"z\":4,\"\xC3\xA9\":3},\"Care worker\":2,\"Egg\":3,"
            "\"activity\":4,\"ageTicks\":5}");
}

TEST(JsonWriter, WritesNumbersAsTheServerPromises) {
  // The float widens to a double before it is stored, so its digits show the double's value, not
  // 16.7. A whole double keeps its ".0", and NaN and infinity, which JSON cannot express, become
  // null.
  const Json v = {
      {"float", static_cast<double>(16.7f)},
      {"whole", 25.0},
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"inf", -std::numeric_limits<double>::infinity()},
      {"u64", std::numeric_limits<uint64_t>::max()},
      {"i64", std::numeric_limits<int64_t>::min()},
  };
  EXPECT_EQ(dump_compact(v),
            R"({"float":16.700000762939453,"i64":-9223372036854775808,"inf":null,"nan":null,)"
            R"("u64":18446744073709551615,"whole":25.0})");
}

TEST(JsonWriter, ReplacesInvalidUtf8InsteadOfFailing) {
  // FF never occurs in UTF-8 and C3 lacks its second byte; each becomes one U+FFFD, in keys as in
  // values.
  const Json v = {{"k\xFF", "a\xC3"}};
  EXPECT_EQ(dump_compact(v), "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace velmora::mcp
