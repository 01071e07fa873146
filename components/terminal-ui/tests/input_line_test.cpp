/*
 * These tests drive InputLine through its public fields as much as its methods, planting states
 * such as a filled redo list or a selection before the call under test. Most follow one path:
 * insert_text edits the text and records a snapshot, submit parses the line and appends to the
 * history, attach_error_details rewords the latest failure, and reset clears the line for the next
 * command. A failed submit is the usual way to get a last_error, so many cases begin by submitting
 * the unknown verb "foo".
 */
#include "input_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::terminal_ui {
namespace {

using command::CommandErrorKind;

// Builds a line through insert_text, so the cursor ends after the text and a non-empty text has
// already left one undo snapshot. An empty text leaves none.
InputLine typed(std::string text) {
  InputLine line;
  line.insert_text(text, NO_EDIT_KIND);
  return line;
}

// Each field starts with a value that an edit would disturb: an error from the failed submit, a
// planted redo entry, and edit kind 3 against an insert of kind 4. An empty insert that fell
// through to the recording step would therefore show up.
TEST(InputLine, EmptyInsertChangesNothing) {
  InputLine line = typed("foo");
  ASSERT_FALSE(line.submit().has_value());
  line.redo.push_back(UndoSnapshot{});
  line.last_edit_kind = 3;
  const InputLine before = line;
  line.insert_text("", 4);
  EXPECT_EQ(line.undo, before.undo);
  EXPECT_EQ(line.redo, before.redo);
  EXPECT_EQ(line.last_edit_kind, 3);
  EXPECT_TRUE(line.last_error.has_value());
}

// A snapshot is shared only with the edit just before it, so {3, 4, 3} takes three. Kind 255 does
// not merge even with itself, and it also ends a run: {3, 255, 3} takes three, while {255, 3, 3}
// takes two.
TEST(InputLine, EditsOfOneKindShareASnapshot) {
  const struct {
    std::vector<uint8_t> kinds;
    size_t snapshots;
  } cases[] = {
      {{255, 255}, 2}, {{3, 3}, 1}, {{3, 4, 3}, 3}, {{255, 3, 3}, 2}, {{3, 255, 3}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.kinds));
    InputLine line;
    for (uint8_t kind : c.kinds) line.insert_text("a", kind);
    EXPECT_EQ(line.undo.size(), c.snapshots);
    EXPECT_EQ(line.last_edit_kind, c.kinds.back());
  }
}

// Each snapshot holds the text before its insert, so 101 inserts record lengths 0 to 100. With
// room for 100, length 0 drops out, the front becomes "a" and the back holds 100 letters while the
// line itself holds 101.
TEST(InputLine, UndoHoldsTheLatestHundredSnapshots) {
  InputLine line;
  for (int i = 0; i < 101; ++i) line.insert_text("a", NO_EDIT_KIND);
  ASSERT_EQ(line.undo.size(), MAX_UNDO_SNAPSHOTS);
  // The snapshot of the empty line was the oldest and is gone.
  EXPECT_EQ(line.undo.front().text, "a");
  EXPECT_EQ(line.undo.back().text, std::string(100, 'a'));
}

// The second insert adds no snapshot because it has the same kind as the first. Redo must still be
// emptied then, or it would hold states that no longer follow from the text.
TEST(InputLine, EveryRecordedEditEmptiesRedo) {
  InputLine line;
  line.insert_text("a", 3);
  line.redo.push_back(UndoSnapshot{});
  line.insert_text("b", 3);  // shares the first snapshot
  EXPECT_EQ(line.undo.size(), 1u);
  EXPECT_TRUE(line.redo.empty());
}

// The error of the failed submit goes into the snapshot along with text and cursor, while the edit
// clears it from the live line.
TEST(InputLine, SnapshotHoldsTheLineBeforeTheEdit) {
  InputLine line = typed("foo");
  ASSERT_FALSE(line.submit().has_value());
  line.insert_text("d", NO_EDIT_KIND);
  const UndoSnapshot& before = line.undo.back();
  EXPECT_EQ(before.text, "foo");
  EXPECT_EQ(before.cursor, 3u);
  ASSERT_TRUE(before.error.has_value());
  EXPECT_EQ(before.error->kind, CommandErrorKind::unknown_verb);
  EXPECT_FALSE(line.last_error.has_value());
}

// With the cursor at 4 and the anchor at 1, bytes 1 to 3 ("bcd") go, X lands at 1 and the cursor
// moves to 2.
TEST(InputLine, InsertReplacesTheSelection) {
  InputLine line;
  line.text = "abcdef";
  line.cursor = 4;
  line.selection_anchor = 1;
  line.insert_text("X", NO_EDIT_KIND);
  EXPECT_EQ(line.text, "aXef");
  EXPECT_EQ(line.cursor, 2u);
  EXPECT_FALSE(line.selection_anchor.has_value());
}

// The accented letter is one character but two UTF-8 bytes, so the cursor goes from 2 to 4.
TEST(InputLine, CursorCountsBytes) {
  InputLine line = typed("ab");
  ASSERT_EQ(line.cursor, 2u);
  line.insert_text("\xc3\xa9", NO_EDIT_KIND);
  EXPECT_EQ(line.cursor, 4u);
  line.cursor = 1;
  line.insert_text("-", NO_EDIT_KIND);
  EXPECT_EQ(line.text, "a-b\xc3\xa9");
}

TEST(InputLine, InsertClearsTheCompletions) {
  InputLine line;
  line.completions = {"inspect", "introduce"};
  line.completion_position = 1;
  line.insert_text("i", NO_EDIT_KIND);
  EXPECT_TRUE(line.completions.empty());
  EXPECT_EQ(line.completion_position, 0u);
}

// The range runs between cursor and anchor in either order, and the cursor ends at its lower end:
// cursor 5 with anchor 2 removes "cde" and leaves the cursor at 2. The anchor is dropped even when
// nothing is deleted.
TEST(InputLine, DeleteSelection) {
  const struct {
    const char* name;
    uint64_t cursor;
    std::optional<uint64_t> anchor;
    bool deleted;
    const char* text;
    uint64_t cursor_after;
  } cases[] = {
      {"no anchor", 2, std::nullopt, false, "abcdef", 2},
      {"anchor at the cursor", 2, 2, false, "abcdef", 2},
      {"anchor after the cursor", 1, 3, true, "adef", 1},
      {"anchor before the cursor", 5, 2, true, "abf", 2},
      // Nothing sets the anchor; one past the text deletes to the end.
      {"anchor past the text", 4, 99, true, "abcd", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputLine line = typed("zz");
    // Gives the line an error first, so the last check can tell a real deletion, which clears it,
    // from a call that deletes nothing and must leave it.
    ASSERT_FALSE(line.submit().has_value());
    line.text = "abcdef";
    line.cursor = c.cursor;
    line.selection_anchor = c.anchor;
    EXPECT_EQ(line.delete_selection(), c.deleted);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.cursor, c.cursor_after);
    EXPECT_FALSE(line.selection_anchor.has_value());
    EXPECT_EQ(line.last_error.has_value(), !c.deleted);
  }
}

// A submit leaves text and cursor in place, so emptying the line is a separate step, reset. The
// history keeps both the typed spelling and the canonical one.
TEST(InputLine, SuccessfulSubmitRecordsTheCanonicalText) {
  InputLine line = typed("WEATHER  Rain");
  line.navigation_position = 5;
  auto submitted = line.submit();
  ASSERT_TRUE(submitted.has_value());
  EXPECT_EQ(submitted->input, "WEATHER  Rain");
  EXPECT_EQ(submitted->canonical, "weather rain");
  ASSERT_EQ(line.history.size(), 1u);
  EXPECT_EQ(line.history[0], (HistoryEntry{"WEATHER  Rain", "weather rain", std::nullopt}));
  EXPECT_EQ(line.text, "WEATHER  Rain");
  EXPECT_EQ(line.cursor, 13u);
  EXPECT_EQ(line.navigation_position, 0u);
  EXPECT_FALSE(line.last_error.has_value());
}

// A failure is recorded in the history too, with a message in place of the canonical text, and
// takes no undo snapshot. The empty line counts as a failed submit as well.
TEST(InputLine, FailedSubmitKeepsTheLine) {
  const struct {
    const char* text;
    CommandErrorKind kind;
  } cases[] = {
      {"foo", CommandErrorKind::unknown_verb},
      {"", CommandErrorKind::missing_verb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    InputLine line = typed(c.text);
    const size_t undo = line.undo.size();
    auto submitted = line.submit();
    ASSERT_FALSE(submitted.has_value());
    EXPECT_EQ(submitted.error().kind, c.kind);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.cursor, std::string(c.text).size());
    ASSERT_TRUE(line.last_error.has_value());
    EXPECT_EQ(*line.last_error, submitted.error());
    EXPECT_EQ(line.undo.size(), undo);
    ASSERT_EQ(line.history.size(), 1u);
    EXPECT_EQ(line.history[0], (HistoryEntry{c.text, std::nullopt, submitted.error().message}));
  }
}

// The message is held twice, in last_error and in the latest history entry, and both copies must
// change together.
TEST(InputLine, ErrorDetailsReplaceTheEnglishMessage) {
  InputLine line = typed("food");
  ASSERT_FALSE(line.submit().has_value());
  line.attach_error_details("A required argument is missing at bytes 4-4.");
  EXPECT_EQ(line.last_error->message, "A required argument is missing at bytes 4-4.");
  EXPECT_EQ(line.history.back().error, "A required argument is missing at bytes 4-4.");
}

// The older failure of "food" is still in the history when the details arrive, so they must not be
// attached to it once a later submit has succeeded.
TEST(InputLine, ErrorDetailsAfterASuccessAreDropped) {
  InputLine line = typed("food");
  ASSERT_FALSE(line.submit().has_value());
  line.reset();
  line.insert_text("status", NO_EDIT_KIND);
  ASSERT_TRUE(line.submit().has_value());
  const std::vector<HistoryEntry> history = line.history;
  line.attach_error_details("details");
  EXPECT_EQ(line.history, history);
  EXPECT_FALSE(line.last_error.has_value());
}

// Fields that typing and submitting do not fill are set by hand, so that a reset which skipped one
// of them would be noticed.
TEST(InputLine, ResetKeepsOnlyTheHistory) {
  InputLine line = typed("foo");
  ASSERT_FALSE(line.submit().has_value());
  line.selection_anchor = 1;
  line.redo.push_back(UndoSnapshot{});
  line.navigation_position = 2;
  line.saved_line = "x";
  line.completions = {"follow"};
  line.completion_position = 1;
  const std::vector<HistoryEntry> history = line.history;
  line.reset();
  EXPECT_TRUE(line.text.empty());
  EXPECT_EQ(line.cursor, 0u);
  EXPECT_FALSE(line.selection_anchor.has_value());
  EXPECT_TRUE(line.undo.empty());
  EXPECT_TRUE(line.redo.empty());
  EXPECT_EQ(line.last_edit_kind, NO_EDIT_KIND);
  EXPECT_FALSE(line.last_error.has_value());
  EXPECT_EQ(line.navigation_position, 0u);
  EXPECT_FALSE(line.saved_line.has_value());
  EXPECT_TRUE(line.completions.empty());
  EXPECT_EQ(line.completion_position, 0u);
  EXPECT_EQ(line.history, history);
}

}  // namespace
}  // namespace velmora::terminal_ui
