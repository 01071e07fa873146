/*
 * Keeps a notebook's pins and watches as two lists of command texts and carries them to and from
 * bytes. Entries are compared as exact text, so recanonicalise() rewrites them into the parser's
 * own form, tying ants, brood and queens to a colony. Adding to a full list drops its oldest
 * entry, while decoding refuses the whole notebook when a limit is passed. Writer and reader must
 * walk the same order: schema, pins, watches.
 */
#include "notebook.h"

#include <algorithm>
#include <variant>

#include "command_parser.h"
#include "encoding/compact.h"

namespace velmora::terminal_ui {
namespace {

using command::Subject;
using command::TargetKind;
using command::TerminalCommand;

bool holds(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool remove_first(std::vector<std::string>& list, std::string_view text) {
  const auto it = std::find(list.begin(), list.end(), text);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// The subject whose id a notebook entry ties to a colony, if the command names one.
Subject* colony_bound_subject(TerminalCommand& command) {
  // The pointer leads into the command itself, so an id changed through it shows in the command's
  // fmt() text. It must not outlive the command.
  auto watched = [](command::WatchTarget& target) -> Subject* {
    if (auto* e = std::get_if<command::WatchTarget::Entity>(&target.form)) return &e->subject;
    if (auto* m = std::get_if<command::WatchTarget::EntityMetric>(&target.form)) return &m->subject;
    return nullptr;
  };
  if (auto* c = std::get_if<command::WatchCommand>(&command.payload)) return watched(c->target);
  if (auto* c = std::get_if<command::UnwatchCommand>(&command.payload)) return watched(c->target);
  if (auto* c = std::get_if<command::PinCommand>(&command.payload)) return &c->subject;
  if (auto* c = std::get_if<command::UnpinCommand>(&command.payload)) return &c->subject;
  return nullptr;
}

// Reads a counted list of texts. A count past the limit is judged on the count: no entry is read,
// and `over_limit` is set. Otherwise every entry is read, so that a damaged entry anywhere reports
// the encoding's error.
std::vector<std::string> read_list(sim::CompactReader& r, bool& over_limit) {
  const uint64_t count = r.read_length();
  std::vector<std::string> list;
  if (r.failed()) return list;
  if (count > MAX_NOTEBOOK_ENTRIES) {
    over_limit = true;
    return list;
  }
  // The count has passed the limit check by now, so a damaged length cannot ask for a huge
  // reservation.
  list.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count && !r.failed(); ++i) list.push_back(r.read_text());
  return list;
}

bool within_limits(const std::vector<std::string>& list) {
  return list.size() <= MAX_NOTEBOOK_ENTRIES &&
         std::all_of(list.begin(), list.end(),
                     [](const std::string& e) { return e.size() <= MAX_NOTEBOOK_ENTRY_BYTES; });
}

void write_list(sim::CompactWriter& w, const std::vector<std::string>& list) {
  w.write_length(list.size());
  for (const std::string& entry : list) w.write_text(entry);
}

}  // namespace

bool Notebook::add(std::vector<std::string>& list, std::string entry) {
  // Both refusals come before the eviction, so a duplicate or oversized entry never costs the list
  // its oldest one. A duplicate also keeps its old place.
  if (holds(list, entry)) return false;
  if (entry.size() > MAX_NOTEBOOK_ENTRY_BYTES) return false;
  if (list.size() >= MAX_NOTEBOOK_ENTRIES) list.erase(list.begin());
  list.push_back(std::move(entry));
  return true;
}

bool Notebook::remove_pin(std::string_view text) { return remove_first(pins, text); }

bool Notebook::remove_watch(std::string_view text) { return remove_first(watches, text); }

std::string canonical_notebook_entry(std::string_view text, uint32_t colony_id) {
  auto parsed = command::parse_command(text);
  // Text that does not parse, or names no such subject, is returned exactly as it was, without
  // reformatting.
  if (!parsed) return std::string(text);
  Subject* subject = colony_bound_subject(*parsed);
  if (subject == nullptr) return std::string(text);
  if (auto* entity = std::get_if<Subject::Entity>(&subject->form)) {
    const bool colony_bound = entity->kind == TargetKind::Ant ||
                              entity->kind == TargetKind::Brood ||
                              entity->kind == TargetKind::Queen;
    // With colony 3, ant id "12" becomes "3/12". An id that already has a slash keeps its colony,
    // so a second pass adds no second prefix.
    if (colony_bound && entity->id.find('/') == std::string::npos)
      entity->id = std::to_string(colony_id) + "/" + entity->id;
  }
  return parsed->fmt();
}

void Notebook::recanonicalise(std::vector<std::string>& list, uint32_t colony_id) {
  std::vector<std::string> old = std::move(list);
  // A moved-from vector has no promised contents, so it is cleared before being refilled.
  list.clear();
  for (std::string& entry : old) {
    std::string current = canonical_notebook_entry(entry, colony_id);
    // The colony prefix can take an entry past the limit that every loader enforces; such an
    // entry keeps the text it had, which was within it.
    if (current.size() > MAX_NOTEBOOK_ENTRY_BYTES) current = std::move(entry);
    // Two entries can become equal here: for colony 3, ids "12" and "3/12" of the same command
    // both end as "3/12". The first one keeps its place and the later one is dropped.
    if (!holds(list, current)) list.push_back(std::move(current));
  }
}

std::vector<uint8_t> Notebook::encode() const {
  sim::CompactWriter w;
  w.write_unsigned(NOTEBOOK_SCHEMA);
  // Both lists have the same layout and carry no label, so only this order tells pins from watches
  // when they are read back.
  write_list(w, pins);
  write_list(w, watches);
  return std::move(w).take();
}

namespace {

// Notebook::decode from a reader of the notebook's bytes.
Result<Notebook, std::string> decode_notebook(sim::CompactReader r) {
  const auto schema = r.read_unsigned<uint16_t>();
  Notebook notebook;
  bool over_limit = false;
  notebook.pins = read_list(r, over_limit);
  if (!over_limit) notebook.watches = read_list(r, over_limit);
  // Encoding errors are reported ahead of the schema and the limits, so damaged bytes are not
  // described as an unsupported schema. Schemas 1 and 2 are read with the same layout.
  if (const auto error = r.finish()) return Fail{std::string(sim::describe(*error))};
  if (schema != 1 && schema != 2)
    return Fail{"unsupported notebook schema " + std::to_string(schema)};
  if (over_limit || !within_limits(notebook.pins) || !within_limits(notebook.watches))
    return Fail{std::string("notebook exceeds its bounded limits")};
  return notebook;
}

}  // namespace

Result<Notebook, std::string> Notebook::decode(std::span<const uint8_t> blob) {
  sim::CompactReader in(blob);
  return decode(in, blob.size());
}

Result<Notebook, std::string> Notebook::decode(sim::CompactReader& in, size_t length) {
  return in.read_stretch(length, 0, decode_notebook);
}

}  // namespace velmora::terminal_ui
