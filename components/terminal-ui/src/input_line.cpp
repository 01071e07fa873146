#include "input_line.h"

#include <algorithm>
#include <utility>

#include "canonical_text.h"
#include "command_parser.h"

namespace velmora::terminal_ui {

void InputLine::record_undo(uint8_t kind) {
  if (kind == NO_EDIT_KIND || kind != last_edit_kind) {
    if (undo.size() >= MAX_UNDO_SNAPSHOTS) undo.erase(undo.begin());
    undo.push_back(UndoSnapshot{selection_anchor, text, last_error, cursor});
  }
  redo.clear();
  last_edit_kind = kind;
}

void InputLine::insert_text(std::string_view inserted, uint8_t kind) {
  if (inserted.empty()) return;
  record_undo(kind);
  delete_selection();
  // Only these operations move the cursor, and they keep it within the text; the clamp keeps a
  // hand-set cursor from reaching past the end.
  const size_t at = std::min<uint64_t>(cursor, text.size());
  text.insert(at, inserted);
  cursor = at + inserted.size();
  last_error.reset();
  completions.clear();
  completion_position = 0;
}

bool InputLine::delete_selection() {
  const std::optional<uint64_t> anchor = selection_anchor;
  selection_anchor.reset();
  if (!anchor || *anchor == cursor) return false;
  // Nothing in the system sets the anchor; a hand-set one past the text deletes to its end.
  const size_t start = std::min<uint64_t>(std::min(*anchor, cursor), text.size());
  const size_t end = std::min<uint64_t>(std::max(*anchor, cursor), text.size());
  text.erase(start, end - start);
  cursor = start;
  last_error.reset();
  return true;
}

Result<Submission, CommandError> InputLine::submit() {
  auto parsed = command::parse_command(text);
  if (!parsed) {
    history.push_back(HistoryEntry{text, std::nullopt, parsed.error().message});
    last_error = parsed.error();
    return Fail{parsed.error()};
  }
  std::string canonical = parsed->fmt();
  history.push_back(HistoryEntry{text, canonical, std::nullopt});
  last_error.reset();
  navigation_position = 0;
  return Submission{text, std::move(canonical)};
}

void InputLine::attach_error_details(std::string details) {
  if (last_error) last_error->message = details;
  if (!history.empty() && !history.back().canonical) history.back().error = std::move(details);
}

void InputLine::reset() {
  InputLine fresh;
  fresh.history = std::move(history);
  // Swapped rather than assigned, so the old text's buffer leaves with `fresh`.
  std::swap(*this, fresh);
}

}  // namespace velmora::terminal_ui
