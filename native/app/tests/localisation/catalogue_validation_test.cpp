/*
 * Checks the rules that turn catalogue text into a LocaleCatalogue, down to the exact error texts.
 * Tests start from a small valid document, change a few fields or messages and pass its text to
 * parse_catalogue. With a null base the document is judged by its own rules alone; with a base
 * catalogue its keys, plural families and placeholders are compared as well. Later tests send the
 * built-in document, unreadable text and thousands of mutated texts down the same path. The
 * helpers for locale tags and plural keys are called directly.
 */
#include "catalogue_validation.h"

#include <gtest/gtest.h>

#include <functional>

#include "builtin_catalogue.h"
#include "test_catalogues.h"

namespace velmora::localisation {
namespace {

using test_support::Document;

// A small base: two plain keys, one plural family and the shortcut groups.
Document base_document() {
  Document d;
  d.locale = "\"en-GB\"";
  // q is used under both startup and taskbar, which is valid because shortcuts have to differ only
  // within one group.
  d.messages = {{"common.yes", "yes"},
                {"common.value", "{value} of {total}"},
                {"terminal.query.count.one", "{count} ant matches"},
                {"terminal.query.count.other", "{count} ants match"},
                {"shortcut.startup.help", "h"},
                {"shortcut.startup.quit", "q"},
                {"shortcut.taskbar.quit", "q"}};
  return d;
}

LocaleCatalogue base_catalogue() {
  auto base = parse_catalogue(base_document().text(), nullptr);
  // A fatal assertion needs a function that returns void, so the failure is recorded with
  // ADD_FAILURE.
  if (!base) ADD_FAILURE() << base.error();
  return std::move(*base);
}

// Replaces the text of an existing key or appends a new one, so a case need not know which
// applies. Key and text are plain strings that Document::text() escapes, unlike its raw JSON
// fields such as locale.
void set_message(Document& d, const std::string& key, const std::string& text) {
  for (auto& [k, t] : d.messages)
    if (k == key) {
      t = text;
      return;
    }
  d.messages.emplace_back(key, text);
}

void remove_message(Document& d, const std::string& key) {
  std::erase_if(d.messages, [&](const auto& m) { return m.first == key; });
}

TEST(CatalogueValidation, ChecksRunInOrderWithTheirTexts) {
  // The first failed check decides the text, so a case that breaks two rules shows their order.
  // The base is null, so added keys such as x.one are not reported as unknown.
  const struct {
    const char* what;
    std::function<void(Document&)> change;
    const char* text;
  } cases[] = {
      {"schema", [](Document& d) { d.schema = "\"velmora.locale.v2\""; },
       "unsupported schema velmora.locale.v2"},
      {"tag", [](Document& d) { d.locale = "\"en_GB\""; }, "invalid locale code en_GB"},
      {"separators equal and group 9",
       [](Document& d) {
         // Equal separators and a group size of 9 are both invalid. The separator text is
         // expected, so that check comes first.
         d.grouping_separator = "\".\"";
         d.grouping_size = "9";
       },
       "decimal and grouping separators must differ"},
      {"group 0", [](Document& d) { d.grouping_size = "0"; },
       "grouping_size must be between 1 and 4"},
      {"group 5", [](Document& d) { d.grouping_size = "5"; },
       "grouping_size must be between 1 and 4"},
      {"digit separator", [](Document& d) { d.decimal_separator = "\"0\""; },
       "number and time separators cannot be digits"},
      {"digit time separator", [](Document& d) { d.time_separator = "\"7\""; },
       "number and time separators cannot be digits"},
      {"h12 blank am",
       [](Document& d) {
         // A single space counts as empty, and one blank label is enough to refuse the catalogue.
         // With h24 even two empty labels pass.
         d.time_cycle = "\"h12\"";
         d.am = "\" \"";
       },
       "12-hour catalogues require non-empty am and pm labels"},
      {"display name", [](Document& d) { d.display_name = "\"  \""; }, "display_name is empty"},
      {"incomplete", [](Document& d) { d.complete = "false"; },
       "catalogue is marked incomplete and is not player-selectable"},
      {"blank message", [](Document& d) { set_message(d, "common.yes", "\xC2\xA0"); },
       "catalogue contains an empty message"},
      {"lone tab shortcut", [](Document& d) { set_message(d, "shortcut.startup.help", "\t"); },
       "catalogue contains an empty message"},
      {"shortcut collision",
       [](Document& d) {
         // Case is ignored: "H" and "h" collide, and the error shows the lower-case form.
         set_message(d, "shortcut.startup.help", "H");
         set_message(d, "shortcut.startup.hold", "h");
       },
       "shortcut collision in shortcut.startup.: shortcut.startup.help and "
       "shortcut.startup.hold use h"},
      {"two-character shortcut", [](Document& d) { set_message(d, "shortcut.taskbar.open", "qq"); },
       "shortcut.taskbar.open must contain one visible keyboard character"},
      {"control shortcut", [](Document& d) { set_message(d, "shortcut.formicarium.x", "\x7F"); },
       "shortcut.formicarium.x must contain one visible keyboard character"},
      {"missing one", [](Document& d) { set_message(d, "x.other", "x"); },
       "plural family x is missing required one branch"},
      {"unsupported few",
       [](Document& d) {
         // The required one and other branches are both present, yet the family is refused,
         // because one-other has no few branch.
         set_message(d, "x.one", "x");
         set_message(d, "x.few", "x");
         set_message(d, "x.other", "x");
       },
       "plural family x has unsupported few branch for its rule"},
      {"plural placeholders",
       [](Document& d) {
         // The other branch is the reference: its {count} is the expected set, and the {n} in
         // x.one is what mismatches.
         set_message(d, "x.one", "{n} item");
         set_message(d, "x.other", "{count} items");
       },
       "plural placeholder mismatch for x.one; expected {\"count\"}, found {\"n\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = base_document();
    c.change(d);
    auto result = parse_catalogue(d.text(), nullptr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.text);
  }
}

TEST(CatalogueValidation, AcceptedVariants) {
  // Several of these sit just inside the refusals above. Sizes 1 and 4 are the inclusive limits.
  // U+0663 is a digit in Unicode yet passes, while "0" and "7" do not. "hh" passes under
  // shortcut.other because that prefix is not one of the checked groups.
  const struct {
    const char* what;
    std::function<void(Document&)> change;
  } cases[] = {
      {"group 1", [](Document& d) { d.grouping_size = "1"; }},
      {"group 4", [](Document& d) { d.grouping_size = "4"; }},
      {"Arabic-Indic digit separator", [](Document& d) { d.grouping_separator = "\"\\u0663\""; }},
      {"no-break space separator", [](Document& d) { d.grouping_separator = "\"\\u00a0\""; }},
      {"h24 with empty am and pm",
       [](Document& d) {
         d.am = "\"\"";
         d.pm = "\"\"";
       }},
      {"trimmed shortcut", [](Document& d) { set_message(d, "shortcut.startup.quit", " q "); }},
      {"same shortcut in two groups",
       [](Document& d) { set_message(d, "shortcut.taskbar.open", "h"); }},
      {"ungrouped shortcut key", [](Document& d) { set_message(d, "shortcut.other.x", "hh"); }},
      {"other-only family",
       [](Document& d) {
         // The one branch has to go along with the rule change, since other-only refuses it, as
         // the check after the loop shows.
         d.plural_rule = "\"other-only\"";
         remove_message(d, "terminal.query.count.one");
       }},
      {"placeholder order and repetition",
       [](Document& d) {
         // Both texts reduce to the set {a, b}, so neither the order nor the second {b} counts.
         set_message(d, "x.one", "{a} {b}");
         set_message(d, "x.other", "{b}, {a}, {b}");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = base_document();
    c.change(d);
    auto result = parse_catalogue(d.text(), nullptr);
    EXPECT_TRUE(result) << result.error();
  }
  Document other_only = base_document();
  other_only.plural_rule = "\"other-only\"";
  auto refused = parse_catalogue(other_only.text(), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "plural family terminal.query.count has unsupported one branch for its rule");
}

TEST(CatalogueValidation, LocaleTags) {
  // The language part is two or three lower-case letters, and later parts look like GB or Hant. A
  // repeated part is allowed.
  for (const char* tag : {"en", "en-GB", "fil", "zh-Hant", "sr-Latn-RS", "en-GB-GB"})
    EXPECT_TRUE(is_valid_locale_tag(tag)) << tag;
  // Digits are refused even in a region such as 419, so the rule is narrower than language tags in
  // general. The last entry ends in a letter outside ASCII.
  for (const char* tag : {"en_GB", "-GB", "en-", "en--GB", "en-gb", "EN-GB", "EN", "es-419",
                          "en-Latn1", "en-posix", "", "e", "engl", "en-G\xC3\x89"})
    EXPECT_FALSE(is_valid_locale_tag(tag)) << tag;
}

TEST(CatalogueValidation, AgainstABase) {
  const LocaleCatalogue base = base_catalogue();
  const struct {
    const char* what;
    std::function<void(Document&)> change;
    const char* text;
  } cases[] = {
      {"renamed key",
       [](Document& d) {
         remove_message(d, "common.yes");
         set_message(d, "common.yess", "yes");
       },
       "message-key mismatch; missing [common.yes], unknown [common.yess]"},
      {"extra key", [](Document& d) { set_message(d, "debug.extra", "x"); },
       "message-key mismatch; missing [], unknown [debug.extra]"},
      {"two missing",
       [](Document& d) {
         remove_message(d, "common.yes");
         remove_message(d, "shortcut.startup.help");
       },
       "message-key mismatch; missing [common.yes, shortcut.startup.help], unknown []"},
      {"extra family",
       [](Document& d) {
         // Branch keys are compared as families, so the error names the family x and does not list
         // x.one and x.other as unknown keys.
         set_message(d, "x.one", "x");
         set_message(d, "x.other", "x");
       },
       "plural-family mismatch; expected {\"terminal.query.count\"}, found "
       "{\"terminal.query.count\", \"x\"}"},
      {"plain placeholders",
       [](Document& d) { set_message(d, "common.value", "{value} of {all}"); },
       "placeholder mismatch for common.value; expected {\"total\", \"value\"}, found "
       "{\"all\", \"value\"}"},
      {"plural placeholders",
       [](Document& d) {
         // With spaces inside the braces the text no longer counts as a placeholder, hence the
         // empty found set. Both branches change alike, so they still agree with each other and it
         // is the comparison with the base that fails.
         set_message(d, "terminal.query.count.one", "{ count } ant matches");
         set_message(d, "terminal.query.count.other", "{ count } ants match");
       },
       "placeholder mismatch for terminal.query.count.one; expected {\"count\"}, found {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = base_document();
    d.locale = "\"fr-FR\"";
    c.change(d);
    auto result = parse_catalogue(d.text(), &base);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.text);
  }
  // A slavic catalogue is compared branch by branch with the base's "other" text.
  Document slavic = base_document();
  slavic.plural_rule = "\"slavic\"";
  // The base has neither few nor many, yet this is no mismatch, because families are compared by
  // name. The locale is still en-GB, so a catalogue may also carry the same code as its base.
  set_message(slavic, "terminal.query.count.few", "{count} few");
  set_message(slavic, "terminal.query.count.many", "{count} many");
  auto accepted = parse_catalogue(slavic.text(), &base);
  EXPECT_TRUE(accepted) << accepted.error();
}

TEST(CatalogueValidation, SetsEscapeWhatDoesNotPrint) {
  Document d = base_document();
  set_message(d, "a\"b\\c\td\x7F.one", "x");
  set_message(d, "a\"b\\c\td\x7F.other", "x");
  const LocaleCatalogue base = base_catalogue();
  auto result = parse_catalogue(d.text(), &base);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "plural-family mismatch; expected {\"terminal.query.count\"}, found "
            "{\"a\\\"b\\\\c\\td\\u{7f}\", \"terminal.query.count\"}");
}

TEST(CatalogueValidation, BuiltInDocumentPassesAloneAndAsAFile) {
  auto alone = parse_catalogue(builtin_catalogue_document(), nullptr);
  ASSERT_TRUE(alone) << alone.error();
  EXPECT_EQ(alone->code, "en-GB");
  EXPECT_EQ(alone->plural_rule, PluralRule::OneOther);
  EXPECT_EQ(alone->grouping_size, 3);
  auto as_file = parse_catalogue(builtin_catalogue_document(), &*alone);
  EXPECT_TRUE(as_file) << as_file.error();
}

TEST(CatalogueValidation, BuiltInDocumentWithoutOneKeyIsRefused) {
  const LocaleCatalogue base = builtin_catalogue();
  std::string text(builtin_catalogue_document());
  // The piece includes the comma and the line break, so removing it leaves valid JSON and the
  // missing key is the sole reason to refuse.
  const std::string line = "    \"common.close_compact\": \"x\",\n";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  text.erase(at, line.size());
  auto result = parse_catalogue(text, &base);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "message-key mismatch; missing [common.close_compact], unknown []");
}

TEST(CatalogueValidation, ReadingFailuresAreWrapped) {
  auto result = parse_catalogue(" \t\n", nullptr);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("invalid JSON/schema: ")) << result.error();
  auto trailing = parse_catalogue(base_document().text() + "{}", nullptr);
  ASSERT_FALSE(trailing);
  EXPECT_TRUE(trailing.error().starts_with("invalid JSON/schema: ")) << trailing.error();
}

TEST(CatalogueValidation, PluralKeySplitting) {
  // The suffix must be a lower-case branch name after a dot, so "_one", a bare "other" and "Other"
  // do not split.
  EXPECT_EQ(split_plural_key("menu.other"),
            (std::pair<std::string_view, std::string_view>{"menu", "other"}));
  EXPECT_FALSE(split_plural_key("wizard.summary.page_rivals_one"));
  EXPECT_FALSE(split_plural_key("other"));
  EXPECT_FALSE(split_plural_key("x.Other"));
}

}  // namespace
}  // namespace velmora::localisation

namespace velmora::localisation {
namespace {

// Seeded byte mutations of a valid document: every one is read or refused, never a crash.
TEST(CatalogueValidation, MutatedDocumentsAreReadOrRefused) {
  const LocaleCatalogue base = base_catalogue();
  const std::string original = base_document().text();
  const std::string alphabet = "{}[]\",:\\ \n0123456789.-eEtrufalsn\x80\xC3\xBF";
  // A xorshift generator with a fixed start makes the same mutations on every run, so a failure
  // can be repeated. The start must not be zero, because shifting and xoring zero gives zero for
  // ever.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  size_t accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(next() % 4);
    // Erasing could leave an empty text, and the remainder by text.size() below needs a non-zero
    // size.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = next() % text.size();
      const char c = alphabet[next() % alphabet.size()];
      switch (next() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        default:
          text.erase(at, 1);
      }
    }
    // The base is passed as well, so a mutated text that is still valid JSON goes on to the key
    // and placeholder comparisons.
    auto result = parse_catalogue(text, &base);
    if (result) {
      ++accepted;
    } else {
      EXPECT_FALSE(result.error().empty());
    }
  }
  // Some edits, such as a changed letter inside a message, can leave a valid catalogue, so the
  // test asks only that at least one of the 3000 texts is refused.
  EXPECT_LT(accepted, 3000u);
}

}  // namespace
}  // namespace velmora::localisation
