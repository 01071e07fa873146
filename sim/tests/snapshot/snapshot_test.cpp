/*
 * Pins the byte form of a saved record, value by value and as a whole. field_bytes splits a
 * SaveSnapshot into one byte string per value, numbered from 1, while encode_snapshot_bytes gives
 * the header and all values in one run. The encoding tests set members and compare single numbered
 * values; the decoding tests take a body without its header, either cut from a full snapshot or
 * joined from separate values with one replaced. The numbers in the tables are positions in the
 * format, so adding, removing or moving a value means renumbering them.
 */
#include "snapshot/snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "fnv1a.h"
#include "snapshot/snapshot_load.h"
#include "support/snapshot_fields.h"

namespace velmora::sim {
namespace {

using testing::ElementsAreArray;
using velmora::test::Bytes;
using velmora::test::field_bytes;
using velmora::test::join;

constexpr size_t VALUES = 191;

using velmora::test::filled_snapshot;

// decode_snapshot_body_exact takes the values alone, so the header is cut off first. The span only
// views the given bytes, which must outlive it.
std::span<const uint8_t> body_of(const Bytes& snapshot) {
  return std::span<const uint8_t>(snapshot).subspan(SNAPSHOT_HEADER_BYTES);
}

TEST(SaveSnapshot, HasOneNumberedValuePerWireField) {
  EXPECT_EQ(field_bytes(SaveSnapshot{}).size(), VALUES);
}

// Every value of an empty record is its zero form: one zero byte, except the four plain floats
// (164, 165, 175, 176: four bytes each), the tile and handle pairs (71, 88, 116-118: two bytes
// each) and the laying state record (87: two varints, four floats, two varints, a bool and a
// varint, 22 bytes).
TEST(SaveSnapshot, EmptyRecordWritesZeroForms) {
  const std::vector<Bytes> fields = field_bytes(SaveSnapshot{});
  ASSERT_EQ(fields.size(), VALUES);
  for (size_t n = 1; n <= VALUES; ++n) {
    SCOPED_TRACE(testing::Message() << "value " << n);
    size_t size = 1;
    if (n == 164 || n == 165 || n == 175 || n == 176) size = 4;
    if (n == 71 || n == 88 || (n >= 116 && n <= 118)) size = 2;
    if (n == 87) size = 22;
    EXPECT_EQ(fields[n - 1], Bytes(size, 0));
  }
  Bytes expected = {0x41, 0x46, 0x52, 0x4D, 0x2A, 0x00, 0x00, 0x00};
  // The zero forms add up to 229 bytes: 191 values at one byte, 3 more for each of four floats
  // (12), 1 more for each of five pairs (5) and 21 more for value 87. With the 8 header bytes the
  // snapshot is 237 bytes long.
  expected.resize(expected.size() + 229, 0);
  EXPECT_EQ(encode_snapshot_bytes(SaveSnapshot{}), expected);
}

// Integers are written seven bits at a time, low bits first, with the top bit marking that more
// follow: 300 is 2 * 128 + 44, so 0xAC 0x02. A column starts with its row count and an optional
// value with a tag, 0 or 1. Signed values take more than one form: lineage -1 is written as its
// 32-bit pattern, five bytes, while the tenths fold the sign into the lowest bit, so 123 becomes
// 246 (0xF6 0x01) and -1 becomes 1.
TEST(SaveSnapshot, ValuesTakeTheirWireForms) {
  using Set = std::function<void(SaveSnapshot&)>;
  const struct {
    size_t value;
    Set set;
    Bytes bytes;
  } cases[] = {
      {1, [](auto& s) { s.world_seed = 300; }, {0xAC, 0x02}},
      {2, [](auto&) {}, {0x00}},
      {3, [](auto& s) { s.colony_id = 1; }, {0x01}},
      {6,
       [](auto& s) {
         s.tiles = {TileMaterial::Water, TileMaterial::Air};
       },
       {0x02, 0x09, 0x00}},
      {14,
       [](auto& s) {
         // Negative zero keeps its sign bit, the 0x80 in the last byte, so floats are stored as
         // their bits, low byte first.
         s.ant_position = {{1.0f, -0.0f}};
       },
       {0x01, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80}},
      {32,
       [](auto& s) {
         s.ant_heading = {{-1, 2}};
       },
       {0x01, 0xFF, 0x02}},
      {39,
       [](auto& s) {
         // Two rows: the absent target is the tag 0 alone, and the present one is tag 1, then 3,
         // then 300.
         s.ant_groom_target = {std::nullopt, WireAntHandle{3, 300}};
       },
       {0x02, 0x00, 0x01, 0x03, 0xAC, 0x02}},
      {42, [](auto& s) { s.ant_lineage = {-1}; }, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {57,
       [](auto& s) {
         // The row of four pairs has no count of its own, since its length is fixed; the leading
         // 0x01 counts ants.
         s.ant_recent_events = {{{{1, 2}, {3, 300}, {5, 6}, {7, 8}}}};
       },
       {0x01, 0x01, 0x02, 0x03, 0xAC, 0x02, 0x05, 0x06, 0x07, 0x08}},
      {63,
       [](auto& s) { s.rng_state = ~u128{0}; },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0x03}},
      {68, [](auto& s) { s.food_kind = {ItemKind::Honeydew}; }, {0x01, 0x02}},
      {71,
       [](auto& s) {
         s.nest_entrance = {277, 40};
       },
       {0x95, 0x02, 0x28}},
      {87,
       [](auto& s) {
         s.queen_laying.x = 1;
         s.queen_laying.y = 2;
         s.queen_laying.reserve = 1.0f;
         s.queen_laying.lineage = 3;
         s.queen_laying.alternate_caste = 1;
         s.queen_laying.egg_counter = 300;
       },
       {0x01, 0x02, 0x00, 0x00, 0x80, 0x3F, 0,    0,    0,    0,    0,   0,
        0,    0,    0,    0,    0,    0,    0x00, 0x03, 0x01, 0xAC, 0x02}},
      {91,
       [](auto& s) {
         s.sand_collapse_queue = {{1, 2, 300}};
       },
       {0x01, 0x01, 0x02, 0xAC, 0x02}},
      {106, [](auto& s) { s.colony_flags[0] = 1; }, {0x01}},
      {115, [](auto& s) { s.colony_flags[9] = 1; }, {0x01}},
      {118,
       [](auto& s) {
         s.milestone_tiles[2] = {3, 4};
       },
       {0x03, 0x04}},
      {122,
       [](auto& s) {
         s.placed_upgrades = {{1, 300, 2}};
       },
       {0x01, 0x01, 0xAC, 0x02, 0x02}},
      {128, [](auto& s) { s.alate_lineage = {-2}; }, {0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
      {129, [](auto& s) { s.reproductive_accumulator = -1; }, {0x01}},
      {132, [](auto& s) { s.last_flight_year = 2; }, {0x01, 0x02}},
      {134, [](auto& s) { s.lifetime_counters[0] = 5; }, {0x05}},
      {153, [](auto& s) { s.lifetime_counters[19] = 300; }, {0xAC, 0x02}},
      {167, [](auto& s) { s.event_kind = 1; }, {0x01, 0x01}},
      {169, [](auto& s) { s.weather_override = Weather::Rain; }, {0x01, 0x02}},
      {169, [](auto&) {}, {0x00}},
      {170,
       [](auto& s) {
         s.pending_tile_commands = {{2, 5, 6, 70'000}};
       },
       {0x01, 0x02, 0x05, 0x06, 0xF0, 0xA2, 0x04}},
      {171, [](auto& s) { s.map_width = 554; }, {0xAA, 0x04}},
      {172, [](auto& s) { s.map_height = 312; }, {0xB8, 0x02}},
      {182, [](auto& s) { s.extreme_event_seen = 0; }, {0x01, 0x00}},
      {187, [](auto& s) { s.dig_demand = 0.0f; }, {0x01, 0x00, 0x00, 0x00, 0x00}},
      {188, [](auto& s) { s.real_air_temp_tenths = 123; }, {0x01, 0xF6, 0x01}},
      {188, [](auto& s) { s.real_air_temp_tenths = -1; }, {0x01, 0x01}},
      {189, [](auto& s) { s.real_air_mean_tenths = 32767; }, {0x01, 0xFE, 0xFF, 0x03}},
      {190, [](auto& s) { s.winter_override = false; }, {0x01, 0x00}},
      {191, [](auto& s) { s.real_sample_count = 168; }, {0xA8, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    SaveSnapshot s;
    c.set(s);
    const std::vector<Bytes> fields = field_bytes(s);
    EXPECT_THAT(fields[c.value - 1], ElementsAreArray(c.bytes));
  }
}

TEST(SaveSnapshot, HeaderThenSeedSpeciesAndColony) {
  SaveSnapshot s;
  s.world_seed = 300;
  s.colony_id = 1;
  const Bytes bytes = encode_snapshot_bytes(s);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_THAT(
      Bytes(bytes.begin(), bytes.begin() + 12),
      ElementsAreArray({0x41, 0x46, 0x52, 0x4D, 0x2A, 0x00, 0x00, 0x00, 0xAC, 0x02, 0x00, 0x01}));
}

TEST(SaveSnapshot, WorldWithoutAntsWritesEmptyAntColumns) {
  SaveSnapshot s;
  s.ant_next_id = 2;
  const std::vector<Bytes> fields = field_bytes(s);
  for (size_t n = 14; n <= 58; ++n) {
    SCOPED_TRACE(testing::Message() << "value " << n);
    EXPECT_EQ(fields[n - 1], Bytes{0x00});
  }
  EXPECT_EQ(fields[58], Bytes{0x02});  // the next id, value 59
  for (size_t n = 184; n <= 186; ++n) EXPECT_EQ(fields[n - 1], Bytes{0x00}) << n;
}

TEST(SaveSnapshot, DecodeOfEncodeIsTheRecord) {
  const SaveSnapshot s = filled_snapshot();
  const Bytes bytes = encode_snapshot_bytes(s);
  EXPECT_EQ(encode_snapshot_bytes(s), bytes);  // the same record always gives the same bytes

  auto back = decode_snapshot_body_exact(body_of(bytes));
  ASSERT_TRUE(back.has_value()) << describe(back.error());
  const std::vector<Bytes> want = field_bytes(s);
  const std::vector<Bytes> got = field_bytes(*back);
  ASSERT_EQ(got.size(), want.size());
  // The values are compared one at a time before the records, so a failure names the value that
  // was lost or changed.
  for (size_t n = 1; n <= VALUES; ++n) {
    EXPECT_EQ(got[n - 1], want[n - 1]) << "value " << n;
  }
  EXPECT_TRUE(*back == s);
}

// The bytes of version 42 for one fixed record (every value filled by RecordFiller from 1). A
// change here changes what saves hold: it needs a new version, not a new golden value.
TEST(SaveSnapshot, GoldenBytesOfVersion42) {
  const Bytes bytes = encode_snapshot_bytes(filled_snapshot());
  // The hash runs over the header too, so a new version number alone changes it. The size is
  // checked apart, which tells a change of length from a change of content.
  Fnv1a h;
  h.bytes(bytes);
  EXPECT_EQ(bytes.size(), 1191u);
  EXPECT_EQ(h.value(), 15683717292642671053ull);
}

// Replaces the bytes of value n in the body of a record that is empty but for one row in the
// leading column of each store, so that a one-element column fits its store.
Bytes one_row_body_with(size_t n, const Bytes& replacement) {
  SaveSnapshot one_row;
  one_row.ant_position.resize(1);
  one_row.food_id.resize(1);
  one_row.brood_id.resize(1);
  one_row.corpse_id.resize(1);
  one_row.predator_tile.resize(1);
  one_row.alate_position.resize(1);
  std::vector<Bytes> fields = field_bytes(one_row);
  // The bytes may differ in length from those they replace, since join puts the values end to end
  // and nothing stores offsets: {0x01, 0x07} for value 167 makes the body one byte longer.
  fields[n - 1] = replacement;
  return join(fields);
}

TEST(SaveSnapshot, DecoderChecksEachValueForm) {
  constexpr auto Index = EncodingError::DecodeRejected;
  constexpr auto Bool = EncodingError::BadBool;
  constexpr auto Tag = EncodingError::BadPresenceTag;
  const struct {
    size_t value;
    // For a column the first byte is the count of one row, for an optional value the presence tag,
    // and a plain value such as 73 or 110 has neither.
    Bytes bytes;
    // Empty means that the body must decode. Some limits are tried from both sides, as with ten
    // materials: 0x09 loads and 0x0A is rejected.
    std::optional<EncodingError> error;
  } cases[] = {
      {2, {0x01}, Index},          // one species
      {6, {0x01, 0x0A}, Index},    // ten materials
      {6, {0x01, 0x09}, {}},       //
      {27, {0x01, 0x13}, Index},   // nineteen behaviour states
      {27, {0x01, 0x12}, {}},      //
      {28, {0x01, 0x04}, Index},   // four roles
      {47, {0x01, 0x02}, Bool},    // infected
      {68, {0x01, 0x03}, Index},   // three food kinds
      {73, {0x02}, Index},         // brood pacing
      {77, {0x01, 0x03}, Index},   // three brood stages
      {89, {0x01, 0x02}, Bool},    // dig marks
      {103, {0x01, 0x03}, Index},  // three predator kinds
      {104, {0x02}, Tag},          //
      {110, {0x02}, Bool},         // a colony flag
      {126, {0x01, 0x02}, Index},  // two castes
      {167, {0x01, 0x07}, {}},     // any byte after a present tag
      {169, {0x01, 0x06}, Index},  // six weathers
      {169, {0x02}, Tag},          //
      {182, {0x01, 0xFF}, {}},     //
      {190, {0x01, 0x02}, Bool},   //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    const auto got = decode_snapshot_body_exact(one_row_body_with(c.value, c.bytes));
    if (c.error) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *c.error);
    } else {
      ASSERT_TRUE(got.has_value()) << describe(got.error());
    }
  }
  // The byte 7 comes through as it stands, not narrowed to a known kind. The loop has already
  // asserted that this same body decodes, so the result can be read directly.
  const auto kind = decode_snapshot_body_exact(one_row_body_with(167, {0x01, 0x07}));
  EXPECT_EQ(kind->event_kind, std::optional<uint8_t>(7));
}

}  // namespace
}  // namespace velmora::sim
