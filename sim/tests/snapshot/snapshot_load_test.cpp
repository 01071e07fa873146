/*
 * Checks how a save snapshot is read: an eight-byte header, then a body of 191 values, then checks
 * on the decoded record. Inputs are built value by value, so a test can replace, cut or resize one
 * of them by its number, counted from 1. The full-size record passes the loader's checks and is
 * the base for cases that should load or fail late; the small one serves where decoding alone
 * matters. Refusals are compared by text, which also shows the stage that answered. The last test
 * feeds in random and mutated bytes and accepts only a record or a known refusal.
 */
#include "snapshot/snapshot_load.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/snapshot_fields.h"

namespace velmora::sim {
namespace {

using velmora::test::Bytes;
using velmora::test::field_bytes;
using velmora::test::join;

// Four magic bytes, the letters AFRM, then the version as four bytes with the lowest first: 0x2A
// is 42.
constexpr uint8_t HEADER_V42[] = {0x41, 0x46, 0x52, 0x4D, 0x2A, 0x00, 0x00, 0x00};

// A record that passes every check: full-size grids, the standard playable size, and values in
// the last fields that differ from their zero forms.
SaveSnapshot full_size_record() {
  SaveSnapshot s;
  s.world_seed = 7;
  s.colony_id = 1;
  s.tiles.assign(GRID_CELLS, TileMaterial::Stone);
  // All ten float grids need GRID_CELLS cells, since a single grid of another length makes the
  // loader refuse the record.
  for (auto* grid :
       {&s.moisture, &s.temperature, &s.oxygen, &s.carbon_dioxide, &s.soil_stress, &s.organic_load,
        &s.microbial_pressure, &s.trail_grid, &s.alarm_grid, &s.nest_grid}) {
    grid->assign(GRID_CELLS, 0.5f);
  }
  s.map_width = 554;
  s.map_height = 312;
  // One position makes a store of one ant, so the three deposit and assist columns below may hold
  // one row at most.
  s.ant_position = {{8.0f, 16.0f}};
  s.ant_trail_deposits = {3};
  s.ant_alarm_deposits = {4};
  s.ant_predator_assists = {5};
  s.dig_demand = 0.75f;
  s.real_air_temp_tenths = -5;
  s.real_air_mean_tenths = 120;
  s.winter_override = true;
  s.real_sample_count = 168;
  return s;
}

// Built once on first use and shared, as the grids make it large; callers that need a variant copy
// it first.
const SaveSnapshot& full_record() {
  static const SaveSnapshot s = full_size_record();
  return s;
}
// Holds one byte string for each value in body order, so value n is at index n - 1.
const std::vector<Bytes>& full_fields() {
  static const std::vector<Bytes> f = field_bytes(full_record());
  return f;
}

// A record with every value filled and grids of two cells: it decodes, and the loader refuses it
// for its grid lengths.
const std::vector<Bytes>& small_fields() {
  static const std::vector<Bytes> f = field_bytes(velmora::test::filled_snapshot());
  return f;
}

// A snapshot of the given version whose body is the given values.
Bytes snapshot_of(const std::vector<Bytes>& fields, uint32_t version = 42) {
  Bytes out(std::begin(HEADER_V42), std::end(HEADER_V42));
  // The version replaces the 42 copied from the header constant, lowest byte first.
  out[4] = static_cast<uint8_t>(version);
  out[5] = static_cast<uint8_t>(version >> 8);
  out[6] = static_cast<uint8_t>(version >> 16);
  out[7] = static_cast<uint8_t>(version >> 24);
  const Bytes body = join(fields);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
// The full record with some values replaced by other bytes.
Bytes patched(std::initializer_list<std::pair<size_t, Bytes>> patches,
              const std::vector<Bytes>& base = full_fields()) {
  // Works on a copy, so the shared fields stay as they were. The value numbers given by callers
  // start at 1, hence n - 1.
  std::vector<Bytes> fields = base;
  for (const auto& [n, bytes] : patches) fields[n - 1] = bytes;
  return snapshot_of(fields);
}
// Keeps values 1 to last_value and writes nothing for the rest, so the body simply ends early.
Bytes cut_after(size_t last_value) {
  const auto& f = full_fields();
  return snapshot_of(std::vector<Bytes>(f.begin(), f.begin() + static_cast<ptrdiff_t>(last_value)));
}

// A load gets a text of its own, which lets tables mix accepted and refused inputs in one column.
std::string refusal(const Bytes& in) {
  const auto got = read_save_snapshot(in);
  return got ? std::string("(loaded)") : got.error();
}

TEST(ReadSaveSnapshot, HeaderRefusals) {
  // The cases follow the order of the checks: length, magic, version, body. Versions 40 and 43 sit
  // just outside the accepted pair. With 2A in the last byte the version reads 42 * 2^24 =
  // 704,643,072, which shows that the lowest byte comes first.
  const std::string end_text = "save body decode failed: Hit the end of buffer, expected more data";
  const struct {
    Bytes in;
    std::string text;
  } cases[] = {
      {{}, "save buffer too short: got 0 bytes, need at least 8"},
      {{0x41, 0x46, 0x52, 0x4D, 0x2A, 0x00, 0x00},
       "save buffer too short: got 7 bytes, need at least 8"},
      {{0x41, 0x46, 0x52, 0x4E, 0x2A, 0x00, 0x00, 0x00},
       "save buffer magic mismatch (expected b\"AFRM\")"},
      {{0x41, 0x46, 0x52, 0x4D, 0x28, 0x00, 0x00, 0x00},
       "unsupported save version 40 (this build reads 41 and 42)"},
      {{0x41, 0x46, 0x52, 0x4D, 0x2B, 0x00, 0x00, 0x00},
       "unsupported save version 43 (this build reads 41 and 42)"},
      {{0x41, 0x46, 0x52, 0x4D, 0x00, 0x00, 0x00, 0x2A},
       "unsupported save version 704643072 (this build reads 41 and 42)"},
      // No body at all: eight zero bytes are not enough for 191 values.
      {{0x41, 0x46, 0x52, 0x4D, 0x2A, 0x00, 0x00, 0x00}, end_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(refusal(c.in), c.text);
  }
}

TEST(ReadSaveSnapshot, LoadsBothVersionsAndIgnoresTrailingBytes) {
  // The same body is read under both versions, and the record must be equal; only the reported
  // version differs.
  for (const uint32_t version : {41u, 42u}) {
    SCOPED_TRACE(version);
    const auto got = read_save_snapshot(snapshot_of(full_fields(), version));
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(got->version, version);
    EXPECT_TRUE(got->record == full_record());
  }
  // Bytes after the last value are ignored, whatever they hold.
  Bytes longer = snapshot_of(full_fields());
  longer.insert(longer.end(), {0xFF, 0x02, 0x03});
  const auto got = read_save_snapshot(longer);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_TRUE(got->record == full_record());
}

// A body that ends early decodes when the zero forms of the missing values fit in eight bytes;
// they read as empty sequences, absent values and zeros.
TEST(DecodeSnapshotBody, ShortBodyReadsMissingValuesAsZero) {
  // The limit falls between 183 and 182. After value 183 eight values are missing, 184 to 191, and
  // each has a zero form of one byte, which fits in eight. After 182 nine are missing, so the
  // decode still runs off the end.
  const struct {
    size_t last_value;
    bool decodes;
  } cases[] = {{191, true}, {190, true},  {186, true},  {184, true},
               {183, true}, {182, false}, {120, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cut after value " << c.last_value);
    const auto& f = small_fields();
    const Bytes body =
        join(std::vector<Bytes>(f.begin(), f.begin() + static_cast<ptrdiff_t>(c.last_value)));
    const auto got = decode_snapshot_body(body);
    if (!c.decodes) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), EncodingError::UnexpectedEnd);
      continue;
    }
    ASSERT_TRUE(got.has_value()) << describe(got.error());
    // The expected values start as those of an empty record, and the part that was present in the
    // body is copied over them.
    std::vector<Bytes> want = field_bytes(SaveSnapshot{});
    std::copy_n(f.begin(), c.last_value, want.begin());
    // The record is written out again by value, so a mismatch names the number of the value that
    // differs.
    const std::vector<Bytes> have = field_bytes(*got);
    for (size_t n = 1; n <= want.size(); ++n) EXPECT_EQ(have[n - 1], want[n - 1]) << n;
  }
}

TEST(ReadSaveSnapshot, ShortBodyLoadsWithItsTailZeroed) {
  // The same limit seen through the whole loader. The full-size record is needed here because the
  // small one would be refused for its grids even after a good decode.
  const auto got = read_save_snapshot(cut_after(183));
  ASSERT_TRUE(got.has_value()) << got.error();
  SaveSnapshot want = full_record();
  // These eight fields are values 184 to 191: three empty columns, four absent values and a count
  // of zero.
  want.ant_trail_deposits.clear();
  want.ant_alarm_deposits.clear();
  want.ant_predator_assists.clear();
  want.dig_demand.reset();
  want.real_air_temp_tenths.reset();
  want.real_air_mean_tenths.reset();
  want.winter_override.reset();
  want.real_sample_count = 0;
  EXPECT_TRUE(got->record == want);
  EXPECT_EQ(refusal(cut_after(182)),
            "save body decode failed: Hit the end of buffer, expected more data");
}

// Only running off the end of the input is retried with zero bytes; any other error is final.
TEST(ReadSaveSnapshot, MalformedValuesAreRefused) {
  // The small fields would fail the grid check anyway, so these texts also show that a decode
  // error is reported before any length is compared. Value 190 is present but holds 2 as its bool,
  // value 187 starts with 5 where only 0 or 1 may stand, and ten FF bytes form a varint that never
  // ends.
  const struct {
    Bytes in;
    std::string text;
  } cases[] = {
      {patched({{190, {0x01, 0x02}}}, small_fields()),
       "save body decode failed: Found a bool that wasn't 0 or 1"},
      {patched({{169, {0x01, 0x06}}}, small_fields()),
       "save body decode failed: " + std::string(describe(EncodingError::DecodeRejected))},
      {patched({{187, {0x05}}}, small_fields()),
       "save body decode failed: Found an Option discriminant that wasn't 0 or 1"},
      {patched({{1, Bytes(10, 0xFF)}}, small_fields()),
       "save body decode failed: " + std::string(describe(EncodingError::BadVarint))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(refusal(c.in), c.text);
  }
}

// The full record has one ant and no other entities. A column may fall short of its store (a
// save from before the column existed) but not run past it.
TEST(ReadSaveSnapshot, StoreColumnsHoldNoMoreRowsThanTheirStore) {
  const std::string refused =
      "save body decode failed: " + std::string(describe(EncodingError::DecodeRejected));
  // Builds a column of n absent values, since only the number of rows matters to these cases.
  const auto opt_u64s = [](size_t n) {
    return to_compact_bytes(std::vector<std::optional<uint64_t>>(n));
  };
  const auto u32s = [](size_t n) { return to_compact_bytes(std::vector<uint32_t>(n, 9)); };
  // Replaces value 14, the ant positions, which set how many rows the other ant columns may have.
  const auto two_ants = to_compact_bytes(std::vector<Vec2f>(2));
  // Two carried-brood rows are refused for one ant but load once value 14 holds two, so the bound
  // follows the store in the same body. Queued falls belong to no store; their bound is the number
  // of grid cells, which is itself still allowed.
  const struct {
    const char* what;
    std::initializer_list<std::pair<size_t, Bytes>> patches;
    std::string text;
  } cases[] = {
      {"carried brood for one ant", {{33, opt_u64s(1)}}, "(loaded)"},
      {"carried brood for no ant", {{33, opt_u64s(0)}}, "(loaded)"},
      {"carried brood for two ants", {{33, opt_u64s(2)}}, refused},
      {"carried brood for two ants of two", {{14, two_ants}, {33, opt_u64s(2)}}, "(loaded)"},
      {"trail deposits for two ants", {{184, to_compact_bytes(std::vector<uint64_t>(2))}}, refused},
      {"ant ids for two ants", {{31, u32s(2)}}, refused},
      {"food claimants with no food",
       {{70, to_compact_bytes(std::vector<std::optional<uint32_t>>(1))}},
       refused},
      {"brood colonies with no brood", {{86, u32s(1)}}, refused},
      {"corpse ages with no corpse", {{95, u32s(1)}}, refused},
      {"predator ids with no predator", {{99, u32s(1)}}, refused},
      {"alate ids with no alate", {{124, u32s(1)}}, refused},
      {"a fall queued for every tile",
       {{91, to_compact_bytes(std::vector<WireSandCollapse>(GRID_CELLS))}},
       "(loaded)"},
      {"more falls queued than the grid has tiles",
       {{91, to_compact_bytes(std::vector<WireSandCollapse>(GRID_CELLS + 1))}},
       refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(patched(c.patches)), c.text);
  }
}

TEST(ReadSaveSnapshot, GridLengthsMustMatchTheGrid) {
  // The text prints only five lengths. Values 9 and 13 are grids outside those five, so their
  // refusals show 172848 everywhere even though one grid is wrong. The expected count is 554 * 312
  // = 172,848.
  const struct {
    size_t value;  // 6 the tile grid, otherwise a float grid
    size_t cells;
    std::string text;
  } cases[] = {
      {6, 172'847,
       "save body world-size mismatch: grid_tiles=172847 grid_moisture=172848 trail=172848 "
       "alarm=172848 nest=172848, expected 172848 (WORLD_W * WORLD_H)"},
      {9, 5,
       "save body world-size mismatch: grid_tiles=172848 grid_moisture=172848 trail=172848 "
       "alarm=172848 nest=172848, expected 172848 (WORLD_W * WORLD_H)"},
      {13, 172'849,
       "save body world-size mismatch: grid_tiles=172848 grid_moisture=172848 trail=172848 "
       "alarm=172848 nest=172848, expected 172848 (WORLD_W * WORLD_H)"},
      {7, 0,
       "save body world-size mismatch: grid_tiles=172848 grid_moisture=0 trail=172848 "
       "alarm=172848 nest=172848, expected 172848 (WORLD_W * WORLD_H)"},
      {60, 172'849,
       "save body world-size mismatch: grid_tiles=172848 grid_moisture=172848 trail=172849 "
       "alarm=172848 nest=172848, expected 172848 (WORLD_W * WORLD_H)"},
      {61, 1,
       "save body world-size mismatch: grid_tiles=172848 grid_moisture=172848 trail=172848 "
       "alarm=1 nest=172848, expected 172848 (WORLD_W * WORLD_H)"},
      {62, 0,
       "save body world-size mismatch: grid_tiles=172848 grid_moisture=172848 trail=172848 "
       "alarm=172848 nest=0, expected 172848 (WORLD_W * WORLD_H)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Tiles take one byte each and the other grids four, so value 6 needs bytes of its own kind;
    // otherwise the body would fail in decoding and not at the length check.
    const Bytes grid = c.value == 6 ? to_compact_bytes(std::vector<uint8_t>(c.cells, 6))
                                    : to_compact_bytes(std::vector<float>(c.cells, 0.5f));
    EXPECT_EQ(refusal(patched({{c.value, grid}})), c.text);
  }
}

// Gives the body form of a width or height, ready to be patched in: 554 is 4 * 128 + 42, written
// AA 04.
Bytes varint16(uint16_t v) {
  CompactWriter w;
  w.write_unsigned(v);
  return std::move(w).take();
}

TEST(ReadSaveSnapshot, PlayableSizeMustBeASizeClass) {
  // Width and height count only as a pair: 400x156 joins halves of two accepted sizes, and 312x554
  // swaps one. The grids keep their full length in every case, so a smaller playable size does not
  // mean smaller grids.
  const struct {
    uint16_t width;
    uint16_t height;
    bool loads;
  } cases[] = {{554, 312, true},  {400, 225, true},  {277, 156, true},
               {400, 156, false}, {312, 554, false}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const Bytes in = patched({{171, varint16(c.width)}, {172, varint16(c.height)}});
    if (c.loads) {
      EXPECT_EQ(refusal(in), "(loaded)");
    } else {
      EXPECT_EQ(refusal(in), "save body playable-size mismatch: " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + " is not a supported habitat size");
    }
  }
}

TEST(IsSupportedPlayableSize, NeedsTheSizeAndItsClass) {
  using enum MapSize;
  // Two conditions must hold: the pair is a known size and its class is in the list. 277x156 is
  // Small, so it fails when only Medium and Standard are allowed, and an empty list allows
  // nothing.
  const struct {
    uint16_t width;
    uint16_t height;
    std::vector<MapSize> allowed;
    bool supported;
  } cases[] = {
      {277, 156, {Small, Medium, Standard}, true},
      {277, 156, {Medium, Standard}, false},
      {400, 225, {Medium}, true},
      {554, 312, {Standard, Small}, true},
      {554, 312, {}, false},
      {400, 156, {Small, Medium, Standard}, false},
      {277, 225, {Small, Medium, Standard}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(is_supported_playable_size(c.width, c.height, c.allowed), c.supported);
  }
}

// Compares beginnings only, because the rest of each text varies with the input, such as a length,
// a version or the decode error.
bool is_known_refusal(const std::string& text) {
  for (const char* prefix :
       {"save buffer too short: ", "save buffer magic mismatch ", "unsupported save version ",
        "save body decode failed: ", "save body world-size mismatch: ",
        "save body playable-size mismatch: "}) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

// Random and mutated snapshots: each load ends with a record or one of the refusal texts.
TEST(ReadSaveSnapshot, SurvivesRandomAndMutatedInput) {
  // One seeded generator drives every random choice below, so adding or moving a draw changes all
  // the later inputs.
  std::mt19937_64 rng(0xAF12);
  const SaveSnapshot small = velmora::test::filled_snapshot();
  const Bytes small_bytes = encode_snapshot_bytes(small);

  // Edits at or after `from`: overwrites and bit flips, and with `reshape` also cuts and inserts.
  const auto mutate = [&](Bytes in, size_t from, bool reshape) {
    const int edits = 1 + static_cast<int>(rng() % 4);
    // The size is tested before each edit because a cut can leave nothing past from, and the next
    // line would then take a remainder by zero.
    for (int e = 0; e < edits && in.size() > from; ++e) {
      const size_t at = from + rng() % (in.size() - from);
      // Without reshape only the first two cases can be drawn, so the length stays the same and an
      // offset worked out beforehand stays right.
      switch (rng() % (reshape ? 4 : 2)) {
        case 0:
          in[at] = static_cast<uint8_t>(rng());
          break;
        case 1:
          in[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 2:
          in.resize(at);
          break;
        default:
          // 0x80 is a varint byte with its continuation bit set, so besides shifting the rest it
          // can join onto the number that follows.
          in.insert(in.begin() + static_cast<ptrdiff_t>(at), 0x80);
          break;
      }
    }
    return in;
  };
  // Reports whether the input loaded; a refusal with an unknown text fails the test here.
  const auto check = [](const Bytes& in) {
    const auto got = read_save_snapshot(in);
    if (!got) {
      EXPECT_TRUE(is_known_refusal(got.error())) << got.error();
    }
    return got.has_value();
  };

  // The rounds take turns: random bytes behind a good header, a mutated snapshot whose header may
  // be hit too, and one whose first eight bytes are left alone so that the edits reach the body
  // decoder.
  for (int i = 0; i < 3000; ++i) {
    Bytes in;
    if (i % 3 == 0) {
      in.assign(std::begin(HEADER_V42), std::end(HEADER_V42));
      const size_t n = rng() % 300;
      for (size_t k = 0; k < n; ++k) in.push_back(static_cast<uint8_t>(rng()));
    } else {
      in = mutate(small_bytes, i % 3 == 1 ? 0 : 8, true);
    }
    // The result is dropped, as any outcome will do here so long as a refusal has a known text.
    check(in);
    // The record decoder alone, on the same bytes.
    if (in.size() >= 8) {
      (void)decode_snapshot_body_exact(std::span<const uint8_t>(in).subspan(8));
    }
  }

  // A few edits behind the grids of a full-size snapshot, where loads can still succeed. (Each
  // decode of a full-size body is costly in the sanitizer build, so these stay few.)
  const Bytes full = snapshot_of(full_fields());
  // Counts back from the end: everything from value 63 on is measured and taken off the total. The
  // offset therefore falls just behind value 62, the nest grid, and the edits leave the grids and
  // their lengths untouched.
  const size_t after_grids =
      full.size() - join({full_fields().begin() + 62, full_fields().end()}).size();
  size_t loaded = 0;
  for (int i = 0; i < 8; ++i) {
    if (check(mutate(full, after_grids, false))) ++loaded;
  }
  // At least one edited snapshot has to load, or these rounds would have tested refusals only.
  EXPECT_GT(loaded, 0u);
}

}  // namespace
}  // namespace velmora::sim
