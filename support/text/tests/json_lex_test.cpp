/*
 * Feeds the JSON string and number scanners small texts and checks the exact byte offsets they
 * report as well as the values. Each scanner has one table of accepted input and one of refused
 * input. Accepted rows show where scanning stops, which is where a caller would resume; refused
 * rows show which byte gets the blame. Offsets count bytes from the start of the text, with the
 * opening quote at 0 in the string cases.
 */
#include "json_lex.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::text {
namespace {

TEST(JsonString, DecodesEscapesAndPairs) {
  const struct {
    std::string in;
    std::string value;
  } cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\ud7ff\ue000")", "\xED\x9F\xBF\xEE\x80\x80"},  // either side of the surrogates
      {R"("\ud800\udc00")", "\xF0\x90\x80\x80"},          // the lowest pair
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},          // the highest pair
      {"\"a\x7F\"", "a\x7F"},                             // DEL is no control character
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string out;
    // The added " ," proves that scanning stops at the closing quote rather than at the end of the
    // text. The joined string is a temporary that dies after this statement, which is fine because
    // the result carries offsets and the decoded bytes are in out.
    auto end = lex_string(c.in + " ,", 0, out);
    ASSERT_TRUE(end) << static_cast<int>(end.error().code);
    EXPECT_EQ(*end, c.in.size());
    EXPECT_EQ(out, c.value);
  }
}

TEST(JsonString, NamesEachFaultAndItsPlace) {
  using F = StringFault;
  const struct {
    std::string in;
    F code;
    size_t pos;
    size_t escape_start;
  } cases[] = {
      {R"("abc)", F::Unterminated, 4, 4},
      {R"("a\)", F::Unterminated, 3, 2},
      {"\"a\tb\"", F::ControlCharacter, 2, 2},
      {"\"a\xC3\"", F::InvalidUtf8, 2, 2},
      {"\"\xED\xA0\x80\"", F::InvalidUtf8, 1, 1},
      {"\"\xC0\xAF\"", F::InvalidUtf8, 1, 1},
      {R"("a\q")", F::InvalidEscape, 3, 2},
      {R"("\U0041")", F::InvalidEscape, 2, 1},
      {R"("\u12x4")", F::InvalidHexDigit, 5, 1},
      {R"("\u12)", F::InvalidHexDigit, 5, 1},
      {R"("\udc00")", F::LoneTrailingSurrogate, 1, 1},
      {R"("\ud800")", F::MissingTrailingSurrogate, 7, 1},
      {R"("\ud800)", F::MissingTrailingSurrogate, 7, 1},
      {R"("\ud800\n")", F::MissingTrailingSurrogate, 8, 1},
      {R"("\ud800\)", F::MissingTrailingSurrogate, 8, 1},
      {R"("\ud800\u0041")", F::InvalidTrailingSurrogate, 7, 1},
      {R"("\ud800\ud800")", F::InvalidTrailingSurrogate, 7, 1},
      {R"("\ud800\udc0)", F::InvalidHexDigit, 12, 1},
      {R"("\ud800\udc0g")", F::InvalidHexDigit, 12, 1},
  };
  for (const auto& c : cases) {
    // Some inputs hold control bytes or broken UTF-8, so they are printed in escaped form.
    SCOPED_TRACE(testing::PrintToString(c.in));
    std::string out;
    auto end = lex_string(c.in, 0, out);
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().code, c.code);
    EXPECT_EQ(end.error().pos, c.pos);
    EXPECT_EQ(end.error().escape_start, c.escape_start);
  }
}

TEST(JsonNumber, ScansTheGrammar) {
  const struct {
    std::string in;
    size_t end;
    bool negative;
    bool integral;
    std::string integer;
  } cases[] = {
      {"0", 1, false, true, "0"},
      {"-0", 2, true, true, "0"},
      {"120", 3, false, true, "120"},
      {"01", 1, false, true, "0"},  // a leading zero ends the number
      {"-12.50,", 6, true, false, "12"},
      {"0.5", 3, false, false, "0"},
      {"1e5", 3, false, false, "1"},
      {"1E+5]", 4, false, false, "1"},
      {"2.5e-07 ", 7, false, false, "2"},
      {"1.5.5", 3, false, false, "1"},
      {"7x", 1, false, true, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto n = scan_number(c.in, 0);
    ASSERT_TRUE(n) << "fault at " << n.error().pos;
    EXPECT_EQ(n->end, c.end);
    EXPECT_EQ(n->negative, c.negative);
    EXPECT_EQ(n->integral, c.integral);
    // The slice must leave out the sign and stop before a point or exponent: "-12.50," has its
    // integer digits at 1 to 3, giving "12", although the number ends at 6.
    EXPECT_EQ(c.in.substr(n->integer_begin, n->integer_end - n->integer_begin), c.integer);
  }
}

// A point or exponent commits the scanner to finding a digit: "1.e5" fails at 2 instead of ending
// as "1", and "1e-x" fails at 3, after the sign. "+1" fails at 0 because only a minus may lead.
TEST(JsonNumber, RefusesAMissingDigitWhereItIsMissing) {
  const struct {
    std::string in;
    size_t pos;
  } cases[] = {
      {"", 0},     {"-", 1},  {"-x", 1},  {"+1", 0},   {".5", 0},  {"1.", 2},
      {"1.e5", 2}, {"1e", 2}, {"1e+", 3}, {"1e-x", 3}, {"-.5", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto n = scan_number(c.in, 0);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().pos, c.pos);
  }
}

}  // namespace
}  // namespace velmora::text
