/*
 * Checks how the words after a command verb become a Subject and how that subject becomes a stable
 * numeric reference. Lines go through the real tokenizer first, and the parsers then start at a
 * given token index and report how many tokens they used. Entity ids stay as text in the parsed
 * subject and are decoded only when resolved, so parsing and resolving are tested apart. Expected
 * subjects come from the builders entity, tile and word.
 */
#include "subject.h"

#include <gtest/gtest.h>

#include <string>

#include "subject_builders.h"
#include "test_printers.h"
#include "token_access.h"

namespace velmora::command {
namespace {

// Returns a value, so it cannot use ASSERT_TRUE, which needs a void function. A line the tokenizer
// refuses is recorded as a failure and the caller goes on with an empty list.
TokenList lex(std::string_view line) {
  auto tokens = tokenize(line);
  EXPECT_TRUE(tokens.has_value());
  return tokens ? *tokens : TokenList{};
}

using testing_cases::entity;
using testing_cases::tile;
using testing_cases::word;

// Matching ignores case, but plurals are accepted word by word: ants and chambers are known, while
// broods, queens and foods give None. Alate and alates both map to Item. The word tile also gives
// None, because parse_subject treats tiles as a form of their own.
TEST(Subjects, KindWords) {
  using T = TargetKind;
  // The last row adds two non-ASCII bytes to "ant", which shows that a known prefix is not enough
  // to match.
  const struct {
    const char* word;
    TargetKind kind;
  } cases[] = {{"ant", T::Ant},        {"ANTS", T::Ant},
               {"brood", T::Brood},    {"Chambers", T::Chamber},
               {"queen", T::Queen},    {"food", T::Food},
               {"corpses", T::Corpse}, {"predators", T::Predator},
               {"item", T::Item},      {"Alates", T::Item},
               {"alate", T::Item},     {"entities", T::Entity},
               {"broods", T::None},    {"queens", T::None},
               {"foods", T::None},     {"tile", T::None},
               {"", T::None},          {"ant\xc3\xa9", T::None}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(subject_kind(c.word), c.kind);
  }
}

TEST(Subjects, ParsesTheThreeForms) {
  // start is the index of the subject's first token, and used is how many tokens it took, so a
  // caller can carry on at start + used. An unquoted 10,12 is three tokens and makes a tile use 4,
  // while a quoted "10,12" is one and makes it use 2. A word that is no kind becomes a Word and
  // takes one token: after queens, the 1:2 is left unread.
  const struct {
    const char* line;
    size_t start;
    Subject subject;
    size_t used;
  } cases[] = {
      {"inspect Ants 0:1", 1, entity(TargetKind::Ant, "0:1"), 2},
      {"inspect QUEEN W-04f2", 1, entity(TargetKind::Queen, "W-04f2"), 2},
      {"inspect alates 4", 1, entity(TargetKind::Item, "4"), 2},
      {"inspect \"ant\" \"a b\"", 1, entity(TargetKind::Ant, "a b"), 2},
      {"inspect queens 1:2", 1, word("queens"), 1},
      {"oxygen | x", 0, word("oxygen"), 1},
      {"inspect tile 10,12 more", 1, tile(10, 12), 4},
      {"inspect TILE \"10,12\"", 1, tile(10, 12), 2},
      {"inspect tile 10 , 12", 1, tile(10, 12), 4},
      {"inspect \"tile\" +0,65535", 1, tile(0, 65535), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_subject(lex(c.line), c.start);
    // Must be fatal, because the lines below dereference the result.
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->subject, c.subject);
    EXPECT_EQ(got->used, c.used);
  }
}

TEST(Subjects, ReportsMissingPieces) {
  const std::string subject_example = "inspect ant W-04F2";
  const std::string coordinate_example = "mark excavate rect 281,94 295,102";
  using Error = CommandErrorKind;
  // The expected list tells how far parsing got: the three subject openings when nothing was read,
  // an id after a kind, or x,y after tile. start may equal the token count, as with an empty line
  // and start 0, and the error then points at the end of the line.
  const struct {
    const char* line;
    size_t start;
    CommandError error;
  } cases[] = {
      {"inspect ant", 1,
       CommandError::create(Error::missing_argument, 11, 11, "an argument is required", {"<id>"},
                            subject_example)},
      {"inspect ant ,", 1,
       CommandError::create(Error::missing_argument, 12, 13, "an argument is required", {"<id>"},
                            subject_example)},
      {"inspect", 1,
       CommandError::create(Error::missing_argument, 7, 7, "an argument is required",
                            {"ant", "tile", "chamber"}, subject_example)},
      {"", 0,
       CommandError::create(Error::missing_argument, 0, 0, "an argument is required",
                            {"ant", "tile", "chamber"}, subject_example)},
      {"inspect | ant", 1,
       CommandError::create(Error::missing_argument, 8, 9, "an argument is required",
                            {"ant", "tile", "chamber"}, subject_example)},
      {"inspect tile", 1,
       CommandError::create(Error::missing_argument, 12, 12, "an argument is required", {"x,y"},
                            coordinate_example)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_subject(lex(c.line), c.start);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
  }
}

TEST(Subjects, Coordinates) {
  // Both numbers are 16-bit, so 65535 is the largest accepted. Splitting by the tokenizer does not
  // matter: 10 ,"12" uses three tokens and a quoted "10,12" uses one.
  const struct {
    const char* line;
    uint16_t x, y;
    size_t used;
  } ok[] = {{"food 10,12", 10, 12, 3},
            {"food +10,12", 10, 12, 3},
            {"food \"10,12\"", 10, 12, 1},
            {"food 10 ,\"12\" x", 10, 12, 3},
            {"food 0,65535", 0, 65535, 3}};
  for (const auto& c : ok) {
    SCOPED_TRACE(c.line);
    auto got = parse_coordinate(lex(c.line), 1);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->x, c.x);
    EXPECT_EQ(got->y, c.y);
    EXPECT_EQ(got->used, c.used);
  }
  const std::string example = "mark excavate rect 281,94 295,102";
  // An invalid coordinate is blamed on its first token even when the fault lies later: in "food
  // 10,65536" the span is 5-7, which covers only the 10. A quoted pair is one token, so its span
  // takes in both quotes.
  const struct {
    const char* line;
    CommandErrorKind kind;
    uint64_t start, end;
  } bad[] = {
      {"food", CommandErrorKind::missing_argument, 4, 4},
      {"food ,", CommandErrorKind::missing_argument, 5, 6},
      {"food 10", CommandErrorKind::invalid_argument, 5, 7},
      {"food 10,65536", CommandErrorKind::invalid_argument, 5, 7},
      {"food -1,2", CommandErrorKind::invalid_argument, 5, 7},
      {"food 10,", CommandErrorKind::invalid_argument, 5, 7},
      {"food 10,|", CommandErrorKind::invalid_argument, 5, 7},
      {"food \"10,x\"", CommandErrorKind::invalid_argument, 5, 11},
      {"food \",12\"", CommandErrorKind::invalid_argument, 5, 10},
      {"food 1 2", CommandErrorKind::invalid_argument, 5, 6},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.line);
    auto got = parse_coordinate(lex(c.line), 1);
    ASSERT_FALSE(got.has_value());
    // Only nothing at all, or punctuation, where the first number belongs counts as missing. A
    // pair that breaks off after 10 is invalid and gets the other message.
    const bool missing = c.kind == CommandErrorKind::missing_argument;
    EXPECT_EQ(got.error(),
              CommandError::create(c.kind, c.start, c.end,
                                   missing ? "an argument is required" : "coordinate must be x,y",
                                   {"x,y"}, example));
  }
}

TEST(Subjects, EntityIds) {
  // Two spellings are accepted: decimal generation:index, and W- followed by a hexadecimal index
  // with generation 0. W-04F2 is 4*256 + 15*16 + 2 = 1266. The W must be upper case, though the
  // digits may be either. The limit is the 32-bit value and not the digit count, so W-000000001 is
  // 1 while W-123456789 is refused.
  const struct {
    const char* text;
    bool ok;
    uint32_t generation, index;
  } cases[] = {
      {"0:1", true, 0, 1},
      {"+1:+2", true, 1, 2},
      {"4294967295:4294967295", true, UINT32_MAX, UINT32_MAX},
      {"W-04F2", true, 0, 1266},
      {"W-04f2", true, 0, 1266},
      {"W-+ff", true, 0, 255},
      {"W-FFFFFFFF", true, 0, UINT32_MAX},
      {"W-000000001", true, 0, 1},
      {"w-04f2", false, 0, 0},
      {"W-", false, 0, 0},
      {"W-+", false, 0, 0},
      {"W-123456789", false, 0, 0},
      {"W-12g", false, 0, 0},
      {"1:2:3", false, 0, 0},
      {":5", false, 0, 0},
      {"5:", false, 0, 0},
      {"-1:2", false, 0, 0},
      {"4294967296:0", false, 0, 0},
      {"17", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_entity_id(c.text);
    // Ends the test on a mismatch, so the dereference below is reached only when a value is
    // present.
    ASSERT_EQ(got.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*got, (EntityId{c.generation, c.index}));
    }
  }
}

TEST(Subjects, ResolveStableIds) {
  using Kind = SubjectKind;
  using T = TargetKind;
  // Ants and queens pack their id as index + (generation << 32), so 2:5 becomes 5 + 2 *
  // 4294967296. Tiles pack as x + y * 65536, so 10,12 becomes 10 + 786432 = 786442. Food, corpse
  // and item share the Item kind. Other numbered kinds take a plain 32-bit decimal. Chambers,
  // generic entities and words have no stable id and give nullopt.
  const struct {
    Subject subject;
    std::optional<SubjectRef> ref;
  } cases[] = {
      {entity(T::Ant, "0:1"), SubjectRef{Kind::Ant, 1}},
      {entity(T::Ant, "2:5"), SubjectRef{Kind::Ant, 5 + (2ull << 32)}},
      {entity(T::Queen, "W-04f2"), SubjectRef{Kind::Ant, 1266}},
      {entity(T::Queen, "w-04f2"), std::nullopt},
      {entity(T::Brood, "17"), SubjectRef{Kind::Brood, 17}},
      {entity(T::Brood, "+17"), SubjectRef{Kind::Brood, 17}},
      {entity(T::Brood, "0x11"), std::nullopt},
      {entity(T::Brood, "-1"), std::nullopt},
      {entity(T::Brood, "4294967296"), std::nullopt},
      {entity(T::Food, "3"), SubjectRef{Kind::Item, 3}},
      {entity(T::Corpse, "3"), SubjectRef{Kind::Item, 3}},
      {entity(T::Item, "3"), SubjectRef{Kind::Item, 3}},
      {entity(T::Predator, "9"), SubjectRef{Kind::Predator, 9}},
      {entity(T::Chamber, "2"), std::nullopt},
      {entity(T::Entity, "2"), std::nullopt},
      {tile(10, 12), SubjectRef{Kind::Tile, 786442}},
      {tile(65535, 65535), SubjectRef{Kind::Tile, 65535ull + 65535ull * 65536ull}},
      {word("oxygen"), std::nullopt},
  };
  for (const auto& c : cases) {
    // The pointer difference gives the row number, which is enough to find the failing case.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(resolve_stable_id(c.subject), c.ref);
  }
}

TEST(Subjects, OptionalTrailingWord) {
  // The token indexes are why 0, ant 1, 0:1 2, the quoted phrase 3, the comma 4 and x 5, so index
  // 6 is just past the end.
  const TokenList tokens = lex("why ant 0:1 \"changed task\" , x");
  // The result has two layers: the outer one holds a value or an error, and the inner optional
  // says whether a word was there. Running out of tokens is therefore a success holding nullopt.
  EXPECT_EQ(*parse_optional_word(tokens, 3, "e"), std::optional<std::string>("changed task"));
  EXPECT_EQ(*parse_optional_word(tokens, 6, "e"), std::nullopt);
  // Punctuation is not a word, so the comma at bytes 27-28 is an error rather than an absent word.
  // The last argument is the example that the error carries.
  auto punct = parse_optional_word(tokens, 4, "why ant 0:1 changed-task");
  ASSERT_FALSE(punct.has_value());
  EXPECT_EQ(punct.error(), CommandError::create(CommandErrorKind::unexpected_token, 27, 28,
                                                "remove the unexpected trailing argument", {},
                                                "why ant 0:1 changed-task"));
}

}  // namespace
}  // namespace velmora::command
