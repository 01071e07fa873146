/*
 * Checks lower-casing, white-space trimming and the printable test through tables of cases, then
 * the order of the Unicode tables that the lookups search. Text results are compared as hex bytes,
 * so a failure shows invisible characters and malformed bytes plainly.
 */
#include "unicode_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "unicode_tables.h"

namespace velmora::localisation {
namespace {

// U+00E9 gives "c3 a9 ". The buffer fits two digits, the space and the terminating NUL exactly.
// Without the cast a negative char would widen to ffffff.. and be cut short.
std::string hex_bytes(std::string_view s) {
  std::string out;
  for (char ch : s) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned char>(ch));
    out += buf;
  }
  return out;
}

std::string u(char32_t c) { return utf8_of(c); }

// U+FFFD in UTF-8.
const std::string FFFD = "\xEF\xBF\xBD";

TEST(ToLowerFull, MapsTextWithoutLanguageTailoring) {
  // The output may differ in length from the input: U+0130 grows from two bytes to three, and the
  // Kelvin sign U+212A shrinks from three to one. The NUL row gives its length, because a
  // std::string made from a bare literal would stop at the NUL.
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"ascii", "Hello, WORLD 09 @[`{", "hello, world 09 @[`{"},
      {"latin-1", "\u00C0\u00C9\u00CE\u00D5\u00DC\u00DE", "\u00E0\u00E9\u00EE\u00F5\u00FC\u00FE"},
      {"latin-1 without a mapping", "\u00D7\u00DF\u00FF\u00B5", "\u00D7\u00DF\u00FF\u00B5"},
      {"latin extended pairs", "\u0100\u0101\u0102\u0178\u017D", "\u0101\u0101\u0103\u00FF\u017E"},
      {"titlecase digraph", "\u01C5\u01C4", "\u01C6\u01C6"},
      {"dotted capital I expands", "\u0130", "i\u0307"},
      {"dotted capital I in a word", "\u0130STANBUL", "i\u0307stanbul"},
      {"plain capital I is not Turkish", "I\u0131", "i\u0131"},
      {"greek", "\u0391\u0392\u0393\u0386\u03A9", "\u03B1\u03B2\u03B3\u03AC\u03C9"},
      {"cyrillic", "\u041F\u0420\u0418\u0412\u0415\u0422 \u0401\u0416 \u0400",
       "\u043F\u0440\u0438\u0432\u0435\u0442 \u0451\u0436 \u0450"},
      {"armenian and georgian", "\u0531\u10A0\u1C90", "\u0561\u2D00\u10D0"},
      {"letterlike symbols", "\u2126\u212A\u212B", "\u03C9k\u00E5"},
      {"deseret", u(0x10400) + u(0x10427), u(0x10428) + u(0x1044F)},
      {"no case", "\u4E2D\u6587 \u05D0 " + u(0x1F600), "\u4E2D\u6587 \u05D0 " + u(0x1F600)},
      {"already lower", "\u03C3\u03C2\u0451", "\u03C3\u03C2\u0451"},
      {"empty", "", ""},
      {"nul kept", std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hex_bytes(to_lower_full(c.in)), hex_bytes(c.out));
  }
}

// A capital sigma that ends a word (a cased letter before it, none after it, looking through
// case-ignorable characters) takes the final form; otherwise the ordinary small sigma.
TEST(ToLowerFull, CapitalSigmaTakesItsFinalFormAtTheEndOfAWord) {
  // Both sides of the sigma matter. In "two sigmas" the first has a cased letter after it, namely
  // the second, so only the second is final. A digit is neither cased nor ignorable, so "1" before
  // a sigma does not make a word. An apostrophe is looked through in both directions. A malformed
  // byte ends the word: a sigma before it is final, and one after it starts afresh.
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"alone", "\u03A3", "\u03C3"},
      {"word end", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
      {"word start", "\u03A3\u0391", "\u03C3\u03B1"},
      {"inside", "\u0391\u03A3\u0391", "\u03B1\u03C3\u03B1"},
      {"two words", "\u0391\u03A3 \u0392\u03A3.", "\u03B1\u03C2 \u03B2\u03C2."},
      {"after a latin letter", "a\u03A3", "a\u03C2"},
      {"after a digit", "1\u03A3", "1\u03C3"},
      {"two sigmas", "\u0391\u03A3\u03A3", "\u03B1\u03C3\u03C2"},
      {"accent before", "\u0391\u0301\u03A3", "\u03B1\u0301\u03C2"},
      {"apostrophe before", "\u0391'\u03A3", "\u03B1'\u03C2"},
      {"only ignorables before", "'\u0301\u03A3", "'\u0301\u03C3"},
      {"apostrophe then letter after", "\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},
      {"accent then space after", "\u0391\u03A3\u0301 ", "\u03B1\u03C2\u0301 "},
      {"malformed byte after", "\u0391\u03A3\xFF", "\u03B1\u03C2" + FFFD},
      {"malformed byte before", "\u0391\xFF\u03A3", "\u03B1" + FFFD + "\u03C3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hex_bytes(to_lower_full(c.in)), hex_bytes(c.out));
  }
}

// Malformed UTF-8 becomes U+FFFD, one for each maximal prefix of a well-formed sequence or lone
// bad byte, and the text around it is still lower-cased.
TEST(ToLowerFull, ReplacesMalformedSequences) {
  // E2 82 could begin a valid character, so the two bytes share one replacement. E0 cannot be
  // followed by 80, nor ED by A0, nor F4 by 90, so in those rows the lead byte stands alone and
  // each byte after it is replaced too. C0 and F5 begin no valid sequence. Literals are split
  // before A and B, which the hex escape would otherwise take in as digits.
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"stray byte",
       "A\xFF"
       "B",
       "a" + FFFD + "b"},
      {"lone continuation", "\x80\xBF", FFFD + FFFD},
      {"truncated three-byte",
       "\xE2\x82"
       "A",
       FFFD + "a"},
      {"truncated four-byte at end", "\xF0\x9F\x98", FFFD},
      {"overlong two-byte", "\xC0\xAF", FFFD + FFFD},
      {"overlong three-byte", "\xE0\x80\xAF", FFFD + FFFD + FFFD},
      {"surrogate", "\xED\xA0\x80", FFFD + FFFD + FFFD},
      {"past U+10FFFF", "\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
      {"lead byte out of range", "\xF5\x80", FFFD + FFFD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hex_bytes(to_lower_full(c.in)), hex_bytes(c.out));
  }
}

TEST(WhiteSpace, TrimsBothEndsOnly) {
  // Characters that merely look blank, such as U+200B and U+FEFF, are kept, and so is the control
  // character 0x1F. A malformed byte comes through as it is, where to_lower_full would replace it.
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"ascii", " \t a b \r\n", "a b"},
      {"wide spaces", "\u3000\u00A0x\u2029\u0085", "x"},
      {"inner kept", "\u2003a\u2003b\u2003", "a\u2003b"},
      {"zero width is content", "\u200Bx\uFEFF", "\u200Bx\uFEFF"},
      {"separator is content", "\x1Fx", "\x1Fx"},
      {"only white space", " \u2028\u3000 ", ""},
      {"malformed byte is content", " \xFF ", "\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hex_bytes(trim_white_space(c.in)), hex_bytes(c.out));
    // Text is blank exactly when trimming leaves nothing, so the two functions must agree on what
    // white space is.
    EXPECT_EQ(is_blank(c.in), c.out.empty());
  }
}

TEST(Printable, VisibleCharactersAndThePlainSpacePrint) {
  // Several values sit right beside one in the second list, to catch a range that is off by one:
  // 0x7E and 0x7F, 0xA1 and 0xA0, 0x0377 and 0x0378. The combining mark 0x0301 counts as
  // printable.
  for (char32_t c :
       std::initializer_list<char32_t>{0x20, 0x21, 0x41, 0x7E, 0xA1, 0xE9, 0x0301, 0x0377, 0x03A3,
                                       0x4E2D, 0xFFFD, 0x10400, 0x1F600, 0x2F800}) {
    // The cast makes the code point print as a hex number.
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(c));
    EXPECT_TRUE(is_printable(c));
  }
  const struct {
    const char* what;
    char32_t c;
  } not_printing[] = {
      {"nul", 0x00},
      {"unit separator", 0x1F},
      {"delete", 0x7F},
      {"next line", 0x85},
      {"no-break space", 0xA0},
      {"soft hyphen", 0xAD},
      {"unassigned", 0x0378},
      {"ogham space", 0x1680},
      {"em space", 0x2003},
      {"zero width", 0x200B},
      {"line sep", 0x2028},
      {"paragraph sep", 0x2029},
      {"ideographic", 0x3000},
      {"surrogate", 0xD800},
      {"private use", 0xE000},
      {"bom", 0xFEFF},
      {"noncharacter", 0xFFFF},
      {"tag", 0xE0041},
      {"last private", 0x10FFFD},
      {"last code point", 0x10FFFF},
  };
  for (const auto& c : not_printing) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(is_printable(c.c));
  }
}

// The lookups binary-search the tables, which only works while they are sorted and disjoint.
TEST(UnicodeTables, AreSortedAndDisjoint) {
  const struct {
    const char* what;
    std::span<const unicode_tables::CodeRange> table;
  } tables[] = {{"cased", unicode_tables::cased()},
                {"case ignorable", unicode_tables::case_ignorable()},
                {"printing", unicode_tables::printing()}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.what);
    // An empty table would pass the loop below without a single check.
    ASSERT_FALSE(t.table.empty());
    for (size_t i = 0; i < t.table.size(); ++i) {
      EXPECT_LE(t.table[i].first, t.table[i].last);
      // Both ends belong to a range, so the next must start strictly after the last one; ranges
      // may touch but not share a code point. The test for i == 0 comes first to keep i - 1 in
      // bounds.
      EXPECT_TRUE(i == 0 || t.table[i - 1].last < t.table[i].first) << i;
    }
  }
  const auto runs = unicode_tables::lower_runs();
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_LE(runs[i].first, runs[i].last);
    // A stride other than 1 or 2 is refused.
    EXPECT_TRUE(runs[i].stride == 1 || runs[i].stride == 2);
    EXPECT_TRUE(i == 0 || runs[i - 1].last < runs[i].first) << i;
  }
  const auto expansions = unicode_tables::lower_expansions();
  // Strict order also rules out two expansions for one code point.
  for (size_t i = 1; i < expansions.size(); ++i)
    EXPECT_LT(expansions[i - 1].from, expansions[i].from);
}

}  // namespace
}  // namespace velmora::localisation
