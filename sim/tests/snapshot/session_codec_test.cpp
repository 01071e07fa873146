/*
 * Checks the byte form of an EcosystemSession and the state digest built on it. Sessions are made
 * by ticking three colonies or by founding one dormant colony, then encoded, sometimes damaged,
 * and decoded again. The damage is done either to the session before encoding, which tests the
 * shape checks, or to the bytes afterwards, which tests the reader. A refusal is compared by its
 * text, so these tests also fix the wording and which check answers first. The digest tests tie
 * the hash to those same bytes, so a change to the encoding changes the digest too.
 */
#include "snapshot/session_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fnv1a.h"
#include "long_tests.h"
#include "support/allocation_counter.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int SESSION_TICKS = velmora::test::long_test_size(300, 20);
constexpr int MUTATED_DECODES = velmora::test::long_test_size(200, 60);

const std::string DECODE_FAILED = "ecosystem session decode failed: ";

// A failed encode is reported with EXPECT because ASSERT returns from its function without a value
// and so cannot be used here. The empty bytes let the caller run on to its own checks.
Bytes encode(const EcosystemSession& s) {
  auto bytes = s.encode();
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : Bytes{};
}

// Success gets a text of its own, so one string comparison covers both outcomes and a wrong result
// prints its reason.
std::string session_refusal(const Bytes& bytes) {
  const auto got = EcosystemSession::decode(bytes);
  return got ? std::string("(decoded)") : got.error();
}

// Three colonies on one site ticked together for a while; the first one is active.
TestEcosystem::ActiveAndDormant ticked_three_colonies() {
  auto built = TestEcosystem(TestWorld::layered().ant_at(100, 41).ant_at(101, 41))
                   .colony(2, 200)
                   .colony(3, 300)
                   .build_session();
  // The world is moved into each step and must be taken back from the result, while the session is
  // advanced in place.
  for (int i = 0; i < SESSION_TICKS; ++i) {
    built.world = Ecosystem::advance(built.session, std::move(built.world));
  }
  return built;
}

// A session of one dormant colony founded beside the test world's, with `ants` extra workers.
EcosystemSession one_dormant(int ants = 0) {
  auto built = TestEcosystem(TestWorld::layered()).colony(2, 200).build_session();
  // A reference into the session, so that the spawns and the final move below change the stored
  // colony itself.
  Colony& c = built.session.dormant_colonies.at(0);
  for (int i = 0; i < ants; ++i) {
    const Vec2f p = tile_centre(200 + static_cast<uint32_t>(i), 41);
    c.ants.spawn(p.x, p.y, AntRole::Nurse, BehaviourState::Wander, 128, 1'000'000,
                 {0.5f, 1, c.colony_id});
  }
  // The scratch is grown through a World, so the colony is lent to one with an empty site and its
  // Colony part is then moved back. Between the two moves c holds only a moved-from value and must
  // not be read.
  World w = World::assemble(SharedSite{}, std::move(c));
  w.grow_scratch();
  c = std::move(static_cast<Colony&>(w));
  return std::move(built.session);
}

TEST(EcosystemSessionBytes, SmallRecords) {
  // The smallest session is three bytes: the marker 1, no dormant colonies and a contact count of
  // zero.
  EXPECT_EQ(encode(EcosystemSession{}), (Bytes{0x01, 0x00, 0x00}));

  const auto trailing = EcosystemSession::decode(Bytes{0x01, 0x00, 0x00, 0xFF});
  ASSERT_TRUE(trailing.has_value()) << trailing.error();
  EXPECT_EQ(trailing->marker, 1);
  EXPECT_TRUE(trailing->dormant_colonies.empty());
  EXPECT_EQ(trailing->contact_count, 0u);

  // The marker is carried as it was read: 7 is accepted, not refused as unknown.
  const auto other = EcosystemSession::decode(Bytes{0x07, 0x00, 0x05});
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_EQ(other->marker, 7);
  EXPECT_EQ(other->contact_count, 5u);
}

TEST(EcosystemSessionBytes, EndsOfInput) {
  const std::string end = DECODE_FAILED + "Hit the end of buffer, expected more data";
  // The header promises two colonies but one record follows. The copied range skips the marker and
  // count of the one-colony session, a byte each, and drops its last byte, the zero contact count,
  // so the input stops where the second record should start.
  Bytes two_records = {0x01, 0x02};
  const Bytes one = encode(one_dormant());
  two_records.insert(two_records.end(), one.begin() + 2, one.end() - 1);  // the record alone
  const struct {
    const char* name;
    Bytes in;
  } cases[] = {{"empty", {}}, {"marker alone", {0x01}}, {"second record missing", two_records}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(session_refusal(c.in), end);
  }
}

TEST(EcosystemSessionBytes, ACountWithNothingBehindItReservesNothing) {
  // E8 07 is 0x68 + 7 * 128 = 104 + 896 = 1,000, and only two bytes follow it. Space reserved from
  // the count, or one full float grid of 172,848 cells (691,392 bytes), would break the 64 KiB
  // bound below.
  const Bytes in = {0x01, 0xE8, 0x07, 0x00, 0x01};  // 1,000 colonies
  velmora::test::AllocationCounter counter;
  EXPECT_EQ(session_refusal(in), DECODE_FAILED + "Hit the end of buffer, expected more data");
  // The one colony started holds its grids only as far as the input goes.
  EXPECT_LT(counter.bytes(), size_t{64} * 1024);
}

// The byte of a value inside a colony record: where the bytes of two sessions that differ only
// in that value differ.
size_t differing_byte(const Bytes& a, const Bytes& b) {
  // Both encodings must be equally long; a value that changed its width would shift every later
  // byte, and the first difference would no longer mark the value alone.
  EXPECT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return i;
  }
  ADD_FAILURE() << "no byte differs";
  return 0;
}

TEST(EcosystemSessionBytes, ValuesOutsideTheirFormsAreRefused) {
  EcosystemSession s = one_dormant(1);
  Colony& c = s.dormant_colonies[0];
  // The last row is the worker that one_dormant added after the founding ant.
  const size_t ant = c.ants.size() - 1;

  // Two accepted states, 3 and 4, are encoded only to find which byte holds the state. That byte
  // is then set to 19, which the reader must reject.
  c.ants.behaviour_state[ant] = BehaviourState{3};
  const Bytes state_a = encode(s);
  c.ants.behaviour_state[ant] = BehaviourState{4};
  Bytes bad_state = encode(s);
  bad_state[differing_byte(state_a, bad_state)] = 19;

  // The same search for a dig mark. Both encodings here already have state 4, so the mark is their
  // only difference; the byte 2 is then neither false nor true.
  c.dig_marks[0] = 0;
  const Bytes mark_a = encode(s);
  c.dig_marks[0] = 1;
  Bytes bad_mark = encode(s);
  bad_mark[differing_byte(mark_a, bad_mark)] = 2;

  EXPECT_EQ(session_refusal(bad_state),
            DECODE_FAILED + std::string(describe(EncodingError::DecodeRejected)));
  EXPECT_EQ(session_refusal(bad_mark),
            DECODE_FAILED + std::string(describe(EncodingError::BadBool)));
}

TEST(EcosystemSessionBytes, LateAntColumnsArePaddedOnly) {
  EcosystemSession s = one_dormant(6);
  Colony& c = s.dormant_colonies[0];
  // One founding ant and six added workers make seven rows, the length to which the three emptied
  // columns must be filled with zeros.
  ASSERT_EQ(c.ants.size(), 7u);
  c.ants.trail_deposits.clear();
  c.ants.alarm_deposits.clear();
  c.ants.predator_assists.clear();
  const auto got = EcosystemSession::decode(encode(s));
  ASSERT_TRUE(got.has_value()) << got.error();
  const AntStore& a = got->dormant_colonies[0].ants;
  for (const auto* column : {&a.trail_deposits, &a.alarm_deposits, &a.predator_assists}) {
    EXPECT_EQ(*column, std::vector<uint64_t>(7, 0));
  }
  EXPECT_TRUE(a.has_equal_columns());
}

TEST(EcosystemSessionBytes, ATickedSessionReencodesToTheSameBytes) {
  const auto built = ticked_three_colonies();
  ASSERT_EQ(built.session.dormant_colonies.size(), 2u);
  const Bytes bytes = encode(built.session);
  const auto decoded = EcosystemSession::decode(bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  // Equal bytes cannot reveal a value that the encoding leaves out, so the checks that follow look
  // at the decoded colonies themselves.
  EXPECT_EQ(encode(*decoded), bytes);
  for (const Colony& c : decoded->dormant_colonies) {
    SCOPED_TRACE(c.colony_id);
    // A decoded colony starts with no events and with both distance grids unreached, whatever it
    // held before; navigation has to be rebuilt before such a colony ticks.
    EXPECT_TRUE(c.events.empty());
    EXPECT_EQ(c.home_grid.values, DistanceGrid::new_unreached().values);
    EXPECT_EQ(c.surface_grid.values, DistanceGrid::new_unreached().values);
  }
  // The working lists travel with a dormant colony.
  const Colony& before = built.session.dormant_colonies[0];
  const Colony& after = decoded->dormant_colonies[0];
  EXPECT_EQ(after.current_positions, before.current_positions);
  EXPECT_EQ(after.changed_tiles, before.changed_tiles);
  EXPECT_EQ(after.foreign_trail, before.foreign_trail);
  EXPECT_EQ(after.trail, before.trail);
}

// A dormant colony's changed tiles, kept past their cap and then grown by a brush, are written as
// the list of the tiles kept, and read back as that list, which trims as it did.
TEST(EcosystemSessionBytes, ChangedTilesPastTheirCapWriteOnlyTheTilesKept) {
  EcosystemSession appended = one_dormant();
  ChangedTiles& tiles = appended.dormant_colonies[0].changed_tiles;
  tiles.clear();
  const size_t changes = 3 * CHANGED_TILES_KEPT + 5;
  // The index maps to a different tile each time, 400 to a row, so the tile at the front tells
  // exactly how many older ones were dropped.
  for (size_t i = 0; i < changes; ++i) {
    append_changed_tile(tiles, {static_cast<uint16_t>(i % 400), static_cast<uint16_t>(i / 400)});
  }
  // Unlike append_changed_tile, push_back does not trim, so the list now stands 70 tiles over the
  // cap.
  for (uint16_t x = 0; x < 70; ++x) tiles.push_back({x, 300});
  const std::vector<TilePos> kept(tiles.begin(), tiles.end());
  ASSERT_EQ(kept.size(), CHANGED_TILES_KEPT + 70);
  // The appends keep the newest tiles: of 3 * CHANGED_TILES_KEPT + 5 changes, the first 2 *
  // CHANGED_TILES_KEPT + 5 are gone.
  const size_t oldest = changes - CHANGED_TILES_KEPT;
  EXPECT_EQ(kept.front(),
            (TilePos{static_cast<uint16_t>(oldest % 400), static_cast<uint16_t>(oldest / 400)}));

  // This list gets the same tiles in one assignment and has no history of trimming, so equal bytes
  // show that the history is not written.
  EcosystemSession assigned = one_dormant();
  assigned.dormant_colonies[0].changed_tiles.assign(kept);
  const Bytes bytes = encode(appended);
  EXPECT_EQ(bytes, encode(assigned));

  auto decoded = EcosystemSession::decode(bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ChangedTiles& back = decoded->dormant_colonies[0].changed_tiles;
  EXPECT_EQ(back, tiles);
  // One more append brings both lists from 70 over the cap back to the cap, and they must still
  // agree on which tiles remain.
  append_changed_tile(back, {7, 7});
  append_changed_tile(tiles, {7, 7});
  EXPECT_EQ(back, tiles);
  EXPECT_EQ(back.size(), CHANGED_TILES_KEPT);
}

// Each case spoils one thing in a session that otherwise decodes. The encoder has to write the
// damaged session without complaint, because the refusal is expected from decode. Position limits
// are exclusive: a y of 312 * 8 lies just past the last of 312 rows of 8 units.
TEST(EcosystemSessionBytes, DamagedShapesAreRefused) {
  using Edit = std::function<void(EcosystemSession&)>;
  const std::string colony = DECODE_FAILED + "colony 2 shape mismatch: ";
  const struct {
    std::string text;
    Edit edit;
  } cases[] = {
      {colony + "trail",
       [](EcosystemSession& s) {
         s.dormant_colonies[0].trail.values.assign(std::vector<float>(GRID_CELLS - 1));
       }},
      {colony + "alarm",
       [](EcosystemSession& s) { s.dormant_colonies[0].alarm.scratch.assign({}); }},
      {colony + "foreign trail",
       [](EcosystemSession& s) {
         s.dormant_colonies[0].foreign_trail = PheromoneCells(std::vector<float>(3));
       }},
      {colony + "dig marks", [](EcosystemSession& s) { s.dormant_colonies[0].dig_marks.clear(); }},
      {colony + "position copies",
       [](EcosystemSession& s) { s.dormant_colonies[0].current_positions.push_back(0.0f); }},
      {colony + "ant store",
       [](EcosystemSession& s) { s.dormant_colonies[0].ants.age.pop_back(); }},
      {colony + "brood store",
       [](EcosystemSession& s) { s.dormant_colonies[0].brood.id.push_back(99); }},
      {colony + "ant position",
       [](EcosystemSession& s) { s.dormant_colonies[0].ants.position[0].y = 312.0f * 8.0f; }},
      {colony + "ant position",
       [](EcosystemSession& s) { s.dormant_colonies[0].ants.position[1].x = NAN; }},
      {colony + "ant position",
       [](EcosystemSession& s) { s.dormant_colonies[0].ants.previous_position[0].y = -INFINITY; }},
      {colony + "position copies",
       [](EcosystemSession& s) { s.dormant_colonies[0].previous_positions[1] = NAN; }},
      {colony + "ant distance",
       [](EcosystemSession& s) { s.dormant_colonies[0].ants.distance_remainder[0] = NAN; }},
      {colony + "colony distance",
       [](EcosystemSession& s) { s.dormant_colonies[0].worker_distance_remainder = INFINITY; }},
      {colony + "colony distance",
       [](EcosystemSession& s) { s.dormant_colonies[0].queen_distance_remainder = NAN; }},
      {colony + "alate position",
       [](EcosystemSession& s) {
         s.dormant_colonies[0].alates.add(NAN, 300.0f, AlateCaste::Male, 0.5f, 1);
       }},
      {colony + "ant ring slot",
       [](EcosystemSession& s) { s.dormant_colonies[0].ants.recent_events_next[0] = 200; }},
      {colony + "colony tile",
       [](EcosystemSession& s) {
         // Column 600 lies outside a site 554 tiles wide, though it still fits the coordinate's
         // type.
         s.dormant_colonies[0].last_dig = TilePos{600, 1};
       }},
      {DECODE_FAILED + "colony id 2 repeated",
       [](EcosystemSession& s) { s.dormant_colonies.push_back(s.dormant_colonies[0]); }},
      {DECODE_FAILED + "more than 4 dormant colonies",
       [](EcosystemSession& s) {
         // Ids 3 to 6 add four colonies to the one present, making five. They differ so that the
         // repeated-id refusal cannot answer in place of the limit.
         for (uint32_t id = 3; id <= 6; ++id) {
           s.dormant_colonies.push_back(s.dormant_colonies[0]);
           s.dormant_colonies.back().colony_id = id;
         }
       }},
  };
  // Two added workers give the store three ants, so the cases can damage row 1 as well as row 0.
  // Each case edits its own copy of these colonies.
  const EcosystemSession base = one_dormant(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EcosystemSession s;
    s.dormant_colonies = base.dormant_colonies;
    c.edit(s);
    EXPECT_EQ(session_refusal(encode(s)), c.text);
  }
  // Four dormant colonies, all different, are a full site.
  EcosystemSession full;
  for (uint32_t id = 2; id <= 5; ++id) {
    full.dormant_colonies.push_back(base.dormant_colonies[0]);
    full.dormant_colonies.back().colony_id = id;
  }
  EXPECT_EQ(session_refusal(encode(full)), "(decoded)");
}

TEST(EcosystemStateHash, ContinuesTheWorldDigest) {
  const EcosystemSession empty;
  // The fixed number pins both the hash and the three bytes of an empty session; a change to
  // either shows here.
  EXPECT_EQ(extend_state_hash(0, empty), 9'908'670'045'164'586'870u);

  const World w = TestWorld::layered().build();
  EXPECT_NE(ecosystem_state_hash(empty, w), w.state_hash());
  EXPECT_EQ(ecosystem_state_hash(empty, w), extend_state_hash(w.state_hash(), empty));
  EcosystemSession contact;
  contact.contact_count = 1;
  EXPECT_NE(ecosystem_state_hash(contact, w), ecosystem_state_hash(empty, w));

  // Working memory is not state.
  auto built = ticked_three_colonies();
  const uint64_t digest = ecosystem_state_hash(built.session, built.world);
  built.session.scratch = EcosystemScratch{};
  EXPECT_EQ(ecosystem_state_hash(built.session, built.world), digest);
  // Flipping the lowest bit gives a different coordinate whatever the ticks left there, so the
  // digest has to change.
  built.session.dormant_colonies[1].first_trail_tile.x ^= 1;
  EXPECT_NE(ecosystem_state_hash(built.session, built.world), digest);
}

// The digest is taken from the session's bytes as they are written, never held whole: it is the
// digest of the encoding, and it is taken where no allocation may come near the encoding's size.
TEST(EcosystemStateHash, IsTheDigestOfTheEncodingWithoutHoldingIt) {
  constexpr size_t LARGEST_REQUEST = 256 * 1024;
  const auto built = ticked_three_colonies();
  const EcosystemSession empty;
  for (const EcosystemSession* session : {&built.session, &empty}) {
    const Bytes bytes = encode(*session);
    // The expected digest takes the length before the bytes, so extend_state_hash must know the
    // encoded size before it hashes the first byte.
    Fnv1a expected(FNV1A_OFFSET);
    expected.word(bytes.size());
    expected.bytes(bytes);
    uint64_t digest = 0;
    {
      // The limit covers only this inner block, because the encode above does hold the whole
      // encoding and would exceed it.
      velmora::test::AllocationLimit limit(LARGEST_REQUEST);
      EXPECT_NO_THROW(digest = extend_state_hash(FNV1A_OFFSET, *session));
    }
    EXPECT_EQ(digest, expected.value()) << bytes.size() << " bytes";
  }
  // Guards the test itself: the encoding must be over 2 MiB, or staying under 256 KiB a request
  // would prove little.
  EXPECT_GT(encode(built.session).size(), 8 * LARGEST_REQUEST);
}

TEST(EcosystemStateHash, SameRunTwiceSameDigest) {
  // Both runs are built from nothing, so equal digests show that founding, ticking and hashing are
  // repeatable.
  const auto a = ticked_three_colonies();
  const auto b = ticked_three_colonies();
  EXPECT_EQ(ecosystem_state_hash(a.session, a.world), ecosystem_state_hash(b.session, b.world));
}

// Mutated bytes of a two-colony session: every decode gives a session or a text, and every
// colony it gives has the shape the tick needs and ticks on the site.
TEST(EcosystemSessionBytes, MutatedSessionsDecodeWhole) {
  EcosystemSession two = one_dormant(3);
  two.dormant_colonies.push_back(two.dormant_colonies[0]);
  // The copy needs an id of its own, or every decode would end at the repeated-id refusal.
  two.dormant_colonies.back().colony_id = 3;
  const Bytes clean = encode(two);
  const SharedSite site = TestWorld::layered().build_site();
  // The fixed seed makes a failing mutation repeat on the next run.
  std::mt19937_64 rng(0xC0105);
  int decoded = 0;
  for (int i = 0; i < MUTATED_DECODES; ++i) {
    Bytes in = clean;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % in.size();
      // Every other mutation lands in the first record's leading values (marker, count, species,
      // id, ant store), before its first grid.
      if (i % 2 == 0) at = rng() % std::min<size_t>(in.size(), 400);
      switch (rng() % 3) {
        case 0:
          in[at] = static_cast<uint8_t>(rng());
          break;
        case 1:
          in[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        default:
          in.resize(at);
          break;
      }
      // A cut at position 0 leaves nothing to edit, and the next edit would take a remainder by
      // zero.
      if (in.empty()) break;
    }
    const auto got = EcosystemSession::decode(in);
    if (!got) {
      EXPECT_EQ(got.error().rfind(DECODE_FAILED, 0), 0u) << got.error();
      continue;
    }
    ++decoded;
    EXPECT_LE(got->dormant_colonies.size(), 4u);
    for (const Colony& c : got->dormant_colonies) {
      World w = World::assemble(site, c);
      // Decoded colonies carry unreached distance grids, so navigation is rebuilt before the shape
      // check and the tick.
      w.rebuild_navigation();
      EXPECT_EQ(w.check_shape(), "");
      w.tick(true, true);
      EXPECT_EQ(w.check_shape(), "");
    }
  }
  // Without this the loop could pass with every input refused and no colony ever ticked.
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace velmora::sim
