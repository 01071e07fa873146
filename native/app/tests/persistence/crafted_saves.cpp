#include "crafted_saves.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

#include "causal_store.h"
#include "notebook.h"
#include "save_records.h"
#include "session_save.h"

namespace velmora::app::test {

namespace {

using causality::CausalRecord;
using causality::RecordTier;
using sim::CompactWriter;

constexpr uint64_t BASE_SEED = 1;

// ---- writing through the field lists ----

// Walks a record's field list writing each field with its codec, except the one at `target`,
// whose bytes `write_target` streams into the body instead.
template <class WriteTarget>
class FieldStreamer {
 public:
  FieldStreamer(CraftedBody& out, const void* target, WriteTarget& write_target)
      : out_(out), target_(target), write_target_(write_target) {}
  template <class T>
  void operator()(T& field) {
    if (static_cast<const void*>(&field) == target_) {
      write_target_();
    } else {
      sim::compact_write(out_.w(), field);
    }
    out_.settle();
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    if (static_cast<const void*>(&field) == target_) {
      write_target_();
    } else {
      sim::compact_write(out_.w(), field, form);
    }
    out_.settle();
  }

 private:
  CraftedBody& out_;
  const void* target_;
  WriteTarget& write_target_;
};

template <class T, class WriteTarget>
void write_fields(CraftedBody& out, T& value, const void* target, WriteTarget write_target) {
  FieldStreamer<WriteTarget> v(out, target, write_target);
  if constexpr (sim::CompactRecord<T>) {
    value.visit(v);
  } else {
    sim::CompactFields<T>::visit(v, value);
  }
}

// Walks a record's field list writing each field with its codec, except those in `targets`,
// whose bytes `write_target(field)` streams into the body instead.
class ListsStreamer {
 public:
  using Writer = std::function<std::function<void()>(const void*)>;
  ListsStreamer(CraftedBody& out, std::initializer_list<const void*> targets, Writer write_target)
      : out_(out), targets_(targets), write_target_(std::move(write_target)) {}
  template <class T, class... Form>
  void operator()(T& field, const Form&... form) {
    const void* at = &field;
    if (std::find(targets_.begin(), targets_.end(), at) != targets_.end()) {
      write_target_(at)();
    } else {
      sim::compact_write(out_.w(), field, form...);
    }
    out_.settle();
  }

 private:
  CraftedBody& out_;
  std::vector<const void*> targets_;
  Writer write_target_;
};

// A sequence, string or byte string of `count` copies of one element's encoding.
void stream_run(CraftedBody& out, uint64_t count, std::span<const uint8_t> element) {
  out.w().write_length(count);
  out.repeat(element, count);
}

template <class T>
std::vector<uint8_t> encoding_of(const T& value) {
  return sim::to_compact_bytes(value);
}

const std::vector<uint8_t> ONE_LETTER = {'a'};
const std::vector<uint8_t> ZERO_BYTE = {0};

// ---- the envelope ----

struct Replacement {
  BodyField field;
  std::function<void(CraftedBody&)> write;
};

// The base envelope with each replaced field (given in wire order) written in place of its own.
void write_envelope(const BaseSave& base, CraftedBody& out,
                    std::initializer_list<Replacement> replaced) {
  const std::span<const uint8_t> env(base.envelope);
  size_t at = 0;
  for (const Replacement& r : replaced) {
    const ByteRange range = base.walk.fields[index_of(r.field)];
    out.put(env.subspan(at, range.begin - at));
    r.write(out);
    at = range.end;
  }
  out.put(env.subspan(at));
}

// The base envelope with `field` written by `write` in place of its own.
template <class Write>
void replace_field(const BaseSave& base, CraftedBody& out, BodyField field, Write write) {
  write_envelope(base, out, {{field, write}});
}

// ---- causal stores ----

// The head of a store's saved form (causal_store.h): both capacities, both eviction counts,
// next_seq, then the record count. A crafted store keeps the fresh capacities unless it names its
// frame ring's.
void write_store_head(CompactWriter& w, uint64_t next_seq, uint64_t records,
                      uint64_t frame_capacity = causality::DEFAULT_FRAME_CAPACITY) {
  w.write_unsigned(causality::DEFAULT_DIAGNOSTIC_CAPACITY);
  w.write_unsigned(frame_capacity);
  w.write_unsigned(uint64_t{0});
  w.write_unsigned(uint64_t{0});
  w.write_unsigned(next_seq);
  w.write_length(records);
}

// The least record there is: 20 bytes, every list empty.
CausalRecord plain_record(uint64_t seq, RecordTier tier) {
  CausalRecord r;
  r.seq = seq;
  r.tier = tier;
  return r;
}

enum class RecordList : uint8_t { Facts, Causes, Origins, Related, Factors };

// One record of `tier` whose `List` holds `size` copies of the least element of its kind.
template <RecordTier Tier, RecordList List>
void write_record_list(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), 2, 1);
    CausalRecord record = plain_record(1, Tier);
    const void* field = nullptr;
    std::vector<uint8_t> element;
    switch (List) {
      case RecordList::Facts:  // an empty key and false: 3 bytes
        field = &record.facts;
        element = encoding_of(causality::CausalFact{});
        break;
      case RecordList::Causes:  // seq 0: 1 byte
        field = &record.causes;
        element = encoding_of(uint64_t{0});
        break;
      case RecordList::Origins:  // Command(0): 2 bytes
        field = &record.origins;
        element = encoding_of(causality::CauseOrigin::command(0));
        break;
      case RecordList::Related: {  // kind 0, id 0: 2 bytes
        field = &record.related;
        CompactWriter w;
        sim::compact_write(w, records::SubjectRef{}, causality::SubjectForm{});
        element = std::move(w).take();
        break;
      }
      case RecordList::Factors:  // no label, no threshold: 10 bytes
        field = &record.factors;
        element = encoding_of(causality::CausalFactor{});
        break;
    }
    write_fields(o, record, field, [&] { stream_run(o, size, element); });
  });
}

void write_event_name(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), 2, 1);
    CausalRecord record = plain_record(1, RecordTier::Durable);
    write_fields(o, record, &record.event_name, [&] { stream_run(o, size, ONE_LETTER); });
  });
}

// LONG_NAMES_RECORDS durable records in seq order, each named with `size` letters.
void write_long_names(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), LONG_NAMES_RECORDS + 1, LONG_NAMES_RECORDS);
    for (uint64_t seq = 1; seq <= LONG_NAMES_RECORDS; ++seq) {
      CausalRecord record = plain_record(seq, RecordTier::Durable);
      write_fields(o, record, &record.event_name, [&] { stream_run(o, size, ONE_LETTER); });
    }
  });
}

// `size` copies of one least durable record, all with seq 1: in seq order, as none goes down.
void write_tiny_in_order(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), 2, size);
    o.repeat(encoding_of(plain_record(1, RecordTier::Durable)), size);
  });
}

// `size` least frame records, all seq 1, in a frame ring saved with room for every one of them.
void write_tiny_frame_ring(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), 2, size, size);
    o.repeat(encoding_of(plain_record(1, RecordTier::Frame)), size);
  });
}

// `size` least durable records whose seqs go 2, 1, 2, 1, ...: down at every other record.
void write_tiny_out_of_order(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), 3, size);
    std::vector<uint8_t> pair = encoding_of(plain_record(2, RecordTier::Durable));
    const std::vector<uint8_t> high = pair;
    const std::vector<uint8_t> low = encoding_of(plain_record(1, RecordTier::Durable));
    pair.insert(pair.end(), low.begin(), low.end());
    o.repeat(pair, size / 2);
    if (size % 2 != 0) o.put(high);
  });
}

// `size` durable records in seq order, each with every list at MAX_RECORD_LIST copies of the least
// element of its kind: the most a record may hold, about 1.2 MB of body apiece.
void write_full_lists(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), size + 1, size);
    const uint64_t n = causality::MAX_RECORD_LIST;
    CompactWriter related;
    sim::compact_write(related, records::SubjectRef{}, causality::SubjectForm{});
    for (uint64_t seq = 1; seq <= size; ++seq) {
      CausalRecord record = plain_record(seq, RecordTier::Durable);
      // The lists in their record's field order, each written in its turn.
      const auto list = [&](const void* field) -> std::function<void()> {
        if (field == &record.facts) {
          return [&] { stream_run(o, n, encoding_of(causality::CausalFact{})); };
        }
        if (field == &record.causes) return [&] { stream_run(o, n, encoding_of(uint64_t{0})); };
        if (field == &record.origins) {
          return [&] { stream_run(o, n, encoding_of(causality::CauseOrigin::command(0))); };
        }
        if (field == &record.related) return [&] { stream_run(o, n, related.bytes()); };
        return [&] { stream_run(o, n, encoding_of(causality::CausalFactor{})); };
      };
      ListsStreamer v(
          o, {&record.facts, &record.causes, &record.origins, &record.related, &record.factors},
          list);
      record.visit(v);
    }
  });
}

// ARCHIVE_SHAPE_RECORDS durable records in seq order. The oldest ARCHIVE_SHAPE_LONG_RECORDS are
// archived in two blocks, and each carries `size` pairs of causes, one seq in either block, so
// that its encoding, and so its block, is large; the newest are least records.
void write_archive_blocks(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::CausalStore, [&](CraftedBody& o) {
    write_store_head(o.w(), ARCHIVE_SHAPE_RECORDS + 1, ARCHIVE_SHAPE_RECORDS);
    CompactWriter pair;
    pair.write_unsigned(ARCHIVE_SHAPE_CAUSE_A);
    pair.write_unsigned(ARCHIVE_SHAPE_CAUSE_B);
    for (uint64_t seq = 1; seq <= ARCHIVE_SHAPE_RECORDS; ++seq) {
      CausalRecord record = plain_record(seq, RecordTier::Durable);
      if (seq > ARCHIVE_SHAPE_LONG_RECORDS) {
        sim::compact_write(o.w(), record);
        o.settle();
        continue;
      }
      write_fields(o, record, &record.causes, [&] {
        o.w().write_length(2 * size);
        o.repeat(pair.bytes(), size);
      });
    }
  });
}

// ---- the other parts ----

// A replay log naming the world's seed, with `size` copies of a default command.
void write_replay_commands(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::ReplayLog, [&](CraftedBody& o) {
    o.w().write_presence(true);
    ReplayLog log;
    log.seed = base.seed;
    write_fields(o, log, &log.commands,
                 [&] { stream_run(o, size, encoding_of(records::QueuedWorldCommand{})); });
  });
}

// Charts whose pending day samples are `size` zero samples.
void write_pending_charts(CraftedBody& o, uint64_t size) {
  Charts charts;
  write_fields(o, charts, &charts.pending_days,
               [&] { stream_run(o, size, encoding_of(ChartSample{})); });
}

void write_chart_samples(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::ChartHistory,
                [&](CraftedBody& o) { write_pending_charts(o, size); });
}

void write_dormant_chart_samples(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::DormantChartHistories, [&](CraftedBody& o) {
    o.w().write_length(1);
    o.w().write_unsigned(CRAFTED_COLONY_ID);
    write_pending_charts(o, size);
  });
}

// One colony record whose text is `size` letters.
void write_colony_text(CraftedBody& o, uint64_t size) {
  o.w().write_length(1);
  o.w().write_unsigned(CRAFTED_COLONY_ID);
  ColonyRecord record;
  write_fields(o, record, &record.text, [&] { stream_run(o, size, ONE_LETTER); });
}

void write_colony_record_text(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::ColonyRecords,
                [&](CraftedBody& o) { write_colony_text(o, size); });
}

// The whole base envelope, then `size` zero bytes.
void write_trailing_bytes(const BaseSave& base, uint64_t size, CraftedBody& out) {
  write_envelope(base, out, {});
  out.repeat(ZERO_BYTE, size);
}

// A colony record with a text of `size` letters, and then, in the last field, a dormant chart
// history that is counted and keyed but never comes: the body ends where its charts should be.
void write_bad_tail(const BaseSave& base, uint64_t size, CraftedBody& out) {
  write_envelope(base, out,
                 {{BodyField::ColonyRecords, [&](CraftedBody& o) { write_colony_text(o, size); }},
                  {BodyField::DormantChartHistories, [&](CraftedBody& o) {
                     o.w().write_length(1);
                     o.w().write_unsigned(CRAFTED_COLONY_ID);
                   }}});
}

// A notebook blob with `size` empty pins and no watches.
void write_notebook_entries(const BaseSave& base, uint64_t size, CraftedBody& out) {
  replace_field(base, out, BodyField::Notebook, [&](CraftedBody& o) {
    CompactWriter head;
    head.write_unsigned(terminal_ui::NOTEBOOK_SCHEMA);
    head.write_length(size);
    const std::vector<uint8_t> entry = encoding_of(std::string());
    CompactWriter watches;
    watches.write_length(0);
    o.w().write_length(head.bytes().size() + size * entry.size() + watches.bytes().size());
    o.put(head.bytes());
    o.repeat(entry, size);
    o.put(watches.bytes());
  });
}

// ---- the table ----

constexpr RecordTier DURABLE = RecordTier::Durable;
constexpr RecordTier DIAGNOSTIC = RecordTier::Diagnostic;
constexpr RecordTier FRAME = RecordTier::Frame;

// Full sizes fill most of the 1 GiB an envelope may have while the file stays within about a
// megabyte; the benchmark's keep what today's load builds of them within a couple of gigabytes;
// the tests' make a body of at most a few megabytes.
// clang-format off
constexpr CraftedShape SHAPES[] = {
    // name                      counts
    //   full            bench          test     writer
    {"durable-facts",            "facts in one durable record",
       320'000'000,    20'000'000,     100'000, write_record_list<DURABLE, RecordList::Facts>},
    {"durable-causes",           "causes in one durable record",
       960'000'000,    60'000'000,     100'000, write_record_list<DURABLE, RecordList::Causes>},
    {"durable-origins",          "origins in one durable record",
       480'000'000,    30'000'000,     100'000, write_record_list<DURABLE, RecordList::Origins>},
    {"durable-related",          "related subjects in one durable record",
       480'000'000,    30'000'000,     100'000, write_record_list<DURABLE, RecordList::Related>},
    {"durable-factors",          "factors in one durable record",
        96'000'000,     6'000'000,     100'000, write_record_list<DURABLE, RecordList::Factors>},
    {"diagnostic-facts",         "facts in one diagnostic record",
       320'000'000,    20'000'000,     100'000, write_record_list<DIAGNOSTIC, RecordList::Facts>},
    {"diagnostic-causes",        "causes in one diagnostic record",
       960'000'000,    60'000'000,     100'000, write_record_list<DIAGNOSTIC, RecordList::Causes>},
    {"diagnostic-origins",       "origins in one diagnostic record",
       480'000'000,    30'000'000,     100'000, write_record_list<DIAGNOSTIC, RecordList::Origins>},
    {"diagnostic-related",       "related subjects in one diagnostic record",
       480'000'000,    30'000'000,     100'000, write_record_list<DIAGNOSTIC, RecordList::Related>},
    {"diagnostic-factors",       "factors in one diagnostic record",
        96'000'000,     6'000'000,     100'000, write_record_list<DIAGNOSTIC, RecordList::Factors>},
    {"frame-facts",              "facts in one frame record",
       320'000'000,    20'000'000,     100'000, write_record_list<FRAME, RecordList::Facts>},
    {"frame-causes",             "causes in one frame record",
       960'000'000,    60'000'000,     100'000, write_record_list<FRAME, RecordList::Causes>},
    {"frame-origins",            "origins in one frame record",
       480'000'000,    30'000'000,     100'000, write_record_list<FRAME, RecordList::Origins>},
    {"frame-related",            "related subjects in one frame record",
       480'000'000,    30'000'000,     100'000, write_record_list<FRAME, RecordList::Related>},
    {"frame-factors",            "factors in one frame record",
        96'000'000,     6'000'000,     100'000, write_record_list<FRAME, RecordList::Factors>},
    {"replay-log-commands",      "commands in the replay log",
       125'000'000,     8'000'000,     100'000, write_replay_commands},
    {"chart-pending-samples",    "pending day samples of the active colony",
        70'000'000,     5'000'000,     100'000, write_chart_samples},
    {"dormant-chart-pending-samples", "pending day samples of a dormant colony",
        70'000'000,     5'000'000,     100'000, write_dormant_chart_samples},
    {"colony-record-long-text",  "letters in a colony record's text",
       220'000'000,   220'000'000,     100'000, write_colony_record_text},
    {"event-name-long-text",     "letters in a durable record's event name",
       220'000'000,   220'000'000,     100'000, write_event_name},
    {"many-long-event-names",    "letters in each of 20,000 durable records' event names",
        10'240,          10'240,          10, write_long_names},
    {"trailing-bytes",           "zero bytes after the envelope",
       900'000'000,   900'000'000,     100'000, write_trailing_bytes},
    {"bad-tail",                 "letters in a colony record's text before the cut",
       900'000'000,   900'000'000,     100'000, write_bad_tail},
    {"tiny-records-in-order",    "20-byte durable records, all seq 1",
        19'000'000,    19'000'000,      20'000, write_tiny_in_order},
    {"tiny-frame-ring",          "20-byte frame records, all seq 1, the ring as long",
        19'000'000,     4'000'000,      20'000, write_tiny_frame_ring},
    {"tiny-records-out-of-order", "20-byte durable records, seqs 2, 1, 2, 1, ...",
        16'000'000,    16'000'000,      20'000, write_tiny_out_of_order},
    {"archive-blocks",           "pairs of causes in each archived record",
        32'000,          32'000,           5, write_archive_blocks},
    {"notebook-entries",         "empty pins in the notebook",
       900'000'000,   900'000'000,     100'000, write_notebook_entries},
    {"full-record-lists",        "durable records with every list at its bound",
           850,             200,           2, write_full_lists},
};
// clang-format on

}  // namespace

platform::Clocks crafted_clocks() {
  platform::Clocks clocks;
  clocks.unix_time_ms = [] { return CRAFTED_SAVED_AT_MS; };
  clocks.local_now = [] { return std::optional<platform::LocalTime>(); };
  return clocks;
}

Result<BaseSave, std::string> BaseSave::make() {
  return from_runner(Runner::new_default(BASE_SEED, crafted_clocks()));
}

Result<BaseSave, std::string> BaseSave::from_runner(const Runner& runner,
                                                    const terminal_ui::Notebook& notebook) {
  auto container = encode_session(runner, notebook, ENVELOPE_BYTES_MAX);
  if (!container) return Fail{container.error()};
  uint64_t declared = 0;
  for (size_t i = 0; i < 8; ++i) declared |= uint64_t{(*container)[8 + i]} << (8 * i);
  const auto stream = std::span<const uint8_t>(*container).subspan(CONTAINER_HEADER_BYTES);
  const auto length = static_cast<size_t>(declared);
  auto envelope = causality::inflate_bytes(stream, length, length);
  if (!envelope) return Fail{"the base save does not inflate"};
  BaseSave base;
  base.seed = runner.world.site.seed;
  base.container = std::move(*container);
  base.envelope = std::move(*envelope);
  base.walk = walk_envelope(base.envelope);
  if (!base.walk.complete() || base.walk.end != base.envelope.size()) {
    return Fail{"the base envelope does not walk as layout 9"};
  }
  return base;
}

std::span<const CraftedShape> crafted_shapes() { return SHAPES; }

const CraftedShape* find_crafted_shape(std::string_view name) {
  for (const CraftedShape& shape : SHAPES) {
    if (shape.name == name) return &shape;
  }
  return nullptr;
}

Result<CraftedSave, std::string> craft_save(const BaseSave& base, const CraftedShape& shape,
                                            CraftScale scale) {
  auto body = CraftedBody::open();
  if (!body) return Fail{std::string(shape.name) + ": " + body.error()};
  shape.write(base, shape.size(scale), *body);
  return finish_crafted_save(shape.name, std::move(*body));
}

Result<CraftedSave, std::string> finish_crafted_save(std::string_view name, CraftedBody&& body) {
  const uint64_t body_bytes = body.size();
  if (body_bytes > ENVELOPE_BYTES_MAX) {
    return Fail{std::string(name) + ": a body of " + std::to_string(body_bytes) +
                " bytes is more than a container may declare"};
  }
  auto file = std::move(body).finish();
  if (!file) return Fail{std::string(name) + ": " + file.error()};
  return CraftedSave{std::move(*file), body_bytes};
}

}  // namespace velmora::app::test
