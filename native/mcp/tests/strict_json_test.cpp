/*
 * Feeds JSON texts to parse_json_strict and checks what comes back: for accepted texts the value's
 * kind and its compact re-serialisation, for refused ones the full described error with its line
 * and column. The cases sit in tables, and SCOPED_TRACE names the failing input. A separate test
 * pins the nesting limit from both sides, since the deepest accepted text and the shallowest
 * refused one differ by a single level.
 */
#include "strict_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json_writer.h"

namespace velmora::mcp {
namespace {

// An integer literal keeps an integer kind while it fits 64 bits: 18446744073709551615 (2^64-1)
// stays unsigned, and one more becomes a double. A fraction or exponent makes a float even when
// the value is whole, so 1e3 comes back as 1000.0. With a repeated key the last value wins.
TEST(StrictJson, AcceptsValuesAndKeepsNumberKinds) {
  const struct {
    std::string in;
    Json::value_t kind;
    std::string out;
  } cases[] = {
      {"0", Json::value_t::number_unsigned, "0"},
      {"18446744073709551615", Json::value_t::number_unsigned, "18446744073709551615"},
      {"18446744073709551616", Json::value_t::number_float, "1.8446744073709552e+19"},
      {"-1", Json::value_t::number_integer, "-1"},
      {"-9223372036854775808", Json::value_t::number_integer, "-9223372036854775808"},
      {"-9223372036854775809", Json::value_t::number_float, "-9.223372036854776e+18"},
      {"1.0", Json::value_t::number_float, "1.0"},
      {"1e3", Json::value_t::number_float, "1000.0"},
      {"-2.5E-1", Json::value_t::number_float, "-0.25"},
      {"1e-400", Json::value_t::number_float, "0.0"},
      {"0.0000001e-99999999999999999999", Json::value_t::number_float, "0.0"},
      {" \t\r\n{} \n", Json::value_t::object, "{}"},
      {"[true,false,null,[]]", Json::value_t::array, "[true,false,null,[]]"},
      {R"({"b":1,"a":2,"b":3})", Json::value_t::object, R"({"a":2,"b":3})"},
      {R"("\"\\\/\b\f\n\r\t")", Json::value_t::string, R"("\"\\/\b\f\n\r\t")"},
      {R"("\u00e9\ud83d\ude00\u0000")", Json::value_t::string,
       "\"\xC3\xA9\xF0\x9F\x98\x80\\u0000\""},
      {"\"caf\xC3\xA9\"", Json::value_t::string, "\"caf\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto v = parse_json_strict(c.in);
    ASSERT_TRUE(v) << describe(v.error());
    // The text alone would miss a wrong kind, because 0 prints the same as a signed or an unsigned
    // integer.
    EXPECT_EQ(v->type(), c.kind);
    EXPECT_EQ(dump_compact(*v), c.out);
  }
}

TEST(StrictJson, TinyNegativeRoundsToNegativeZero) {
  auto tiny = parse_json_strict("-1e-400");
  ASSERT_TRUE(tiny);
  // -0.0 == 0.0 holds, so an equality check would pass with the sign lost; signbit tells the two
  // apart.
  EXPECT_TRUE(std::signbit(tiny->get<double>()));
}

TEST(StrictJson, DescribesEachFaultWithItsColumn) {
  const struct {
    std::string in;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"("\)", "EOF while parsing a string at line 1 column 2"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"]", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\f{}", "expected value at line 1 column 1"},
      {R"("\q")", "invalid escape at line 1 column 3"},
      {"-", "invalid number at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e+", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-0.5e99999999999999999999", "number out of range at line 1 column 25"},
      {R"("\udc00")", "invalid unicode code point at line 1 column 2"},
      {R"("\ud800\u0041")", "invalid unicode code point at line 1 column 8"},
      {R"("\ud800\ud800")", "invalid unicode code point at line 1 column 8"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"a":1,2:3})", "key must be a string at line 1 column 8"},
      {R"("\ud800x")", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\ud800\n")", "lone leading surrogate in hex escape at line 1 column 9"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {R"("\u12x")", "unexpected end of hex escape at line 1 column 6"},
      {"[\n1 x]", "expected `,` or `]` at line 2 column 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto v = parse_json_strict(c.in);
    // Stops this test before error() is asked of a result that holds a value.
    ASSERT_FALSE(v);
    EXPECT_EQ(describe(v.error()), c.error);
  }
}

// The first refused bracket is at column 128, so the limit is 127 open levels.
TEST(StrictJson, NestingStopsOneLevelPastTheLimit) {
  const std::string deepest_arrays =
      std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']');
  EXPECT_TRUE(parse_json_strict(deepest_arrays));
  std::string deepest_mixed;
  // Even levels open an object and odd ones an array, which shows that both kinds draw on one
  // shared depth count.
  for (size_t i = 0; i < MAX_JSON_DEPTH; ++i) deepest_mixed += i % 2 ? "[" : R"({"k":)";
  // The innermost level may be an object still waiting for the value of "k", so a scalar has to
  // fill it.
  deepest_mixed += "0";
  // Closes from the innermost level outwards. The test runs before the decrement, so the unsigned
  // index covers MAX_JSON_DEPTH-1 down to 0 and the loop still ends.
  for (size_t i = MAX_JSON_DEPTH; i-- > 0;) deepest_mixed += i % 2 ? "]" : "}";
  EXPECT_TRUE(parse_json_strict(deepest_mixed));

  const std::string too_deep = std::string(MAX_JSON_DEPTH + 1, '[');
  auto v = parse_json_strict(too_deep);
  ASSERT_FALSE(v);
  EXPECT_EQ(describe(v.error()), "recursion limit exceeded at line 1 column 128");
  // The limit is checked before the input runs out, and a deep input never recurses further.
  auto huge = parse_json_strict(std::string(100000, '['));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().code, JsonSyntaxError::RecursionLimitExceeded);
}

}  // namespace
}  // namespace velmora::mcp
