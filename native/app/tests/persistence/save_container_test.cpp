#include "save_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "envelope_fixtures.h"
#include "long_tests.h"
#include "support/allocation_counter.h"
#include "zlib_stream.h"

namespace velmora::app {
namespace {

using Bytes = std::vector<uint8_t>;
using test::SessionState;

EnvelopeWriter writer_of(const SessionToSave& session) {
  return [session](ByteSink& sink) { return encode_native_envelope(session, sink); };
}

// A container around any body: the header as given, then the zlib stream of `content`.
Bytes container(const Bytes& content, uint64_t declared, uint32_t version = 1) {
  Bytes out = {'V', 'L', 'S', 'C'};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(version >> (8 * i)));
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(declared >> (8 * i)));
  auto stream = causality::deflate_bytes(content, 3);
  EXPECT_TRUE(stream);
  out.insert(out.end(), stream->begin(), stream->end());
  return out;
}

std::string failure(std::span<const uint8_t> bytes) {
  auto r = decode_native_save(bytes);
  return r ? std::string("decoded") : r.error().message;
}

TEST(SaveContainer, RoundTripOfAFullSession) {
  const SessionState state = SessionState::full(8'300);
  ASSERT_GT(state.runner.causal.active_store.archived_count(), 0u);
  auto saved = encode_native_save(writer_of(state.source()));
  ASSERT_TRUE(saved) << saved.error();
  const Bytes& bytes = *saved;
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{'V', 'L', 'S', 'C', 1, 0, 0, 0}));
  uint64_t declared = 0;
  for (int i = 0; i < 8; ++i) declared |= uint64_t{bytes[8 + static_cast<size_t>(i)]} << (8 * i);
  auto inflated = causality::inflate_bytes(std::span(bytes).subspan(16), SIZE_MAX);
  ASSERT_TRUE(inflated);
  EXPECT_EQ(inflated->size(), declared);
  EXPECT_EQ(inflated->front(), 0x09);
  EXPECT_EQ(*inflated, test::envelope_bytes(state.source()));

  auto decoded = decode_native_save(bytes);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->schema, 9);
  auto direct = decode_native_envelope(*inflated);
  ASSERT_EQ(direct.kind, LayoutRead::Kind::Decoded);
  test::expect_same_envelope(*decoded, *direct.envelope);
  // Field by field against what was saved.
  EXPECT_EQ(decoded->replay_log, state.runner.replay_log);
  EXPECT_EQ(decoded->replay_log->commands.size(), 20u);
  EXPECT_EQ(causality::encode_causal_store(decoded->causal_store),
            causality::encode_causal_store(state.runner.causal.active_store));
  // The store archives again by its own rule; its records and numbering are unchanged.
  EXPECT_EQ(decoded->causal_store.record_count(), state.runner.causal.active_store.record_count());
  EXPECT_GT(decoded->causal_store.archived_count(), 0u);
  EXPECT_EQ(decoded->dormant_causal_flags, state.runner.dormant_causal_flags);
  EXPECT_EQ(decoded->dormant_event_watermarks, state.runner.causal.dormant_watermarks);
  EXPECT_EQ(decoded->colony_records, state.runner.colony_records);
  EXPECT_EQ(test::bytes_of(decoded->ecosystem), state.ecosystem);
  EXPECT_EQ(decoded->scenario, state.runner.scenario);
  EXPECT_EQ(decoded->chart_history, state.runner.chart_history);
  EXPECT_EQ(decoded->dormant_chart_histories, state.runner.dormant_chart_histories);
  EXPECT_EQ(test::bytes_of(decoded->world_snapshot), state.snapshot);
  EXPECT_EQ(decoded->active_lineage, 4u);
  EXPECT_EQ(decoded->saved_at_ms, 1'700'000'000'123u);
}

// A save is the header and the level-3 stream of its whole envelope, as when the envelope was
// first gathered in full and then compressed at once: streaming it into the compressor as it is
// encoded changes no byte.
TEST(SaveContainer, IsTheStreamOfTheWholeEnvelope) {
  Runner fresh;
  fresh.clocks = test::clocks_at(1'700'000'000'000);
  const SessionState few = SessionState::full(3);
  const SessionState archived = SessionState::full(8'300);
  ASSERT_GT(archived.runner.causal.active_store.archived_count(), 0u);
  const SessionToSave fresh_source{fresh, {}, {}, std::nullopt};
  const struct {
    const char* what;
    SessionToSave source;
  } cases[] = {
      {"a fresh runner", fresh_source},
      {"every field, few records", few.source()},
      {"every field, records archived", archived.source()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes envelope = test::envelope_bytes(c.source);
    auto saved = encode_native_save(writer_of(c.source));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, container(envelope, envelope.size()));
  }
}

TEST(SaveContainer, ReadingFailuresHaveTheirFixedTexts) {
  const Bytes envelope = test::envelope_bytes(SessionState::full(3).source());
  Bytes schema_ten = envelope;
  schema_ten[0] = 0x0A;
  const Bytes full = container(envelope, envelope.size());
  const Bytes ten(10, 7);
  const Bytes twenty(20, 7);
  const struct {
    const char* name;
    Bytes input;
    std::string text;
  } cases[] = {
      {"15 bytes", Bytes{'V', 'L', 'S', 'C', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "native save container is truncated: got 15 bytes, need at least 16"},
      {"empty", Bytes{}, "invalid native save envelope: Hit the end of buffer, expected more data"},
      {"version 2", container(envelope, envelope.size(), 2),
       "unsupported native save container version 2"},
      {"over 1 GiB", container(envelope, (uint64_t{1} << 30) + 1),
       "native save declares 1073741825 decoded bytes, exceeding the 1 GiB safety limit"},
      // Exactly 1 GiB passes the header; the body then falls short of it.
      {"exactly 1 GiB", container(ten, uint64_t{1} << 30),
       "native save decoded length mismatch: declared 1073741824, got 10"},
      {"short of the declaration", container(ten, 12),
       "native save decoded length mismatch: declared 12, got 10"},
      {"past the declaration", container(twenty, 12),
       "native save decoded length mismatch: declared 12, got 13"},
      {"schema 10", container(schema_ten, schema_ten.size()), "unsupported native save schema 10"},
      {"not a zlib stream",
       [] {
         Bytes b = container(Bytes(5, 1), 5);
         b[16] = 0x00;
         return b;
       }(),
       "native save decompression failed: " +
           std::string(causality::describe(causality::ZlibError::Corrupt))},
      // A body cut inside the deflate data reports how far it got; one cut inside its checksum
      // has all its bytes but no proof of them, and is refused as damaged.
      {"cut inside the data", Bytes(full.begin(), full.begin() + 40),
       "native save decoded length mismatch: declared " + std::to_string(envelope.size()) +
           ", got " +
           [&] {
             size_t produced = 0;
             (void)causality::inflate_bytes(std::span(full).subspan(16, 24), SIZE_MAX, 0, produced);
             return std::to_string(produced);
           }()},
      {"cut inside the checksum", Bytes(full.begin(), full.end() - 2),
       "native save decompression failed: " +
           std::string(causality::describe(causality::ZlibError::Truncated))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure(c.input), c.text);
  }
}

TEST(SaveContainer, EnvelopeLimitIsInclusive) {
  const SessionState state = SessionState::full(3);
  const SessionToSave source = state.source();
  const uint64_t length = test::envelope_bytes(source).size();
  auto at_limit = encode_native_save(writer_of(source), length);
  ASSERT_TRUE(at_limit) << at_limit.error();
  auto decoded = decode_native_save(*at_limit);
  EXPECT_TRUE(decoded);
  auto over = encode_native_save(writer_of(source), length - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "save could not be encoded: The serialize buffer is full");
}

TEST(SaveContainer, BareEnvelopeAndTrailingBytes) {
  const Bytes envelope = test::envelope_bytes(SessionState::full(3).source());
  // Without the header the body is read as it is.
  auto bare = decode_native_save(envelope);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->schema, 9);
  // Bytes after the last field are not looked at.
  Bytes longer = envelope;
  longer.insert(longer.end(), {0xFF, 0xFF, 0xFF});
  auto with_tail = decode_native_save(container(longer, longer.size()));
  ASSERT_TRUE(with_tail);
  test::expect_same_envelope(*with_tail, *bare);
  // Two byte strings and nothing a layout can read: the bare form.
  auto two = decode_native_save(Bytes{0x01, 0xAA, 0x02, 0xBB, 0xCC});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->schema, 0);
  EXPECT_EQ(test::bytes_of(two->world_snapshot), Bytes{0xAA});
  EXPECT_EQ(test::bytes_of(two->notebook), (Bytes{0xBB, 0xCC}));
}

// Damaged containers and envelopes give an envelope or a text; none crashes, hangs or reserves
// on the strength of a forged count.
TEST(SaveContainer, MutatedInputsAreRefusedOrRead) {
  const Bytes envelope = test::envelope_bytes(SessionState::full(20).source());
  const Bytes full = container(envelope, envelope.size());
  uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const int rounds = velmora::test::long_test_size(3'000, 300);
  int decoded = 0;
  for (int round = 0; round < rounds; ++round) {
    Bytes b = (round % 2 == 0) ? full : envelope;
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const size_t at = next() % b.size();
      switch (next() % 4) {
        case 0:
          b[at] ^= static_cast<uint8_t>(1u << (next() % 8));
          break;
        case 1:
          b[at] = static_cast<uint8_t>(next());
          break;
        case 2:
          b.resize(at);
          break;
        default:
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(next()));
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    auto r = decode_native_save(b);
    if (r) ++decoded;
  }
  EXPECT_GT(decoded, 0);
}

// A container read as it was before its body was read through a window: the whole body inflated
// first, then read as each layout in turn. None for a container whose header is refused, which
// both read alike.
std::optional<Result<NativeSaveEnvelope, std::string>> whole_body_load(
    std::span<const uint8_t> bytes) {
  const auto le = [&](size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint64_t{bytes[at + i]} << (8 * i);
    return v;
  };
  if (bytes.size() < CONTAINER_HEADER_BYTES || std::memcmp(bytes.data(), "VLSC", 4) != 0 ||
      le(4, 4) != CONTAINER_VERSION || le(8, 8) > ENVELOPE_BYTES_MAX) {
    return std::nullopt;
  }
  const uint64_t declared = le(8, 8);
  const auto mismatch = [&](uint64_t got) {
    return Fail{"native save decoded length mismatch: declared " + std::to_string(declared) +
                ", got " + std::to_string(got)};
  };
  size_t produced = 0;
  auto inflated = causality::inflate_bytes(bytes.subspan(CONTAINER_HEADER_BYTES),
                                           static_cast<size_t>(declared), 0, produced);
  if (!inflated) {
    if (inflated.error() == causality::ZlibError::TooLong) return mismatch(declared + 1);
    if (inflated.error() == causality::ZlibError::Truncated && produced < declared) {
      return mismatch(produced);
    }
    return Fail{"native save decompression failed: " +
                std::string(causality::describe(inflated.error()))};
  }
  if (inflated->size() != declared) return mismatch(inflated->size());
  const auto body = std::make_shared<const Bytes>(std::move(*inflated));
  LayoutRead read = decode_native_envelope(*body);
  if (read.kind == LayoutRead::Kind::Unsupported) {
    return Fail{"unsupported native save schema " + std::to_string(read.schema)};
  }
  // A body refused by the layout its schema names is read as no other.
  const auto settled = [&] {
    return read.kind == LayoutRead::Kind::Decoded || read.kind == LayoutRead::Kind::Refused;
  };
  for (uint16_t layout = ENVELOPE_SCHEMA - 1; layout >= 1 && !settled(); --layout) {
    read = decode_older_layout(layout, *body);
  }
  if (read.kind == LayoutRead::Kind::Refused) {
    if (!read.count_refused.empty()) return Fail{read.count_refused};
    return Fail{"native save field " + std::string(read.field) +
                " holds a count or value past its bound"};
  }
  if (read.kind != LayoutRead::Kind::Decoded) read = decode_older_layout(0, *body);
  if (read.kind != LayoutRead::Kind::Decoded) {
    return Fail{"invalid native save envelope: " + std::string(sim::describe(read.error))};
  }
  read.envelope->body = body;
  return std::move(*read.envelope);
}

// Whatever the damage, to the stream or to the body inside a sound stream, a container reads as
// it did when its body was inflated whole before it was read: the same envelope, or the same
// text.
TEST(SaveContainer, ReadsAsTheWholeBodyDid) {
  const SessionState small = SessionState::full(20);
  const SessionState large = SessionState::full(20'000);
  const Bytes envelopes[] = {test::envelope_bytes(small.source()),
                             test::envelope_bytes(large.source())};
  uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const auto compare = [](const Bytes& input) {
    const auto expected = whole_body_load(input);
    ASSERT_TRUE(expected.has_value());
    auto got = decode_native_save(input);
    if (!*expected) {
      ASSERT_FALSE(got) << "decoded, where the whole body gave: " << expected->error();
      EXPECT_EQ(got.error().message, expected->error());
      return;
    }
    ASSERT_TRUE(got) << got.error().message;
    test::expect_same_envelope(*got, **expected);
  };
  for (const Bytes& envelope : envelopes) {
    SCOPED_TRACE(testing::Message() << "body of " << envelope.size() << " bytes");
    compare(container(envelope, envelope.size()));
    const int rounds = velmora::test::long_test_size(envelope.size() < 100'000 ? 400 : 40, 20);
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      Bytes body = envelope;
      uint64_t declared = body.size();
      switch (next() % 3) {
        case 0:  // the body damaged inside a sound stream
          for (int e = 0; e < 1 + static_cast<int>(next() % 3); ++e) {
            body[next() % body.size()] = static_cast<uint8_t>(next());
          }
          declared = body.size();
          break;
        case 1:  // the body cut or lengthened, as declared or not
          body.resize(next() % (body.size() + 8));
          declared = body.size();
          if (next() % 2 == 0) {
            const uint64_t shift = next() % 5;
            declared = body.size() + shift >= 2 ? body.size() + shift - 2 : 0;
          }
          break;
        default:
          break;
      }
      Bytes input = container(body, declared);
      if (next() % 3 == 0) {
        // The stream itself damaged: a byte changed, or cut anywhere.
        const size_t at = CONTAINER_HEADER_BYTES + next() % (input.size() - CONTAINER_HEADER_BYTES);
        if (next() % 2 == 0) {
          input[at] ^= static_cast<uint8_t>(1u << (next() % 8));
        } else {
          input.resize(at);
        }
      }
      compare(input);
    }
  }
}

TEST(SaveContainer, ForgedHeaderAllocatesNothingNearItsDeclaration) {
  Bytes forged = {'V', 'L', 'S', 'C', 1, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0x78};
  size_t allocated = 0;
  std::string text;
  {
    velmora::test::AllocationCounter counter;
    text = failure(forged);
    allocated = counter.bytes();
  }
  EXPECT_EQ(text, "native save decoded length mismatch: declared 1073741824, got 0");
  EXPECT_LT(allocated, size_t{4} << 20);
}

// A load gets what the process may hold beside what it holds now, never more than a load's own
// budget.
TEST(LoadBudget, IsWhatTheProcessLeavesOfWhatItMayHold) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  constexpr uint64_t ROOM_ABOVE = LOADS_TOGETHER_BYTES - LOAD_BUDGET_BYTES;
  const struct {
    const char* name;
    uint64_t held;
    uint64_t budget;
  } cases[] = {
      {"nothing held", 0, LOAD_BUDGET_BYTES},
      {"a fresh server", 100 * MiB, LOAD_BUDGET_BYTES},
      {"just the room above the budget", ROOM_ABOVE, LOAD_BUDGET_BYTES},
      {"1 MiB past it", ROOM_ABOVE + MiB, LOAD_BUDGET_BYTES - MiB},
      {"a session grown by play to 1.6 GB", 1'600'000'000, LOADS_TOGETHER_BYTES - 1'600'000'000},
      {"all but 1 MiB", LOADS_TOGETHER_BYTES - MiB, MiB},
      {"all it may hold", LOADS_TOGETHER_BYTES, 0},
      {"2 GB", 2'000'000'000, 0},
      {"more than any process holds", UINT64_MAX, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_budget_beside(c.held), c.budget);
  }
}

}  // namespace
}  // namespace velmora::app
