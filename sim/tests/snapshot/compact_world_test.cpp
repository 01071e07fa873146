/*
 * Pins the exact bytes of the small values that larger encodings are built from, and checks that
 * each value survives being read back. The first test compares the written bytes with a literal
 * and then uses the other results in RoundTrip to judge the read and a second write. The second
 * test reads a pheromone grid from its bytes and asks it what it knows of its rows. In the
 * expected bytes, larger whole numbers are varints with the low seven bits first: 300 is 2 * 128 +
 * 44, written AC 02.
 */
#include "snapshot/compact_world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/compact_test_util.h"

namespace velmora::sim {
namespace {

using Bytes = std::vector<uint8_t>;

using velmora::test::hex;
using velmora::test::round_trip;
using velmora::test::RoundTrip;

// The expected bytes hold these fields in another order: x and y come first, and egg_counter, with
// its five varint bytes, comes last.
QueenLayingState laying_state() {
  QueenLayingState q;
  q.egg_counter = 5'000'000'001;
  q.x = 12;
  q.y = 13;
  q.reserve = 0.5f;
  q.laying_drive = 0.75f;
  q.queen_boldness = 0.25f;
  q.blend_boldness = 0.125f;
  q.blended_eggs_left = 9;
  q.lineage = 70'002;
  q.alternate_caste = 1;
  return q;
}

// Every field of each value differs from its default, so a field missing from either direction
// shows as a changed value or a changed second write.
TEST(CompactWorld, EveryValueTypeKeepsItsBytesThroughARoundTrip) {
  // The high bits show that nothing past 64 bits is lost: bit 100 falls in the fifteenth group of
  // seven, as 14 * 7 = 98, so the state takes fifteen bytes and ends in 04.
  const u128 rng_state = (u128{1} << 100) | 7;
  const u128 rng_increment = (u128{1} << 64) + 3;
  const struct {
    const char* name;
    RoundTrip trip;
    Bytes expected;
  } cases[] = {
      {"tile", round_trip(TilePos{300, 7}), hex("AC 02 07")},
      {"position", round_trip(Vec2f{1.5f, -2.0f}), hex("00 00 C0 3F 00 00 00 C0")},
      {"ant handle", round_trip(AntHandle{5, 70'000}), hex("05 F0 A2 04")},
      {"heading", round_trip(Heading{-1, 1}), hex("FF 01")},
      {"recent event", round_trip(RecentEvent{RecentEventKind::Recovered, 1000}), hex("02 E8 07")},
      // A kind byte nothing knows is carried through.
      {"recent event, unknown kind", round_trip(RecentEvent{static_cast<RecentEventKind>(200), 0}),
       hex("C8 00")},
      {"sand collapse", round_trip(SandCollapse{10, 20, 5'000'000'000}),
       hex("0A 14 80 E4 97 D0 12")},
      {"placed upgrade", round_trip(PlacedUpgrade{3, 400, PlacedUpgradeKind::Heater}),
       hex("02 03 90 03")},
      {"pending tile command",
       round_trip(PendingTileCommand{70'001, 5, 600, TileCommandKind::ClearDigMark}),
       hex("03 05 D8 04 F1 A2 04")},
      {"laying state", round_trip(laying_state()),
       hex("0C 0D 00 00 00 3F 00 00 40 3F 00 00 80 3E 00 00 00 3E 09 F2 A2 04 01 81 E4 97 D0 12")},
      {"generator", round_trip(ColonyRng::from_parts(rng_state, rng_increment)),
       hex("87 80 80 80 80 80 80 80 80 80 80 80 80 80 04 83 80 80 80 80 80 80 80 80 02")},
      {"pheromone layer",
       round_trip(
           PheromoneLayer{PheromoneCells({0.5f, 8.0f}), PheromoneCells({1.0f}), 0.99f, 0.25f}),
       hex("02 00 00 00 3F 00 00 00 41 01 00 00 80 3F A4 70 7D 3F 00 00 80 3E")},
  };
  // Matching bytes prove only the write; the read must also succeed, use up its input and give an
  // equal value that writes the same bytes again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.trip.written, c.expected);
    EXPECT_FALSE(c.trip.failed);
    EXPECT_EQ(c.trip.left, 0u);
    EXPECT_TRUE(c.trip.same_value);
    EXPECT_EQ(c.trip.rewritten, c.trip.written);
  }
}

// A grid read back knows its rows and bound from its cells, as nothing else wrote them.
TEST(CompactWorld, AReadPheromoneGridLearnsItsCells) {
  PheromoneCells cells = PheromoneCells::zeros();
  // With one cell set in a grid of zeros, row 150 must report values and the row beside it must
  // not.
  cells.set(tile_index(20, 150), 0.5f);
  const auto read = from_compact_bytes<PheromoneCells>(to_compact_bytes(cells));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->row_may_hold_values(150));
  EXPECT_FALSE(read->row_may_hold_values(149));
  EXPECT_TRUE(read->knowledge_holds());
  // The value read is const, so the search runs on a copy that may change.
  PheromoneCells found = *read;
  EXPECT_EQ(found.first_above(0.3f), tile_index(20, 150));
}

}  // namespace
}  // namespace velmora::sim
