/*
 * Checks the save-building code in four steps, each resting on the one before. The envelope walk
 * is compared with the encoders' own bytes, then the streaming body writer with a body inflated
 * again, then the base session with the real loader. Last, the named shapes are built at test
 * scale, inflated, walked, and compared field by field with the base, and a table of checks keyed
 * by shape name reads the replaced fields back through the codecs. One base save, made on first
 * use, is shared by the tests and stays unchanged.
 */
#include "crafted_saves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "causal_store.h"
#include "envelope_fixtures.h"
#include "long_tests.h"
#include "notebook.h"
#include "save_container.h"
#include "save_records.h"
#include "scenario_context.h"
#include "session_save.h"
#include "support/allocation_counter.h"

namespace velmora::app::test {
namespace {

using causality::CausalRecord;
using causality::RecordTier;
using sim::CompactReader;
using sim::CompactWriter;

// Built once and shared, since the shapes and the spliced bodies start from the same session. A
// failed build is reported in whichever test asks first; later callers get the same empty BaseSave
// with no second report.
const BaseSave& base() {
  static const BaseSave made = [] {
    auto b = BaseSave::make();
    if (!b) {
      ADD_FAILURE() << b.error();
      return BaseSave{};
    }
    return std::move(*b);
  }();
  return made;
}

// The result is a view into `body`, so the body must outlive it. `walk` must come from that same
// body, because its ranges are offsets into it, and `f` must be a field the walk read whole.
std::span<const uint8_t> field_bytes(std::span<const uint8_t> body, const EnvelopeWalk& walk,
                                     BodyField f) {
  const ByteRange r = walk.fields[index_of(f)];
  return body.subspan(r.begin, r.size());
}

// Encodes one value alone. Fields follow one another in the body, so these bytes can be compared
// directly with the slice the walk reports.
template <class T>
std::vector<uint8_t> bytes_of_value(const T& value) {
  return sim::to_compact_bytes(value);
}

// ---- the walk ----

TEST(EnvelopeWalk, FindsEveryFieldWhereTheEncoderPutsIt) {
  const SessionState s = SessionState::full(20);
  const Runner& r = s.runner;
  const std::vector<uint8_t> body = envelope_bytes(s.source());
  const EnvelopeWalk walk = walk_envelope(body);
  ASSERT_TRUE(walk.complete()) << sim::describe(*walk.error);
  // A complete walk may still leave bytes behind it; this shows the encoder wrote nothing after
  // the last field.
  EXPECT_EQ(walk.end, body.size());

  // These four fields are assembled by hand because their layout is more than one value's
  // encoding. The snapshot and the notebook carry a length before their bytes, the ecosystem a
  // presence mark before that, and the dormant stores a count, then each id with its store written
  // raw, with no length of its own.
  CompactWriter snapshot, notebook, ecosystem, dormant_stores;
  snapshot.write_byte_string(s.snapshot);
  notebook.write_byte_string(s.notebook);
  ecosystem.write_presence(true);
  ecosystem.write_byte_string(s.ecosystem);
  dormant_stores.write_length(r.causal.dormant_stores.size());
  for (const auto& [id, store] : r.causal.dormant_stores) {
    dormant_stores.write_unsigned(id);
    dormant_stores.write_raw(causality::encode_causal_store(store));
  }
  const struct {
    BodyField field;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {BodyField::Schema, bytes_of_value(ENVELOPE_SCHEMA)},
      {BodyField::SavedAtMs, bytes_of_value(r.clocks.unix_time_ms())},
      {BodyField::WorldSnapshot, snapshot.bytes()},
      {BodyField::Notebook, notebook.bytes()},
      {BodyField::ReplayLog, bytes_of_value(std::optional<ReplayLog>(r.replay_log))},
      {BodyField::CausalStore, causality::encode_causal_store(r.causal.active_store)},
      {BodyField::CausalStoreIntact, bytes_of_value(r.causal_store_intact)},
      {BodyField::DormantCausalStores, dormant_stores.bytes()},
      {BodyField::DormantCausalFlags, bytes_of_value(r.dormant_causal_flags)},
      {BodyField::DormantEventWatermarks, bytes_of_value(r.causal.dormant_watermarks)},
      {BodyField::ActiveColonyId, bytes_of_value(r.active_colony_id)},
      {BodyField::ActiveLineage, bytes_of_value(r.active_lineage)},
      {BodyField::ActiveIntroduced, bytes_of_value(r.active_introduced)},
      {BodyField::NextColonyId, bytes_of_value(r.next_colony_id)},
      {BodyField::ColonyRecords, bytes_of_value(r.colony_records)},
      {BodyField::Ecosystem, ecosystem.bytes()},
      {BodyField::Scenario, bytes_of_value(r.scenario)},
      {BodyField::ChartHistory, bytes_of_value(r.chart_history)},
      {BodyField::DormantChartHistories, bytes_of_value(r.dormant_chart_histories)},
  };
  // A field added to the layout stops the build here until a case is written for it.
  static_assert(std::size(cases) == BODY_FIELDS);
  for (const auto& c : cases) {
    SCOPED_TRACE(field_name(c.field));
    const std::span<const uint8_t> got = field_bytes(body, walk, c.field);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), c.bytes);
  }
}

TEST(EnvelopeWalk, StopsInsideACutField) {
  const std::vector<uint8_t> body = envelope_bytes(SessionState::full(20).source());
  const EnvelopeWalk whole = walk_envelope(body);
  ASSERT_TRUE(whole.complete());
  // Each cut removes one byte from the end of field i, so the i fields before it are whole and the
  // walk must fail in field i itself. `fields_read` is therefore both the count of whole fields
  // and the index of the one that failed: cutting in the first field gives 0.
  for (size_t i = 0; i < BODY_FIELDS; ++i) {
    SCOPED_TRACE(field_name(static_cast<BodyField>(i)));
    const EnvelopeWalk cut =
        walk_envelope(std::span<const uint8_t>(body).first(whole.fields[i].end - 1));
    EXPECT_EQ(cut.fields_read, i);
    EXPECT_EQ(cut.error, sim::EncodingError::UnexpectedEnd);
  }
}

// ---- the body writer ----

TEST(CraftedBody, WritesWhatItIsGivenInOrderWithoutHoldingIt) {
  // Long enough that holding it would show beside the bound below.
  constexpr uint64_t RUN = velmora::test::long_test_size<uint64_t>(64u << 20, 16u << 20);
  // The two vectors are allocated before the counter starts, so only the writer's own requests are
  // measured.
  const std::vector<uint8_t> head = {7, 8, 9};
  const std::vector<uint8_t> pattern = {1, 2, 3, 4, 5};
  std::vector<uint8_t> file;
  size_t requested = 0;
  {
    const velmora::test::AllocationCounter counter;
    auto body = CraftedBody::open();
    ASSERT_TRUE(body);
    body->put(head);
    // 300 takes two bytes, seven bits each with the lowest first: 300 is 2 * 128 + 44, giving 44 +
    // 128 = 0xAC and then 0x02. It shows that a value written through the compact writer lands
    // between the raw bytes put before it and the repeated run after it.
    body->w().write_unsigned(uint32_t{300});
    body->repeat(pattern, RUN / pattern.size());
    body->w().write_byte(0xEE);
    auto done = std::move(*body).finish();
    ASSERT_TRUE(done) << done.error();
    file = std::move(*done);
    // Read before the body is inflated for checking, which allocates the whole of it and would
    // break the bound.
    requested = counter.bytes();
  }
  // The compressed output and a chunk or two of staging, nowhere near the 64 MiB body.
  EXPECT_LT(requested, size_t{8} << 20);

  ASSERT_GE(file.size(), CONTAINER_HEADER_BYTES);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VLSC");
  // After the four-byte mark come the version in bytes 4 to 7 and the body length in bytes 8 to
  // 15, both least significant byte first.
  uint64_t version = 0, declared = 0;
  for (size_t i = 0; i < 4; ++i) version |= uint64_t{file[4 + i]} << (8 * i);
  for (size_t i = 0; i < 8; ++i) declared |= uint64_t{file[8 + i]} << (8 * i);
  EXPECT_EQ(version, CONTAINER_VERSION);
  // The division drops what does not fill a pattern. For 16 MiB that is 16,777,216 / 5 = 3,355,443
  // runs, or 16,777,215 bytes, and with the 3 bytes of head, 2 of the number and 1 at the end the
  // body is 16,777,221 bytes.
  const uint64_t runs = RUN / pattern.size();
  const uint64_t expected = head.size() + 2 + runs * pattern.size() + 1;
  EXPECT_EQ(declared, expected);
  auto inflated = causality::inflate_bytes(
      std::span<const uint8_t>(file).subspan(CONTAINER_HEADER_BYTES), expected, expected);
  ASSERT_TRUE(inflated);
  ASSERT_EQ(inflated->size(), expected);
  const std::vector<uint8_t>& got = *inflated;
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 5),
            (std::vector<uint8_t>{7, 8, 9, 0xAC, 0x02}));
  // One flag for the whole run, since an expectation for each of millions of bytes would be slow
  // and could flood the log. The loop stops at the first byte that differs.
  bool pattern_holds = true;
  for (uint64_t i = 0; i < runs * pattern.size() && pattern_holds; ++i) {
    // The run starts at offset 5, after three raw bytes and the two-byte number.
    pattern_holds = got[5 + i] == pattern[i % pattern.size()];
  }
  EXPECT_TRUE(pattern_holds);
  EXPECT_EQ(got.back(), 0xEE);
}

// ---- the saves ----

TEST(CraftedSaves, BaseIsARealSaveThatLoads) {
  const BaseSave& b = base();
  auto decoded = decode_save(b.container);
  ASSERT_TRUE(decoded) << decoded.error().message;
  // Shapes that write a replay log take the seed from the base, so it has to be the seed of the
  // world the container really holds.
  EXPECT_EQ(decoded->world.site.seed, b.seed);
  EXPECT_TRUE(b.walk.complete());
  EXPECT_EQ(b.walk.end, b.envelope.size());
}

// The base envelope with one field's bytes in place of its own.
std::vector<uint8_t> with_field(BodyField f, std::span<const uint8_t> bytes) {
  // Both cuts use offsets in the base envelope. The new field may have another length, so the
  // base's ranges no longer hold in the result from the end of that field on.
  const BaseSave& b = base();
  const ByteRange r = b.walk.fields[index_of(f)];
  std::vector<uint8_t> body(b.envelope.begin(), b.envelope.begin() + std::ptrdiff_t(r.begin));
  body.insert(body.end(), bytes.begin(), bytes.end());
  body.insert(body.end(), b.envelope.begin() + std::ptrdiff_t(r.end), b.envelope.end());
  return body;
}

// A body whose layout refuses a count past its bound is refused for that count, bare or in a
// container, and not read again as another layout: the bare form reads a body that begins with
// schema 9 as a 9-byte snapshot and a notebook cut out of the fields after it, and fails for a
// cause the save does not have. A list whose refusal a load words itself is told in those words,
// with the count read; any other by the field that held it.
TEST(CraftedSaves, ACountPastItsBoundIsTheRefusalTold) {
  // Charts whose one list `long_list` holds `n` samples.
  const auto charts = [](ChartList long_list, uint64_t n) {
    CompactWriter w;
    // The lists go out in the order the reader takes them. Those before the long one have a count
    // of zero and are accepted, so the refusal comes from the list the case names.
    for (ChartList list : {ChartList::Hours, ChartList::Days, ChartList::Months,
                           ChartList::PendingDays, ChartList::PendingMonths}) {
      const uint64_t count = list == long_list ? n : 0;
      w.write_length(count);
      for (uint64_t i = 0; i < count; ++i) sim::compact_write(w, ChartSample{});
    }
    return std::move(w).take();
  };
  CompactWriter dormant;
  // One entry: the count, the colony's key, then its charts. The map's own count is within bounds,
  // so the reader goes on to the hour list inside.
  dormant.write_length(1);
  dormant.write_unsigned(CRAFTED_COLONY_ID);
  dormant.write_raw(charts(ChartList::Hours, CHART_HOURS_KEPT + 1));
  // The count, and not one command: it is refused first.
  const auto log = [](uint16_t schema) {
    CompactWriter w;
    w.write_presence(true);
    w.write_unsigned(schema);
    w.write_unsigned(base().seed);
    w.write_length(REPLAY_COMMANDS_MAX + 1);
    return std::move(w).take();
  };
  // Every map is keyed by colony id: one entry more than a site's colonies, and not one entry.
  CompactWriter colonies;
  // A map begins with its count whatever its values are, so these bytes serve the five map fields
  // below.
  colonies.write_length(sim::MAX_COLONIES + 1);
  const auto field = [](const char* name) {
    return "native save field " + std::string(name) + " holds a count or value past its bound";
  };
  // Bounds and counts are spelled out in the messages, not derived from the constants, so changing
  // a limit or the wording a player is shown fails here.
  const struct {
    const char* what;
    BodyField field;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"241 hourly samples", BodyField::ChartHistory, charts(ChartList::Hours, 241),
       "saved chart hour history has 241 samples; maximum is 240"},
      {"361 daily samples", BodyField::ChartHistory, charts(ChartList::Days, 361),
       "saved chart day history has 361 samples; maximum is 360"},
      {"121 monthly samples", BodyField::ChartHistory, charts(ChartList::Months, 121),
       "saved chart month history has 121 samples; maximum is 120"},
      {"24 pending day samples", BodyField::ChartHistory, charts(ChartList::PendingDays, 24),
       "saved chart day roll-up has 24 pending samples; maximum is 23"},
      {"30 pending month samples", BodyField::ChartHistory, charts(ChartList::PendingMonths, 30),
       "saved chart month roll-up has 30 pending samples; maximum is 29"},
      {"a dormant colony's 241 hourly samples", BodyField::DormantChartHistories,
       std::move(dormant).take(), "saved chart hour history has 241 samples; maximum is 240"},
      {"1,000,001 replay commands", BodyField::ReplayLog, log(REPLAY_SCHEMA),
       "saved replay is invalid: TooManyCommands"},
      // A log's schema is judged before its length.
      {"1,000,001 replay commands of schema 2", BodyField::ReplayLog, log(2),
       "saved replay is invalid: UnsupportedSchema(2)"},
      {"six dormant stores", BodyField::DormantCausalStores, colonies.bytes(),
       field("dormant_causal_stores")},
      {"six dormant flags", BodyField::DormantCausalFlags, colonies.bytes(),
       field("dormant_causal_flags")},
      {"six watermarks", BodyField::DormantEventWatermarks, colonies.bytes(),
       field("dormant_event_watermarks")},
      {"six colony records", BodyField::ColonyRecords, colonies.bytes(), field("colony_records")},
      {"six dormant chart histories", BodyField::DormantChartHistories, colonies.bytes(),
       field("dormant_chart_histories")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // For a case that writes a count with no elements, the bytes after the count belong to the
    // base's next field. A reader that went on past the count would take them for elements and
    // report some other error.
    const std::vector<uint8_t> body = with_field(c.field, c.bytes);
    auto contained = encode_native_save([&](ByteSink& sink) -> Result<Unit, sim::EncodingError> {
      // A sink that takes no more bytes must become an error, or the container would be finished
      // around a cut body and the cases below would fail for the wrong cause.
      if (!sink.write(body)) return Fail{sim::EncodingError::BufferFull};
      return Unit{};
    });
    ASSERT_TRUE(contained) << contained.error();
    // The bare body and the container must give the same kind and message. `as_const` gives the
    // two pointers one type, which the braced list needs.
    for (const std::vector<uint8_t>* input : {&body, &std::as_const(*contained)}) {
      const auto decoded = decode_save(*input);
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error().kind, LoadFailureKind::Unreadable);
      EXPECT_EQ(decoded.error().message, c.message);
    }
  }
}

// A saved store read with the codecs: its head, and its records.
struct ReadStore {
  // The other fields mean something only when `read_to_end` is true, so callers assert that first.
  uint64_t frame_capacity = 0;
  uint64_t next_seq = 0;
  std::vector<CausalRecord> records;
  bool read_to_end = false;  // every byte read and none refused
};

ReadStore read_store(std::span<const uint8_t> bytes) {
  CompactReader r(bytes);
  ReadStore out;
  // The head is six numbers. The second is the frame capacity, the fifth the next seq and the
  // sixth the number of records that follow; the others are read only to get past them.
  uint64_t head[6] = {};
  for (uint64_t& v : head) v = r.read_unsigned<uint64_t>();
  out.frame_capacity = head[1];
  out.next_seq = head[4];
  // The loop ends at the first refusal, so a large count over bad bytes does not keep it running.
  // The record being read at that moment is still appended, and `read_to_end` then tells the
  // caller not to rely on the list.
  for (uint64_t i = 0; i < head[5] && !r.failed(); ++i) {
    CausalRecord record;
    sim::compact_read(r, record);
    out.records.push_back(std::move(record));
  }
  out.read_to_end = !r.failed() && r.remaining() == 0;
  return out;
}

// Gives nothing both when the codec refuses and when bytes are left over, so a value counts as
// read only if it fills its field exactly.
template <class T>
std::optional<T> read_whole(std::span<const uint8_t> bytes) {
  CompactReader r(bytes);
  T value{};
  sim::compact_read(r, value);
  if (r.failed() || r.remaining() != 0) return std::nullopt;
  return value;
}

// True for an empty text as well, so callers check the length separately.
bool all_letters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == 'a'; });
}

// What a crafted save is checked against: its body, where the fields lie in it, its size.
struct Crafted {
  // A view, owning nothing: the inflated body and its walk must outlive it. `size` is the shape's
  // size at the scale the save was made at, and what it counts differs by shape.
  std::span<const uint8_t> body;
  const EnvelopeWalk& walk;
  uint64_t size;
  std::span<const uint8_t> field(BodyField f) const { return field_bytes(body, walk, f); }
};

struct Probe {
  // The fields the shape rewrites. The rest are compared byte for byte with the base, so leaving
  // one out fails the test, while naming one too many would hide a change to it.
  std::vector<BodyField> replaced;
  void (*check)(const Crafted& c);
};

// The lists a record-list shape fills, in the order of their names below.
std::array<size_t, 5> list_sizes(const CausalRecord& r) {
  // The order must match LIST_NAMES, because one index picks both a list's name and its size here.
  return {r.facts.size(), r.causes.size(), r.origins.size(), r.related.size(), r.factors.size()};
}
constexpr std::string_view LIST_NAMES[] = {"facts", "causes", "origins", "related", "factors"};
// Indexed by the numeric value of RecordTier, so the order here must follow the enumerators.
constexpr std::string_view TIER_NAMES[] = {"durable", "diagnostic", "frame"};

// One record of the tier and with the list the shape is named for, of the shape's size; every
// other list empty.
void check_record_list(const Crafted& c, RecordTier tier, size_t list) {
  const ReadStore store = read_store(c.field(BodyField::CausalStore));
  ASSERT_TRUE(store.read_to_end);
  ASSERT_EQ(store.records.size(), 1u);
  const CausalRecord& record = store.records[0];
  EXPECT_EQ(record.tier, tier);
  std::array<size_t, 5> expected{};
  expected[list] = static_cast<size_t>(c.size);
  EXPECT_EQ(list_sizes(record), expected);
}

// Fixing the tier and list as template arguments yields a plain function, which a Probe can point
// to without carrying any state.
template <RecordTier Tier, size_t List>
void check_record_list(const Crafted& c) {
  check_record_list(c, Tier, List);
}

// Adds one entry per list index, named by tier and list: Durable with index 0 gives
// "durable-facts".
template <RecordTier Tier, size_t... Lists>
void add_record_list_probes(std::map<std::string, Probe, std::less<>>& probes,
                            std::index_sequence<Lists...>) {
  (probes.emplace(
       std::string(TIER_NAMES[static_cast<size_t>(Tier)]) + "-" + std::string(LIST_NAMES[Lists]),
       Probe{{BodyField::CausalStore}, check_record_list<Tier, Lists>}),
   ...);
}

void check_replay_commands(const Crafted& c) {
  const auto log = read_whole<std::optional<ReplayLog>>(c.field(BodyField::ReplayLog));
  // Two layers: the outer optional says whether the field decoded whole, the inner whether the
  // save has a log at all.
  ASSERT_TRUE(log && *log);
  EXPECT_EQ((*log)->seed, base().seed);
  EXPECT_EQ((*log)->schema, REPLAY_SCHEMA);
  EXPECT_EQ((*log)->commands.size(), c.size);
}

void check_pending_samples(const Charts& charts, uint64_t size) {
  EXPECT_EQ(charts.pending_days.size(), size);
  EXPECT_TRUE(charts.hours.empty() && charts.days.empty() && charts.months.empty());
  EXPECT_TRUE(charts.pending_months.empty());
}

void check_chart_samples(const Crafted& c) {
  const auto charts = read_whole<Charts>(c.field(BodyField::ChartHistory));
  ASSERT_TRUE(charts);
  check_pending_samples(*charts, c.size);
}

void check_dormant_chart_samples(const Crafted& c) {
  using Histories = std::map<uint32_t, Charts>;
  const auto histories = read_whole<Histories>(c.field(BodyField::DormantChartHistories));
  ASSERT_TRUE(histories);
  ASSERT_EQ(histories->size(), 1u);
  ASSERT_EQ(histories->begin()->first, CRAFTED_COLONY_ID);
  check_pending_samples(histories->begin()->second, c.size);
}

void check_colony_text(const Crafted& c) {
  using Records = std::map<uint32_t, ColonyRecord>;
  const auto records = read_whole<Records>(c.field(BodyField::ColonyRecords));
  ASSERT_TRUE(records);
  // The single record must be the crafted one; `at` below would throw if it had another key.
  ASSERT_EQ(records->size(), 1u);
  const std::string& text = records->at(CRAFTED_COLONY_ID).text;
  EXPECT_EQ(text.size(), c.size);
  EXPECT_TRUE(all_letters(text));
}

void check_event_name(const Crafted& c) {
  const ReadStore store = read_store(c.field(BodyField::CausalStore));
  ASSERT_TRUE(store.read_to_end);
  ASSERT_EQ(store.records.size(), 1u);
  EXPECT_EQ(store.records[0].tier, RecordTier::Durable);
  EXPECT_EQ(store.records[0].event_name.size(), c.size);
  EXPECT_TRUE(all_letters(store.records[0].event_name));
}

void check_long_names(const Crafted& c) {
  const ReadStore store = read_store(c.field(BodyField::CausalStore));
  ASSERT_TRUE(store.read_to_end);
  // In this shape the size is the length of each name and the number of records is fixed.
  ASSERT_EQ(store.records.size(), LONG_NAMES_RECORDS);
  EXPECT_EQ(store.next_seq, LONG_NAMES_RECORDS + 1);
  for (size_t i = 0; i < store.records.size(); ++i) {
    const CausalRecord& r = store.records[i];
    // Reports the first wrong record and stops, so that a systematic mistake does not print 20,000
    // failures.
    if (r.seq != i + 1 || r.tier != RecordTier::Durable || r.event_name.size() != c.size) {
      ADD_FAILURE() << "record " << i << " has seq " << r.seq << " and a name of "
                    << r.event_name.size() << " bytes";
      return;
    }
  }
}

void check_trailing_bytes(const Crafted& c) {
  // The walk ends where the base envelope does, so the crafted body is the base's fields unchanged
  // in length with the zeros after them.
  EXPECT_EQ(c.walk.end, base().envelope.size());
  const auto tail = c.body.subspan(c.walk.end);
  EXPECT_EQ(tail.size(), c.size);
  EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](uint8_t b) { return b == 0; }));
}

void check_bad_tail(const Crafted& c) {
  // The walk counts whole fields only, so its count is the index of the one it failed in, and
  // `walk.end` stays where the field before it ended.
  EXPECT_EQ(c.walk.fields_read, index_of(BodyField::DormantChartHistories));
  EXPECT_EQ(c.walk.error, sim::EncodingError::UnexpectedEnd);
  // Colony records come before the cut field and are whole, so the check for the long text applies
  // here unchanged.
  check_colony_text(c);
  // The last field is counted and keyed, and the body ends there.
  CompactWriter tail;
  tail.write_length(1);
  tail.write_unsigned(CRAFTED_COLONY_ID);
  EXPECT_EQ(
      std::vector<uint8_t>(c.body.begin() + static_cast<std::ptrdiff_t>(c.walk.end), c.body.end()),
      tail.bytes());
}

// The shape's number of least durable records, of 20 bytes each, with seqs by `seq_at`.
void check_tiny_records(const Crafted& c, uint64_t next_seq, uint64_t (*seq_at)(size_t),
                        RecordTier tier = RecordTier::Durable) {
  const ReadStore store = read_store(c.field(BodyField::CausalStore));
  ASSERT_TRUE(store.read_to_end);
  ASSERT_EQ(store.records.size(), c.size);
  EXPECT_EQ(store.next_seq, next_seq);
  // A store of frame records needs a ring with room for the crafted number of them, so the shape
  // sets the capacity to its size; the durable shapes keep the default.
  EXPECT_EQ(store.frame_capacity,
            tier == RecordTier::Frame ? c.size : causality::DEFAULT_FRAME_CAPACITY);
  for (size_t i = 0; i < store.records.size(); ++i) {
    // A default record with only seq and tier set, so comparing the two whole also proves that the
    // lists, names and remaining fields were left at their defaults.
    CausalRecord expected;
    expected.seq = seq_at(i);
    expected.tier = tier;
    if (!(store.records[i] == expected)) {
      ADD_FAILURE() << "record " << i << " is not the least record of seq " << expected.seq;
      return;
    }
  }
  // Pins the cost per record that the shape depends on: a default record with a small seq encodes
  // to 20 bytes.
  CausalRecord least;
  least.seq = seq_at(0);
  EXPECT_EQ(sim::to_compact_bytes(least).size(), 20u);
}

// Each record repeats seq 1, so the sequence never goes down, and the next seq is 2, one past the
// highest.
void check_tiny_in_order(const Crafted& c) {
  check_tiny_records(c, 2, [](size_t) -> uint64_t { return 1; });
}

void check_tiny_frame_ring(const Crafted& c) {
  check_tiny_records(
      c, 2, [](size_t) -> uint64_t { return 1; }, RecordTier::Frame);
}

// Seqs run 2, 1, 2, 1 and so on, so every second record steps back behind the one before it. The
// highest is 2, which makes the next seq 3.
void check_tiny_out_of_order(const Crafted& c) {
  check_tiny_records(c, 3, [](size_t i) -> uint64_t { return i % 2 == 0 ? 2 : 1; });
}

void check_archive_blocks(const Crafted& c) {
  const ReadStore store = read_store(c.field(BodyField::CausalStore));
  ASSERT_TRUE(store.read_to_end);
  ASSERT_EQ(store.records.size(), ARCHIVE_SHAPE_RECORDS);
  for (size_t i = 0; i < store.records.size(); ++i) {
    const CausalRecord& r = store.records[i];
    // The size counts pairs: at size 2 a long record's causes are 1, 4097, 1, 4097. The first
    // 8,192 records carry such a list and the rest carry none.
    std::vector<uint64_t> causes;
    if (i < ARCHIVE_SHAPE_LONG_RECORDS) {
      for (uint64_t k = 0; k < c.size; ++k) {
        causes.push_back(ARCHIVE_SHAPE_CAUSE_A);
        causes.push_back(ARCHIVE_SHAPE_CAUSE_B);
      }
    }
    if (r.seq != i + 1 || r.tier != RecordTier::Durable || r.causes != causes) {
      ADD_FAILURE() << "record " << i << " has seq " << r.seq << " and " << r.causes.size()
                    << " causes";
      return;
    }
  }
  // The two seqs the causes name lie in the first and the second block of 4,096.
  EXPECT_LE(ARCHIVE_SHAPE_CAUSE_A, causality::ARCHIVE_BLOCK_RECORDS);
  EXPECT_GT(ARCHIVE_SHAPE_CAUSE_B, causality::ARCHIVE_BLOCK_RECORDS);
  EXPECT_LE(ARCHIVE_SHAPE_CAUSE_B, 2 * causality::ARCHIVE_BLOCK_RECORDS);
  EXPECT_EQ(ARCHIVE_SHAPE_RECORDS - ARCHIVE_SHAPE_LONG_RECORDS, causality::KEPT_DURABLE_RECORDS);
}

void check_notebook_entries(const Crafted& c) {
  // The field is a byte string, so it is unwrapped first and the notebook's own layout is read
  // from inside it: schema, entry count, entries, then the watch count.
  const auto blob = read_whole<std::vector<uint8_t>>(c.field(BodyField::Notebook));
  ASSERT_TRUE(blob);
  CompactReader r(*blob);
  EXPECT_EQ(r.read_unsigned<uint16_t>(), terminal_ui::NOTEBOOK_SCHEMA);
  EXPECT_EQ(r.read_length(), c.size);
  bool empty_entries = true;
  // Stops at the first entry with text. The checks on the reader after the loop catch entries that
  // were cut short or followed by extra bytes.
  for (uint64_t i = 0; i < c.size && empty_entries; ++i) empty_entries = r.read_text().empty();
  EXPECT_TRUE(empty_entries);
  EXPECT_EQ(r.read_length(), 0u);  // no watches
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.remaining(), 0u);
}

// Records 1, 2, ... in order, each with all five lists at their bound.
void check_full_lists(const Crafted& c) {
  const ReadStore store = read_store(c.field(BodyField::CausalStore));
  ASSERT_TRUE(store.read_to_end);
  ASSERT_EQ(store.records.size(), c.size);
  EXPECT_EQ(store.next_seq, c.size + 1);
  // Exactly at the bound, so the reader accepts each list and the store can be read whole. The
  // size here is the number of records.
  const size_t n = causality::MAX_RECORD_LIST;
  for (size_t i = 0; i < store.records.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i);
    EXPECT_EQ(store.records[i].seq, i + 1);
    EXPECT_EQ(store.records[i].tier, RecordTier::Durable);
    EXPECT_EQ(list_sizes(store.records[i]), (std::array<size_t, 5>{n, n, n, n, n}));
  }
}

// Maps a shape's name to its check. The transparent comparator lets the test look up a string_view
// without making a string. "trailing-bytes" replaces no field, so for it every field must equal
// the base's.
const std::map<std::string, Probe, std::less<>>& probes() {
  static const auto table = [] {
    std::map<std::string, Probe, std::less<>> t = {
        {"replay-log-commands", {{BodyField::ReplayLog}, check_replay_commands}},
        {"chart-pending-samples", {{BodyField::ChartHistory}, check_chart_samples}},
        {"dormant-chart-pending-samples",
         {{BodyField::DormantChartHistories}, check_dormant_chart_samples}},
        {"colony-record-long-text", {{BodyField::ColonyRecords}, check_colony_text}},
        {"event-name-long-text", {{BodyField::CausalStore}, check_event_name}},
        {"many-long-event-names", {{BodyField::CausalStore}, check_long_names}},
        {"trailing-bytes", {{}, check_trailing_bytes}},
        {"bad-tail",
         {{BodyField::ColonyRecords, BodyField::DormantChartHistories}, check_bad_tail}},
        {"tiny-records-in-order", {{BodyField::CausalStore}, check_tiny_in_order}},
        {"tiny-frame-ring", {{BodyField::CausalStore}, check_tiny_frame_ring}},
        {"tiny-records-out-of-order", {{BodyField::CausalStore}, check_tiny_out_of_order}},
        {"archive-blocks", {{BodyField::CausalStore}, check_archive_blocks}},
        {"notebook-entries", {{BodyField::Notebook}, check_notebook_entries}},
        {"full-record-lists", {{BodyField::CausalStore}, check_full_lists}},
    };
    // Three tiers of five lists add 15 entries to the 14 written out above, 29 in all.
    constexpr auto lists = std::make_index_sequence<std::size(LIST_NAMES)>{};
    add_record_list_probes<RecordTier::Durable>(t, lists);
    add_record_list_probes<RecordTier::Diagnostic>(t, lists);
    add_record_list_probes<RecordTier::Frame>(t, lists);
    return t;
  }();
  return table;
}

// The shapes whose crafted list is longer than its reader takes: a record's list past
// MAX_RECORD_LIST, a chart roll-up past a roll-up's worth. Their readers refuse the count as it
// is read.
bool refused_on_its_count(std::string_view name) {
  if (name == "chart-pending-samples" || name == "dormant-chart-pending-samples") return true;
  for (std::string_view tier : TIER_NAMES) {
    for (std::string_view list : LIST_NAMES) {
      // The length test leaves room for exactly one character between tier and list:
      // "durable-facts" is 7 + 1 + 5 = 13. Without it, a longer name that merely began and ended
      // the right way would match.
      if (name.size() == tier.size() + 1 + list.size() && name.starts_with(tier) &&
          name.ends_with(list) && name[tier.size()] == '-') {
        return true;
      }
    }
  }
  return false;
}

// Each shape by its name, which the test names carry.
class CraftedShapeTest : public testing::TestWithParam<std::string> {};

// The container holds a body of the length it declares; the body has the base's fields but
// the replaced ones, byte for byte and where the layout puts them, and the replaced ones hold
// the shape at its size.
TEST_P(CraftedShapeTest, IsMadeAsIntended) {
  // Shape and check are both found by name. A shape with no check fails here, so one cannot be
  // added without saying what its body should hold.
  const CraftedShape* found = find_crafted_shape(GetParam());
  ASSERT_NE(found, nullptr);
  const CraftedShape& shape = *found;
  const auto probe = probes().find(shape.name);
  ASSERT_NE(probe, probes().end()) << "no check for the shape " << shape.name;
  const BaseSave& b = base();
  const uint64_t size = shape.size(CraftScale::Test);
  EXPECT_LE(size, shape.bench);
  EXPECT_LE(shape.bench, shape.full);

  auto save = craft_save(b, shape, CraftScale::Test);
  ASSERT_TRUE(save) << save.error();
  const std::vector<uint8_t>& file = save->file;
  ASSERT_GE(file.size(), CONTAINER_HEADER_BYTES);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VLSC");
  uint64_t declared = 0;
  for (size_t i = 0; i < 8; ++i) declared |= uint64_t{file[8 + i]} << (8 * i);
  // Three lengths must agree: the one in the header, the one craft_save reports, and the number of
  // bytes the body really inflates to.
  EXPECT_EQ(declared, save->body_bytes);
  auto body = causality::inflate_bytes(
      std::span<const uint8_t>(file).subspan(CONTAINER_HEADER_BYTES), declared, declared);
  ASSERT_TRUE(body);
  ASSERT_EQ(body->size(), declared);

  const EnvelopeWalk walk = walk_envelope(*body);
  const std::vector<BodyField>& replaced = probe->second.replaced;
  if (refused_on_its_count(shape.name)) {
    // A list past the bound its reader knows: the walk stops in the crafted field, refused on
    // the count, with every field before it as the base has it.
    ASSERT_FALSE(walk.complete());
    // DecodeRejected, not UnexpectedEnd: the reader must turn the count down, not run out of bytes
    // while following it.
    EXPECT_EQ(walk.error, sim::EncodingError::DecodeRejected);
    // After a failed walk, `fields_read` is the index of the field it stopped in, which has to be
    // one the shape replaced.
    EXPECT_NE(std::find(replaced.begin(), replaced.end(), BodyField(walk.fields_read)),
              replaced.end())
        << "stopped in " << field_name(BodyField(walk.fields_read));
    for (size_t i = 0; i < walk.fields_read; ++i) {
      const auto f = static_cast<BodyField>(i);
      SCOPED_TRACE(field_name(f));
      const auto got = field_bytes(*body, walk, f);
      const auto want = field_bytes(b.envelope, b.walk, f);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
    }
    // The walk has no range for the refused field or those after it, so there is nothing more to
    // compare or read back.
    return;
  }
  // Two shapes are exceptions: "bad-tail" stops inside its last field, and "trailing-bytes" walks
  // to the end but leaves bytes behind it.
  if (shape.name != "bad-tail") {
    ASSERT_TRUE(walk.complete()) << "stopped in " << field_name(BodyField(walk.fields_read));
  }
  if (shape.name != "bad-tail" && shape.name != "trailing-bytes") {
    EXPECT_EQ(walk.end, body->size());
  }
  // Each side is sliced by its own walk, since a replaced field of another length moves those
  // after it. For "bad-tail" the loop ends before the cut field, which its check compares instead.
  for (size_t i = 0; i < walk.fields_read; ++i) {
    const auto f = static_cast<BodyField>(i);
    if (std::find(replaced.begin(), replaced.end(), f) != replaced.end()) continue;
    SCOPED_TRACE(field_name(f));
    const auto got = field_bytes(*body, walk, f);
    const auto want = field_bytes(b.envelope, b.walk, f);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
  }
  probe->second.check(Crafted{*body, walk, size});
}

// Taken from the table of shapes, so a new shape gets its test without being listed here.
std::vector<std::string> shape_names() {
  std::vector<std::string> out;
  for (const CraftedShape& s : crafted_shapes()) out.emplace_back(s.name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, CraftedShapeTest, testing::ValuesIn(shape_names()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name, so "bad-tail" runs as "bad_tail".
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(CraftedSaves, EveryCheckHasItsShape) {
  for (const auto& [name, probe] : probes()) {
    SCOPED_TRACE(name);
    EXPECT_NE(find_crafted_shape(name), nullptr);
  }
  // With the loop above, equal counts also cover the other direction: provided shape names are
  // unique, no shape is without a check.
  EXPECT_EQ(probes().size(), crafted_shapes().size());
}

}  // namespace
}  // namespace velmora::app::test
