/*
 * Checks how catalogue JSON text is read into a structure or refused with an exact error. A
 * Document supplies a valid ten-line text, and tests replace some members with raw JSON, so the
 * quotes belong to the assigned value and a bad value lands at a known line and column. The text
 * goes through read_catalogue_file, whose result holds either the parsed members or an error
 * string. Whole error strings are compared, so a change in Document's layout breaks these tests
 * just as a change of wording does.
 */
#include "catalogue_file.h"

#include <gtest/gtest.h>

#include "test_catalogues.h"

namespace velmora::localisation {
namespace {

using test_support::Document;

TEST(CatalogueFile, ReadsEveryMember) {
  Document d;
  d.plural_rule = "\"czech\"";
  d.grouping_size = "4";
  // The doubled backslash leaves a JSON escape in the text, so the reader has to decode it into
  // the single code point compared below.
  d.decimal_separator = "\"\\u066b\"";
  d.temperature_scale = "\"fahrenheit\"";
  auto file = read_catalogue_file(d.text());
  // GoogleTest evaluates the streamed operand only when the assertion fails, so error() is not
  // read from a result that holds a value.
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->schema, "velmora.locale.v1");
  EXPECT_EQ(file->locale, "xx-YY");
  EXPECT_EQ(file->plural_rule, PluralRule::Czech);
  EXPECT_EQ(file->formats.grouping_size, 4);
  EXPECT_EQ(file->formats.decimal_separator, U'\u066B');
  EXPECT_EQ(file->formats.temperature_scale, TemperatureScale::Fahrenheit);
  EXPECT_TRUE(file->complete);
  EXPECT_EQ(file->messages.at("common.yes"), "yes");
}

TEST(CatalogueFile, OrderAndFormsDoNotMatter) {
  const std::string object_form = Document{}.text();
  const std::string reordered =
      "{\"messages\": {\"common.yes\": \"yes\"}, \"complete\": true, \"formats\": {\"am\": "
      "\"am\", \"pm\": \"pm\", \"distance_system\": \"metric\", \"temperature_scale\": "
      "\"celsius\", \"time_separator\": \":\", \"time_cycle\": \"h24\", \"grouping_size\": 3, "
      "\"grouping_separator\": \",\", \"decimal_separator\": \".\"}, \"plural_rule\": "
      "\"one-other\", \"direction\": \"ltr\", \"display_name\": \"Test\", \"locale\": "
      "\"xx-YY\", \"schema\": \"velmora.locale.v1\"}";
  // An array carries no names, so position gives the meaning: eight values for the catalogue and
  // nine inside formats. Messages stay an object even here, because their keys are data.
  const std::string array_form =
      "[\"velmora.locale.v1\", \"xx-YY\", \"Test\", \"ltr\", \"one-other\", [\".\", \",\", 3, "
      "\"h24\", \":\", \"am\", \"pm\", \"celsius\", \"metric\"], true, {\"common.yes\": "
      "\"yes\"}]";
  // An enum value may be written as an object whose one key is the value's name and whose content
  // is null. The forms also mix: formats is an object inside the outer array, and
  // temperature_scale is still a plain string.
  const std::string enum_objects =
      "[\"velmora.locale.v1\", \"xx-YY\", \"Test\", {\"ltr\": null}, {\"one-other\": null}, "
      "{\"decimal_separator\": \".\", \"grouping_separator\": \",\", \"grouping_size\": 3, "
      "\"time_cycle\": {\"h24\": null}, \"time_separator\": \":\", \"am\": \"am\", \"pm\": "
      "\"pm\", \"temperature_scale\": \"celsius\", \"distance_system\": {\"metric\" : null}}, "
      "true, {\"common.yes\": \"yes\"}]";
  auto expected = read_catalogue_file(object_form);
  ASSERT_TRUE(expected) << expected.error();
  for (const std::string& text : {reordered, array_form, enum_objects}) {
    SCOPED_TRACE(text);
    auto file = read_catalogue_file(text);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->locale, expected->locale);
    EXPECT_EQ(file->plural_rule, expected->plural_rule);
    EXPECT_EQ(file->formats.grouping_size, expected->formats.grouping_size);
    EXPECT_EQ(file->formats.time_cycle, expected->formats.time_cycle);
    EXPECT_EQ(file->messages, expected->messages);
  }
}

TEST(CatalogueFile, RepeatedMessageKeepsTheLaterText) {
  Document d;
  // Message keys follow a different rule from the fixed members, where a repeated "locale" is
  // refused. Three entries here leave two keys.
  d.messages = {{"a.b", "first"}, {"a.c", "other"}, {"a.b", "second"}};
  auto file = read_catalogue_file(d.text());
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->messages.at("a.b"), "second");
  EXPECT_EQ(file->messages.size(), 2u);
}

// Each refused document and its reason, with the place.
TEST(CatalogueFile, RefusalsNameTheMemberAndThePlace) {
  const auto with = [](auto change) {
    Document d;
    change(d);
    return d.text();
  };
  const std::string base = Document{}.text();
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"{\"comment\": 1, " + base.substr(1),
       "unknown member \"comment\" in catalogue; expected schema, locale, display_name, "
       "direction, plural_rule, formats, complete, messages at line 1, column 2"},
      {with([](Document& d) { d.distance_system += ", \"tenth\": 1"; }),
       "unknown member \"tenth\" in formats; expected decimal_separator, grouping_separator, "
       "grouping_size, time_cycle, time_separator, am, pm, temperature_scale, distance_system "
       "at line 7, column 217"},
      {with([](Document& d) { d.complete = "true, \"locale\": \"en-GB\""; }),
       "repeated member \"locale\" at line 8, column 21"},
      {with([](Document& d) { d.decimal_separator = "\"\""; }),
       "\"decimal_separator\" must hold exactly one character at line 7, column 36"},
      {with([](Document& d) { d.decimal_separator = "\",,\""; }),
       "\"decimal_separator\" must hold exactly one character at line 7, column 36"},
      {with([](Document& d) { d.grouping_size = "256"; }),
       "\"grouping_size\" must be an integer from 0 to 255, not 256 at line 7, column 85"},
      {with([](Document& d) { d.grouping_size = "-1"; }),
       "\"grouping_size\" must be an integer from 0 to 255, not -1 at line 7, column 85"},
      {with([](Document& d) { d.grouping_size = "3.0"; }),
       "\"grouping_size\" must be an integer from 0 to 255, not 3.0 at line 7, column 85"},
      {with([](Document& d) { d.grouping_size = "\"3\""; }),
       "\"grouping_size\" must be a number, not a string at line 7, column 85"},
      {with([](Document& d) { d.plural_rule = "\"French\""; }),
       "unknown \"plural_rule\" value \"French\"; expected one of other-only, one-other, french, "
       "slavic, polish, czech, arabic at line 6, column 18"},
      {with([](Document& d) { d.direction = "{\"ltr\": null, \"rtl\": null}"; }),
       "\"direction\" object must have exactly one member at line 5, column 30"},
      {with([](Document& d) { d.direction = "{\"ltr\": 0}"; }),
       "the member of the \"direction\" object must be null at line 5, column 24"},
      {with([](Document& d) { d.display_name = "7"; }),
       "\"display_name\" must be a string, not a number at line 4, column 19"},
      {with([](Document& d) { d.complete = "\"yes\""; }),
       "\"complete\" must be a boolean, not a string at line 8, column 15"},
      {"[\"velmora.locale.v1\", \"xx-YY\"]",
       "catalogue array holds 2 values; expected 8 at line 1, column 1"},
      {"\xEF\xBB\xBF" + base, "byte-order mark before the value at line 1, column 1"},
      {base + "x", "unexpected text after the value at line 11, column 1"},
      {"  \n ",
       "catalogue must be an object or an array, not the end of the text at line 2, column 2"},
      {base.substr(0, base.size() - 3), "unexpected end of text at line 9, column 36"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto file = read_catalogue_file(c.text);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), c.reason);
  }
}

TEST(CatalogueFile, MissingMembersAreNamed) {
  const std::string base = Document{}.text();
  // Without "complete".
  std::string text = base;
  // The erased piece includes the line break and the next member's indentation, so the rest is
  // well-formed JSON and the absent member is the sole reason to refuse. Having no place of its
  // own, it is reported at the start of the enclosing object.
  const size_t at = text.find("\"complete\": true,\n  ");
  text.erase(at, std::string("\"complete\": true,\n  ").size());
  auto file = read_catalogue_file(text);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "missing member \"complete\" in catalogue at line 1, column 1");
  // An array that is too short is reported at its opening bracket, column 60 here, while a surplus
  // value is reported at the value itself, column 130 below.
  auto short_formats = read_catalogue_file(
      "[\"velmora.locale.v1\", \"xx-YY\", \"Test\", \"ltr\", \"one-other\", [\".\"], true, {}]");
  ASSERT_FALSE(short_formats);
  EXPECT_EQ(short_formats.error(), "formats array holds 1 values; expected 9 at line 1, column 60");
  auto long_array = read_catalogue_file(
      "[\"velmora.locale.v1\", \"xx-YY\", \"Test\", \"ltr\", \"one-other\", [\".\", \",\", 3, "
      "\"h24\", \":\", \"am\", \"pm\", \"celsius\", \"metric\"], true, {}, 9]");
  ASSERT_FALSE(long_array);
  EXPECT_EQ(long_array.error(),
            "value after the last member of catalogue (expected 8 values) at line 1, column 130");
}

TEST(CatalogueFile, StringsAreStrictUtf8) {
  // The opening quote of display_name is at column 19, so a bad first character is reported at 20
  // and the tab after "a" at 21. \xC3 starts a two-byte sequence, but a quote follows it. In the
  // reversed pair the low half comes first and has no high half to join.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"\"\xC3\"", "invalid UTF-8 in string at line 4, column 20"},
      {"\"\xED\xA0\x80\"", "invalid UTF-8 in string at line 4, column 20"},  // a surrogate
      {"\"\\ud800\"", "lone surrogate in \\u escape at line 4, column 20"},
      {"\"\\udc00\\ud800\"", "lone surrogate in \\u escape at line 4, column 20"},
      {"\"a\tb\"", "control character in string at line 4, column 21"},
      {"\"\\x\"", "invalid escape in string at line 4, column 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Document d;
    d.display_name = c.text;
    auto file = read_catalogue_file(d.text());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), c.reason);
  }
  Document pair;
  pair.decimal_separator = "\"\\ud83d\\ude00\"";  // one scalar value written as a pair
  auto file = read_catalogue_file(pair.text());
  ASSERT_TRUE(file) << file.error();
  // 0xD83D contributes 0x3D and 0xDE00 contributes 0x200, so the value is 0x10000 + 0x3D * 0x400 +
  // 0x200 = 0x1F600.
  EXPECT_EQ(file->formats.decimal_separator, U'\U0001F600');
}

TEST(CatalogueFile, DeepNestingIsRefusedWithoutRecursion) {
  // A reader that made one call per open bracket could exhaust the stack at 200,000 levels, so
  // what matters is that both calls return. The reason for the refusal is left open.
  for (const std::string& value : {std::string(200000, '['), std::string(200000, '{')}) {
    Document d;
    d.display_name = value;
    auto file = read_catalogue_file(d.text());
    ASSERT_FALSE(file);
    // Here the nesting sits in the first slot of the array form, which is the schema's place.
    auto messages = read_catalogue_file("[" + value);
    ASSERT_FALSE(messages);
  }
}

}  // namespace
}  // namespace velmora::localisation
