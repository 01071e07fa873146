#pragma once
// The terminal's command line: the text being edited, its undo snapshots and the history of
// every submitted line. Every terminal command enters through it. Offsets are bytes into UTF-8
// text and always lie on character boundaries: insertions add whole texts and deletions cut
// between offsets that were boundaries.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_error.h"
#include "result.h"

namespace velmora::terminal_ui {

using command::CommandError;

// Recorded edits of the same kind share one snapshot; this kind never shares.
inline constexpr uint8_t NO_EDIT_KIND = 255;
inline constexpr size_t MAX_UNDO_SNAPSHOTS = 100;

// The line as it was before an edit.
struct UndoSnapshot {
  std::optional<uint64_t> selection_anchor;
  std::string text;
  std::optional<CommandError> error;
  uint64_t cursor = 0;
  friend bool operator==(const UndoSnapshot&, const UndoSnapshot&) = default;
};

// One submitted line: the canonical text when it parsed, otherwise the error text (first the
// English message, later the localised details).
struct HistoryEntry {
  std::string input;
  std::optional<std::string> canonical;
  std::optional<std::string> error;
  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// What a successful submission returns: the line as typed and the text to execute.
struct Submission {
  std::string input;
  std::string canonical;
};

struct InputLine {
  // The selection is the bytes between the anchor and the cursor; no anchor, or one equal to the
  // cursor, is no selection.
  std::optional<uint64_t> selection_anchor;
  std::string text;
  std::vector<UndoSnapshot> undo;  // oldest first, at most MAX_UNDO_SNAPSHOTS
  std::vector<UndoSnapshot> redo;
  // One entry per submission, oldest first. It only grows while the terminal lives and is not
  // saved.
  std::vector<HistoryEntry> history;
  std::optional<CommandError> last_error;  // of the last failed submission, until the next edit
  uint64_t cursor = 0;
  uint8_t last_edit_kind = NO_EDIT_KIND;
  // History navigation and completion state; nothing in this system moves them yet beyond
  // clearing them.
  uint64_t navigation_position = 0;
  std::optional<std::string> saved_line;
  std::vector<std::string> completions;
  uint64_t completion_position = 0;

  // Records the line before an edit of `kind`: a new snapshot unless the last recorded edit had
  // the same kind (255 always gets one), the oldest dropped when 100 are held. The redo list is
  // emptied and the kind remembered even when no snapshot is added.
  void record_undo(uint8_t kind);

  // Replaces the selection with `inserted` and leaves the cursor behind it; clears the last
  // error and the completion list. An empty text changes nothing at all.
  void insert_text(std::string_view inserted, uint8_t kind);

  // Deletes the selected bytes and reports whether there were any; the anchor is cleared either
  // way. Records no snapshot.
  bool delete_selection();

  // Parses the whole text and appends it to the history, with its canonical text or its error.
  // The text, cursor, selection and snapshots stay as they are.
  Result<Submission, CommandError> submit();

  // The localised details of the last parse error replace its message, and the error text of
  // the newest history entry when that entry did not parse. Otherwise they are dropped.
  void attach_error_details(std::string details);

  // Returns every field to a new line's state except the history, which keeps every entry.
  void reset();
};

}  // namespace velmora::terminal_ui
