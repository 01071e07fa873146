#include "save_envelope.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "encoding/compact_codec.h"
#include "legacy_causal.h"
#include "runner.h"
#include "save_records.h"
#include "scenario_context.h"

namespace velmora::app {

namespace {

using records::QueuedWorldCommand;
using sim::CompactReader;
using sim::CompactWriter;

// ---- writing ----

// The envelope is encoded into a small buffer that is handed to the sink whenever it passes this
// size, so the whole envelope is never held at once.
constexpr size_t FLUSH_BYTES = 32 * 1024;

class EnvelopeStream final : public sim::ByteSpill {
 public:
  explicit EnvelopeStream(ByteSink& sink) : sink_(sink) { w_.spill_long_runs(*this, FLUSH_BYTES); }
  EnvelopeStream(const EnvelopeStream&) = delete;
  EnvelopeStream& operator=(const EnvelopeStream&) = delete;

  // A text or byte string of a chunk or more (a snapshot, a colony record's text of hundreds of
  // megabytes) goes to the sink where it lies, never copied into the buffer.
  CompactWriter& w() { return w_; }
  bool failed() const { return failed_; }

  // Passes the buffer on once it has grown past a chunk.
  void settle() {
    if (w_.bytes().size() >= FLUSH_BYTES) flush();
  }
  // The buffer's room is kept from one chunk to the next.
  void flush() {
    std::vector<uint8_t> bytes = std::move(w_).take();
    spill(bytes);
    w_ = CompactWriter(std::move(bytes));
    w_.spill_long_runs(*this, FLUSH_BYTES);
  }
  void spill(std::span<const uint8_t> bytes) override {
    if (!failed_ && !bytes.empty() && !sink_.write(bytes)) failed_ = true;
  }

 private:
  ByteSink& sink_;
  CompactWriter w_;
  bool failed_ = false;
};

// The saved form of a store, record by record from its iterator, archived ones included.
void write_store(EnvelopeStream& out, const causality::CausalStore& store) {
  causality::write_causal_store(out.w(), store, [&] {
    out.settle();
    return !out.failed();
  });
}

// A map in ascending key order, passed on entry by entry.
template <class V, class WriteValue>
void write_map(EnvelopeStream& out, const std::map<uint32_t, V>& map, WriteValue write_value) {
  out.w().write_length(map.size());
  for (const auto& [key, value] : map) {
    out.w().write_unsigned(key);
    write_value(value);
    out.settle();
    if (out.failed()) return;
  }
}

template <class V>
void write_value_map(EnvelopeStream& out, const std::map<uint32_t, V>& map) {
  write_map(out, map, [&](const V& value) { sim::compact_write(out.w(), value); });
}

// Walks a record's field list into the stream; a list of commands is passed on command by
// command, so a long replay log is never held whole, and a long text or byte string goes to the
// sink where it lies.
class StreamedFieldWriter {
 public:
  explicit StreamedFieldWriter(EnvelopeStream& out) : out_(out) {}
  template <class T>
  void operator()(const T& value) {
    sim::compact_write(out_.w(), value);
  }
  template <class T, class Form>
  void operator()(const T& value, const Form& form) {
    sim::compact_write(out_.w(), value, form);
  }
  void operator()(const std::vector<QueuedWorldCommand>& commands) {
    out_.w().write_length(commands.size());
    for (const QueuedWorldCommand& q : commands) {
      sim::compact_write(out_.w(), q);
      out_.settle();
      if (out_.failed()) return;
    }
  }
  // The count bound is the reader's: the commands are written as any list of them.
  void operator()(const std::vector<QueuedWorldCommand>& commands, LoggedCommands) {
    (*this)(commands);
  }

 private:
  EnvelopeStream& out_;
};

// A log is always written, present; an absent one reads as none.
void write_replay_log(EnvelopeStream& out, const ReplayLog& log) {
  out.w().write_presence(true);
  StreamedFieldWriter v(out);
  sim::CompactFields<ReplayLog>::visit(v, const_cast<ReplayLog&>(log));
}

// ---- reading ----

// Keeps the last value of a repeated key. Every map a save holds is keyed by colony id, and a
// site never holds more than MAX_COLONIES colonies (none is ever removed), so a longer map is
// refused at its count, repeated keys or not.
template <class V, class ReadValue>
void read_map(CompactReader& r, std::map<uint32_t, V>& out, ReadValue read_value) {
  out.clear();
  const uint64_t count = r.read_length();
  if (r.failed()) return;
  if (count > sim::MAX_COLONIES) {
    r.fail(sim::EncodingError::DecodeRejected);
    return;
  }
  // A tree node holds its entry and about four pointers' worth of links and colour.
  if (!r.charge(count, sizeof(std::pair<const uint32_t, V>) + 4 * sizeof(void*))) return;
  for (uint64_t i = 0; i < count && !r.failed(); ++i) {
    const uint32_t key = r.read_unsigned<uint32_t>();
    V value{};
    read_value(r, value);
    if (r.failed()) return;
    out.insert_or_assign(key, std::move(value));
  }
}

// The fields read by one attempt. A layout that the schema names builds its causal stores as it
// reads them, so a body is walked once; the newest layout, reading a newer schema only to learn
// whether the body would read, passes over them.
struct Draft {
  NativeSaveEnvelope env;
  uint16_t layout = 0;
  std::span<const uint8_t> body;  // all the input the reader reads; empty for a window
  // Read through a window: the byte fields, copied out of it, for the envelope to keep.
  std::shared_ptr<std::vector<std::vector<uint8_t>>> kept;
  PartBytes parts = PartBytes::Copied;
  std::optional<LegacyCausalList> legacy_active;
  std::map<uint32_t, LegacyCausalList> legacy_dormant;
  // Why a list was refused at its count, in the words a load tells its user; empty otherwise.
  std::string count_refused;

  bool builds_stores() const { return env.schema == layout; }
  // A body that will not be kept needs no parts read.
  bool streams_parts() const {
    return kept && parts == PartBytes::ReadAsTheyStream && builds_stores();
  }
};

// A byte field: a view of the body, or through a window a copy that the envelope keeps.
std::span<const uint8_t> read_blob(CompactReader& r, Draft& d) {
  if (!r.windowed()) return r.read_byte_view();
  d.kept->push_back(r.read_byte_copy());
  return d.kept->back();
}

// A byte field that holds a part of the session: its bytes, or, when the load asks for it, what
// `decode` reads of them as they stream past (see StreamedRead), charging what it builds to the
// budget in force as the rest of the body is charged. Memory running out on the way goes on to
// the load, which tells it as such: it is not the budget that ran out.
template <class T, class Decode>
void read_part(CompactReader& r, Draft& d, std::optional<std::span<const uint8_t>>& bytes,
               std::optional<StreamedRead<T>>& streamed, Decode decode) {
  if (!d.streams_parts()) {
    bytes = read_blob(r, d);
    return;
  }
  const std::optional<size_t> length = r.read_counted_length();
  if (length) streamed = StreamedRead<T>{decode(r, *length)};
}

void read_snapshot(CompactReader& r, Draft& d) {
  std::optional<std::span<const uint8_t>> bytes;
  read_part(r, d, bytes, d.env.streamed_snapshot,
            [](CompactReader& in, size_t length) { return sim::read_save_snapshot(in, length); });
  if (bytes) d.env.world_snapshot = *bytes;
}

void read_notebook(CompactReader& r, Draft& d) {
  std::optional<std::span<const uint8_t>> bytes;
  read_part(r, d, bytes, d.env.streamed_notebook, [](CompactReader& in, size_t length) {
    return terminal_ui::Notebook::decode(in, length);
  });
  if (bytes) d.env.notebook = *bytes;
}

void read_ecosystem(CompactReader& r, Draft& d) {
  if (!r.read_presence()) return;
  read_part(r, d, d.env.ecosystem, d.env.streamed_ecosystem, [](CompactReader& in, size_t length) {
    return sim::EcosystemSession::decode(in, length);
  });
}

void read_store(CompactReader& r, const Draft& d, causality::CausalStore& store) {
  if (d.builds_stores()) {
    causality::read_causal_store(r, d.body, store);
  } else {
    causality::skip_causal_store(r);
  }
}

template <class V>
void read_value_map(CompactReader& r, std::map<uint32_t, V>& out) {
  read_map(r, out, [](CompactReader& rr, V& value) { sim::compact_read(rr, value); });
}

// Reads a replay log's first command as far as its setup's length: its fields as compact_read
// reads them, and of the command only its kind and, for a setup, the setup's length.
class LogHeadingReader {
 public:
  explicit LogHeadingReader(CompactReader& r) : r_(r) {}
  template <class T>
  void operator()(T& value) {
    sim::compact_read(r_, value);
  }
  template <class T, class Form>
  void operator()(T& value, const Form& form) {
    sim::compact_read(r_, value, form);
  }
  void operator()(records::WorldCommand& command) {
    const uint32_t kind = r_.read_variant_index(std::variant_size_v<decltype(command.form)>);
    if (kind == static_cast<uint32_t>(records::WorldCommandKind::ReplayScenario)) {
      setup_length_ = r_.read_length();
    }
  }
  // The setup's length; 0 for any other command.
  uint64_t setup_length() const { return setup_length_; }

 private:
  CompactReader& r_;
  uint64_t setup_length_ = 0;
};

// Walks a record's field list as compact_read does, but a list kept within a bound (see
// ChartListOf) has its count looked at first: past the bound, the read is refused there with
// the text that says which list and what count, and no element is read. So is a replay log whose
// first command heads it as a setup does (sequence 0, the setup's origin) with a setup longer
// than a setup may be.
class BoundedListReader {
 public:
  BoundedListReader(CompactReader& r, std::string& refused) : r_(r), refused_(refused) {}
  template <class T>
  void operator()(T& value) {
    if (!r_.failed()) sim::compact_read(r_, value);
  }
  template <class T, class Form>
  void operator()(T& value, const Form& form) {
    if (r_.failed()) return;
    if constexpr (requires { count_refusal(form, uint64_t{}); }) {
      if (!count_within(form)) return;
    }
    if constexpr (std::is_same_v<Form, LoggedCommands>) {
      if (!setup_within_bound()) return;
    }
    sim::compact_read(r_, value, form);
  }

 private:
  // Reads the count ahead, and goes back to it when it is within the bound.
  template <class Form>
  bool count_within(const Form& form) {
    const size_t start = r_.position();
    const CompactReader::Hold hold(r_, start);
    const uint64_t count = r_.read_length();
    if (r_.failed()) return false;
    if (count > list_bound(form)) {
      refused_ = count_refusal(form, count);
      r_.fail(sim::EncodingError::DecodeRejected);
      return false;
    }
    r_.rewind(start);
    return true;
  }

  // Reads the log's count and its first command ahead, and goes back to the count unless the
  // command is a setup heading the log and past its bound. A setup anywhere else is refused for
  // its field as its length is read.
  bool setup_within_bound() {
    const size_t start = r_.position();
    const CompactReader::Hold hold(r_, start);
    if (r_.read_length() > 0) {
      QueuedWorldCommand first;
      LogHeadingReader heading(r_);
      sim::CompactFields<QueuedWorldCommand>::visit(heading, first);
      if (r_.failed()) return false;
      if (first.sequence == 0 && first.origin == records::ORIGIN_SCENARIO_PROLOGUE &&
          heading.setup_length() > SCENARIO_PAYLOAD_MAX) {
        refused_ = replay_invalid_message(ReplayError{ReplayError::ScenarioTooLarge{}});
        r_.fail(sim::EncodingError::DecodeRejected);
        return false;
      }
    }
    if (r_.failed()) return false;
    r_.rewind(start);
    return true;
  }

  CompactReader& r_;
  std::string& refused_;
};

// A record whose lists are kept within bounds, its refusal told by the list it names.
template <class T>
void read_bounded(CompactReader& r, Draft& d, T& value) {
  BoundedListReader v(r, d.count_refused);
  sim::CompactFields<T>::visit(v, value);
}

// A log of a schema this build does not replay is refused for that, whatever its length, as a
// load checks the schema first.
void read_replay_log(CompactReader& r, Draft& d) {
  d.env.replay_log.reset();
  if (!r.read_presence()) return;
  ReplayLog log;
  read_bounded(r, d, log);
  if (!r.failed()) {
    d.env.replay_log = std::move(log);
  } else if (!d.count_refused.empty() && log.schema != REPLAY_SCHEMA) {
    d.count_refused =
        replay_invalid_message(ReplayError{ReplayError::UnsupportedSchema{log.schema}});
  }
}

using FieldReader = void (*)(CompactReader&, Draft&);
using FieldWriter = void (*)(EnvelopeStream&, const SessionToSave&);

// Present in layouts [since, until); layout 0 is the bare form. Fields of the written layout
// have a writer; the writers' settle() calls pass the buffer on where a long field ends.
struct EnvelopeField {
  const char* name;
  uint16_t since;
  uint16_t until;
  FieldReader read;
  FieldWriter write;  // null for a field that only older layouts hold
};
constexpr uint16_t OPEN = ENVELOPE_SCHEMA + 1;

// Every field of every layout once, in wire order, each with its reader and its writer. A
// shipped row's layouts and bytes never change.
// The schema comes first.
constexpr EnvelopeField ENVELOPE_FIELDS[] = {
    {"schema", 1, OPEN,
     [](CompactReader& r, Draft& d) { d.env.schema = r.read_unsigned<uint16_t>(); },
     [](EnvelopeStream& out, const SessionToSave&) { out.w().write_unsigned(ENVELOPE_SCHEMA); }},
    {"saved_at_ms", 1, OPEN,
     [](CompactReader& r, Draft& d) { sim::compact_read(r, d.env.saved_at_ms); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       sim::compact_write(out.w(), s.runner.clocks.unix_time_ms());
     }},
    {"world_snapshot", 0, OPEN, read_snapshot,
     [](EnvelopeStream& out, const SessionToSave& s) {
       out.w().write_byte_string(s.world_snapshot);
     }},
    {"notebook", 0, OPEN, read_notebook,
     [](EnvelopeStream& out, const SessionToSave& s) {
       out.w().write_byte_string(s.notebook);
       out.settle();
     }},
    {"replay_log", 8, OPEN, read_replay_log,
     [](EnvelopeStream& out, const SessionToSave& s) {
       write_replay_log(out, s.runner.replay_log);
     }},
    {"causal_store", 7, OPEN,
     [](CompactReader& r, Draft& d) { read_store(r, d, d.env.causal_store); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       write_store(out, s.runner.causal.active_store);
     }},
    {"legacy_causal_list", 2, 7,
     [](CompactReader& r, Draft& d) {
       LegacyCausalList list;
       decode_legacy_causal_list(r, list);
       d.legacy_active = std::move(list);
     },
     nullptr},
    {"causal_store_intact", 8, OPEN,
     [](CompactReader& r, Draft& d) { sim::compact_read(r, d.env.causal_store_intact); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       sim::compact_write(out.w(), s.runner.causal_store_intact);
     }},
    {"dormant_causal_stores", 7, OPEN,
     [](CompactReader& r, Draft& d) {
       read_map(
           r, d.env.dormant_causal_stores,
           [&d](CompactReader& rr, causality::CausalStore& store) { read_store(rr, d, store); });
     },
     [](EnvelopeStream& out, const SessionToSave& s) {
       write_map(out, s.runner.causal.dormant_stores,
                 [&](const causality::CausalStore& store) { write_store(out, store); });
     }},
    {"legacy_dormant_causal_lists", 6, 7,
     [](CompactReader& r, Draft& d) { read_map(r, d.legacy_dormant, decode_legacy_causal_list); },
     nullptr},
    {"dormant_causal_flags", 8, OPEN,
     [](CompactReader& r, Draft& d) { read_value_map(r, d.env.dormant_causal_flags); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       write_value_map(out, s.runner.dormant_causal_flags);
     }},
    {"dormant_event_watermarks", 6, OPEN,
     [](CompactReader& r, Draft& d) { read_value_map(r, d.env.dormant_event_watermarks); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       write_value_map(out, s.runner.causal.dormant_watermarks);
       out.settle();
     }},
    {"active_colony_id", 3, OPEN,
     [](CompactReader& r, Draft& d) { sim::compact_read(r, d.env.active_colony_id); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       sim::compact_write(out.w(), s.runner.active_colony_id);
     }},
    {"active_lineage", 3, OPEN,
     [](CompactReader& r, Draft& d) { sim::compact_read(r, d.env.active_lineage); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       sim::compact_write(out.w(), s.runner.active_lineage);
     }},
    {"active_introduced", 3, OPEN,
     [](CompactReader& r, Draft& d) { sim::compact_read(r, d.env.active_introduced); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       sim::compact_write(out.w(), s.runner.active_introduced);
     }},
    {"next_colony_id", 3, OPEN,
     [](CompactReader& r, Draft& d) { sim::compact_read(r, d.env.next_colony_id); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       sim::compact_write(out.w(), s.runner.next_colony_id);
     }},
    {"colony_records", 3, OPEN,
     [](CompactReader& r, Draft& d) { read_value_map(r, d.env.colony_records); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       write_map(out, s.runner.colony_records, [&](const ColonyRecord& record) {
         StreamedFieldWriter v(out);
         sim::CompactFields<ColonyRecord>::visit(v, const_cast<ColonyRecord&>(record));
       });
     }},
    {"ecosystem", 4, OPEN, read_ecosystem,
     [](EnvelopeStream& out, const SessionToSave& s) {
       out.w().write_presence(s.ecosystem.has_value());
       if (s.ecosystem) out.w().write_byte_string(*s.ecosystem);
       out.settle();
     }},
    {"scenario", 5, OPEN, [](CompactReader& r, Draft& d) { sim::compact_read(r, d.env.scenario); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       out.w().write_presence(s.runner.scenario.has_value());
       if (s.runner.scenario) sim::compact_write(out.w(), *s.runner.scenario);
     }},
    {"chart_history", 9, OPEN,
     [](CompactReader& r, Draft& d) { read_bounded(r, d, d.env.chart_history); },
     [](EnvelopeStream& out, const SessionToSave& s) {
       sim::compact_write(out.w(), s.runner.chart_history);
     }},
    {"dormant_chart_histories", 9, OPEN,
     [](CompactReader& r, Draft& d) {
       read_map(r, d.env.dormant_chart_histories,
                [&d](CompactReader& rr, Charts& charts) { read_bounded(rr, d, charts); });
     },
     [](EnvelopeStream& out, const SessionToSave& s) {
       write_value_map(out, s.runner.dormant_chart_histories);
     }},
};

constexpr bool in_layout(const EnvelopeField& f, uint16_t layout) {
  return f.since <= layout && layout < f.until;
}

// The written layout is the newest: every field it holds has a writer.
constexpr bool every_written_field_has_a_writer() {
  for (const EnvelopeField& f : ENVELOPE_FIELDS) {
    if (in_layout(f, ENVELOPE_SCHEMA) && f.write == nullptr) return false;
  }
  return true;
}
static_assert(every_written_field_has_a_writer());

// The record a layout starts from: the values of the fields it does not carry.
Draft layout_defaults(uint16_t layout) {
  Draft d;
  d.layout = layout;
  d.env.schema = layout;
  // Layout 7 kept its stores whole but had no flag for them.
  d.env.causal_store_intact = layout == 7;
  return d;
}

// Old-data repairs, once a layout is accepted: the legacy lists are migrated.
Result<Unit, sim::EncodingError> after_load(uint16_t layout, Draft& d) {
  if (layout == 7) {
    for (const auto& entry : d.env.dormant_causal_stores) {
      d.env.dormant_causal_flags[entry.first] = true;
    }
  }
  if (d.legacy_active)
    d.env.causal_store = migrate_legacy_causal_records(std::move(*d.legacy_active));
  for (auto& [id, list] : d.legacy_dormant) {
    d.env.dormant_causal_flags[id] = false;
    d.env.dormant_causal_stores.insert_or_assign(id,
                                                 migrate_legacy_causal_records(std::move(list)));
  }
  return Unit{};
}

LayoutRead no_match(sim::EncodingError e) {
  LayoutRead out;
  out.kind = LayoutRead::Kind::NoMatch;
  out.error = e;
  return out;
}

LayoutRead refused(sim::EncodingError e, const char* field, std::string count_refused) {
  LayoutRead out;
  out.kind = LayoutRead::Kind::Refused;
  out.error = e;
  out.field = field;
  out.count_refused = std::move(count_refused);
  return out;
}

// Reads the body from `r`: over `body` itself, or, with `body` empty, through a window.
LayoutRead decode_layout(uint16_t layout, CompactReader& r, std::span<const uint8_t> body,
                         PartBytes parts) {
  Draft d = layout_defaults(layout);
  d.body = body;
  d.parts = parts;
  if (r.windowed()) d.kept = std::make_shared<std::vector<std::vector<uint8_t>>>();
  const char* failed_in = "";
  for (const EnvelopeField& f : ENVELOPE_FIELDS) {
    if (in_layout(f, layout)) f.read(r, d);
    if (r.failed()) {
      failed_in = f.name;
      break;
    }
    // Every layout but the bare form opens with its schema: a layout the schema rules out (all
    // but the one it names, and the newest for any newer schema) is passed at once, so a body is
    // walked to its end by one layout at most.
    if (&f == &ENVELOPE_FIELDS[0] && layout != 0 && d.env.schema != layout &&
        !(layout == ENVELOPE_SCHEMA && d.env.schema > ENVELOPE_SCHEMA)) {
      return no_match(sim::EncodingError::DecodeRejected);
    }
  }
  if (auto err = r.finish()) {
    // A body that names this layout and holds a value the layout refuses is this layout's, and
    // refused: read as another, it would only fail for a false cause. A value that does not read
    // at all (the body ends, a varint or flag is malformed) may still be another layout's.
    if (*err == sim::EncodingError::DecodeRejected && layout != 0 && d.env.schema == layout) {
      return refused(*err, failed_in, std::move(d.count_refused));
    }
    return no_match(*err);
  }
  if (layout != 0 && d.env.schema != layout) {
    if (layout == ENVELOPE_SCHEMA && d.env.schema > ENVELOPE_SCHEMA) {
      LayoutRead out;
      out.kind = LayoutRead::Kind::Unsupported;
      out.schema = d.env.schema;
      return out;
    }
    return no_match(sim::EncodingError::DecodeRejected);
  }
  d.env.schema = layout;
  if (auto repaired = after_load(layout, d); !repaired) return no_match(repaired.error());
  if (d.kept) d.env.body = std::move(d.kept);
  LayoutRead out;
  out.kind = LayoutRead::Kind::Decoded;
  out.envelope = std::move(d.env);
  return out;
}

LayoutRead decode_layout(uint16_t layout, std::span<const uint8_t> body) {
  CompactReader r(body);
  return decode_layout(layout, r, body, PartBytes::Copied);
}

LayoutRead decode_layout(uint16_t layout, sim::ByteWindow& body, PartBytes parts) {
  CompactReader r(body);
  return decode_layout(layout, r, {}, parts);
}

}  // namespace

Result<Unit, sim::EncodingError> encode_native_envelope(const SessionToSave& s, ByteSink& sink) {
  EnvelopeStream out(sink);
  for (const EnvelopeField& f : ENVELOPE_FIELDS) {
    if (!in_layout(f, ENVELOPE_SCHEMA)) continue;
    f.write(out, s);
    if (out.failed()) return Fail{sim::EncodingError::BufferFull};
  }
  out.flush();
  if (out.failed()) return Fail{sim::EncodingError::BufferFull};
  return Unit{};
}

LayoutRead decode_native_envelope(std::span<const uint8_t> body) {
  return decode_layout(ENVELOPE_SCHEMA, body);
}

LayoutRead decode_older_layout(uint16_t layout, std::span<const uint8_t> body) {
  if (layout >= ENVELOPE_SCHEMA) return no_match(sim::EncodingError::DecodeRejected);
  return decode_layout(layout, body);
}

LayoutRead decode_native_envelope(sim::ByteWindow& body, PartBytes parts) {
  return decode_layout(ENVELOPE_SCHEMA, body, parts);
}

LayoutRead decode_older_layout(uint16_t layout, sim::ByteWindow& body, PartBytes parts) {
  if (layout >= ENVELOPE_SCHEMA) return no_match(sim::EncodingError::DecodeRejected);
  return decode_layout(layout, body, parts);
}

}  // namespace velmora::app
