#include "encoding/compact.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <set>

#include "encoding/compact_codec.h"
#include "support/allocation_counter.h"
#include "support/trickling_window.h"

namespace velmora::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ElementsAreArray;
using velmora::test::AllocationCounter;

Bytes repeat(uint8_t b, size_t n, Bytes tail = {}) {
  Bytes out(n, b);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

template <class T>
Bytes encode(const T& value) {
  return to_compact_bytes(value);
}

TEST(CompactVarint, EncodesShortestForm) {
  const u128 u128_max = ~u128{0};
  const struct {
    int width;
    u128 value;
    Bytes bytes;
  } cases[] = {
      {16, 0, {0x00}},
      {16, 127, {0x7F}},
      {16, 128, {0x80, 0x01}},
      {16, 300, {0xAC, 0x02}},
      {16, 16383, {0xFF, 0x7F}},
      {16, 16384, {0x80, 0x80, 0x01}},
      {16, 65535, {0xFF, 0xFF, 0x03}},
      {32, 300, {0xAC, 0x02}},
      {32, 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {64, 0, {0x00}},
      {64, std::numeric_limits<uint64_t>::max(), repeat(0xFF, 9, {0x01})},
      {128, 300, {0xAC, 0x02}},
      {128, u128_max, repeat(0xFF, 18, {0x03})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "width=" << c.width << " low64=" << static_cast<uint64_t>(c.value));
    CompactWriter w;
    switch (c.width) {
      case 16:
        w.write_unsigned(static_cast<uint16_t>(c.value));
        break;
      case 32:
        w.write_unsigned(static_cast<uint32_t>(c.value));
        break;
      case 64:
        w.write_unsigned(static_cast<uint64_t>(c.value));
        break;
      default:
        w.write_unsigned(c.value);
        break;
    }
    EXPECT_THAT(w.bytes(), ElementsAreArray(c.bytes));
  }
}

// Decodes one varint of the given width; returns the value or the error, and how many bytes
// were left behind the cursor.
struct VarintRead {
  std::optional<u128> value;
  std::optional<EncodingError> error;
  size_t left;
};
VarintRead read_varint(int width, const Bytes& in) {
  CompactReader r(in);
  u128 v = 0;
  switch (width) {
    case 16:
      v = r.read_unsigned<uint16_t>();
      break;
    case 32:
      v = r.read_unsigned<uint32_t>();
      break;
    case 64:
      v = r.read_unsigned<uint64_t>();
      break;
    default:
      v = r.read_unsigned<u128>();
      break;
  }
  if (auto e = r.finish()) return {std::nullopt, e, r.remaining()};
  return {v, std::nullopt, r.remaining()};
}

TEST(CompactVarint, DecodesWithWidthLimits) {
  constexpr auto End = EncodingError::UnexpectedEnd;
  constexpr auto Bad = EncodingError::BadVarint;
  const struct {
    int width;
    Bytes in;
    std::optional<uint64_t> value;  // low 64 bits
    std::optional<EncodingError> error;
    size_t left;
  } cases[] = {
      {16, {0xFF, 0xFF, 0x03}, 65535, {}, 0},
      {16, {0xFF, 0xFF, 0x04}, {}, Bad, 0},
      // Three continuation bytes: refused at the third, the fourth is never read.
      {16, {0x80, 0x80, 0x80, 0x00}, {}, Bad, 1},
      {16, {0x80, 0x80, 0x00}, 0, {}, 0},
      {16, {0x80, 0x00}, 0, {}, 0},
      {16, {0x81, 0x00, 0x07}, 1, {}, 1},
      {32, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, {}, 0},
      {32, {0x80, 0x80, 0x80, 0x80, 0x0F}, 0xF0000000u, {}, 0},
      {32, {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, {}, Bad, 0},
      {32, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00}, {}, Bad, 2},
      {64, repeat(0xFF, 9, {0x01}), std::numeric_limits<uint64_t>::max(), {}, 0},
      {64, repeat(0xFF, 9, {0x02}), {}, Bad, 0},
      {128, repeat(0xFF, 18, {0x03}), std::numeric_limits<uint64_t>::max(), {}, 0},
      {128, repeat(0xFF, 18, {0x04}), {}, Bad, 0},
      {16, {}, {}, End, 0},
      {32, {0x80}, {}, End, 0},
      {64, repeat(0xFF, 9), {}, End, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "width=" << c.width << " bytes=" << c.in.size());
    const VarintRead got = read_varint(c.width, c.in);
    EXPECT_EQ(got.error, c.error);
    if (c.value) {
      ASSERT_TRUE(got.value.has_value());
      EXPECT_EQ(static_cast<uint64_t>(*got.value), *c.value);
    }
    EXPECT_EQ(got.left, c.left);
  }
  // The high half of the largest 128-bit value comes through too.
  const VarintRead max128 = read_varint(128, repeat(0xFF, 18, {0x03}));
  EXPECT_TRUE(max128.value == ~u128{0});
}

TEST(CompactVarint, NonMinimalFormsShortenOnRewrite) {
  const Bytes in = {0x81, 0x00};
  CompactReader r(in);
  const uint32_t v = r.read_unsigned<uint32_t>();
  EXPECT_EQ(r.finish(), std::nullopt);
  EXPECT_EQ(encode(v), Bytes{0x01});
}

TEST(CompactZigzag, MapsSignedValues) {
  const struct {
    int width;
    int64_t value;
    Bytes bytes;
  } cases[] = {
      {16, 0, {0x00}},
      {16, -1, {0x01}},
      {16, 1, {0x02}},
      {16, -2, {0x03}},
      {16, 2, {0x04}},
      {16, -32768, {0xFF, 0xFF, 0x03}},
      {16, 32767, {0xFE, 0xFF, 0x03}},
      {32, -2, {0x03}},
      {32, std::numeric_limits<int32_t>::min(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {64, std::numeric_limits<int64_t>::min(), repeat(0xFF, 9, {0x01})},
      {64, std::numeric_limits<int64_t>::max(),
       Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "width=" << c.width << " value=" << c.value);
    Bytes bytes;
    int64_t back = 0;
    switch (c.width) {
      case 16:
        bytes = encode(static_cast<int16_t>(c.value));
        back = *from_compact_bytes<int16_t>(bytes);
        break;
      case 32:
        bytes = encode(static_cast<int32_t>(c.value));
        back = *from_compact_bytes<int32_t>(bytes);
        break;
      default:
        bytes = encode(c.value);
        back = *from_compact_bytes<int64_t>(bytes);
        break;
    }
    EXPECT_THAT(bytes, ElementsAreArray(c.bytes));
    EXPECT_EQ(back, c.value);
  }
}

TEST(CompactFloat, LittleEndianBitPatterns) {
  EXPECT_EQ(encode(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(encode(1.0), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  for (const uint32_t bits : {0x7FC00001u, 0xFFFFFFFFu, 0x7F800001u, 0x80000000u}) {
    SCOPED_TRACE(bits);
    const auto back = from_compact_bytes<float>(encode(std::bit_cast<float>(bits)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::bit_cast<uint32_t>(*back), bits);
  }
  const uint64_t nan64 = 0x7FF8000000000123ull;
  EXPECT_EQ(
      std::bit_cast<uint64_t>(*from_compact_bytes<double>(encode(std::bit_cast<double>(nan64)))),
      nan64);
  EXPECT_EQ(from_compact_bytes<float>(Bytes{0, 0, 0x80}).error(), EncodingError::UnexpectedEnd);
}

TEST(CompactText, ValidatesUtf8) {
  const struct {
    Bytes in;
    std::optional<EncodingError> error;
  } cases[] = {
      {{0x00}, {}},
      {{0x03, 'a', 'b', 'c'}, {}},
      {{0x02, 0xC3, 0xA9}, {}},                                  // é
      {{0x03, 0xE2, 0x82, 0xAC}, {}},                            // €
      {{0x04, 0xF0, 0x9F, 0x90, 0x9C}, {}},                      // an ant
      {{0x04, 0xF4, 0x8F, 0xBF, 0xBF}, {}},                      // U+10FFFF
      {{0x02, 0xC0, 0x80}, EncodingError::BadUtf8},              // overlong NUL
      {{0x03, 0xE0, 0x80, 0x80}, EncodingError::BadUtf8},        // overlong
      {{0x03, 0xED, 0xA0, 0x80}, EncodingError::BadUtf8},        // surrogate
      {{0x04, 0xF4, 0x90, 0x80, 0x80}, EncodingError::BadUtf8},  // above U+10FFFF
      {{0x01, 0x80}, EncodingError::BadUtf8},                    // lone continuation
      {{0x02, 0xC3, 0x41}, EncodingError::BadUtf8},              // broken sequence
      {{0x05, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB}, EncodingError::BadUtf8},
      // The count is tested against the input before any UTF-8 test.
      {{0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, EncodingError::UnexpectedEnd},
      {{0x80}, EncodingError::UnexpectedEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count byte=" << int{c.in[0]});
    const auto got = from_compact_bytes<std::string>(c.in);
    if (c.error) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *c.error);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(encode(*got), c.in);
    }
  }
}

TEST(CompactReader, RejectsBadTagsAndIndices) {
  const struct {
    const char* what;
    Bytes in;
    EncodingError error;
  } cases[] = {
      {"bool 2", {0x02}, EncodingError::BadBool},
      {"presence 2", {0x02}, EncodingError::BadPresenceTag},
      {"index 19 of 19", {0x13}, EncodingError::DecodeRejected},
      {"index 200 of 19", {0xC8, 0x01}, EncodingError::DecodeRejected},
      {"index with a bad varint", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, EncodingError::BadVarint},
      {"byte string 5 of 3", {0x05, 1, 2, 3}, EncodingError::UnexpectedEnd},
      {"empty", {}, EncodingError::UnexpectedEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompactReader r(c.in);
    const std::string_view what = c.what;
    if (what.starts_with("bool") || what == "empty") {
      r.read_bool();
    } else if (what.starts_with("presence")) {
      r.read_presence();
    } else if (what.starts_with("index")) {
      r.read_variant_index(19);
    } else {
      r.read_byte_string();
    }
    EXPECT_EQ(r.finish(), c.error);
  }
}

// A viewed byte string is the copied one without the copy: it points into the input, and it
// never takes bytes the input does not hold, those of the zero tail included.
TEST(CompactReader, ByteViewsPointIntoTheInput) {
  const Bytes in = {0x03, 1, 2, 3, 0x02, 4};  // {1, 2, 3}, then 2 bytes of which 1 is there
  const struct {
    size_t zero_tail;
    std::optional<Bytes> copied_second;  // none: the copy fails too
  } cases[] = {{0, std::nullopt}, {4, Bytes{4, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zero tail " << c.zero_tail);
    CompactReader viewed(in, c.zero_tail);
    const std::span<const uint8_t> first = viewed.read_byte_view();
    EXPECT_EQ(first.data(), in.data() + 1);
    EXPECT_EQ(Bytes(first.begin(), first.end()), (Bytes{1, 2, 3}));
    EXPECT_TRUE(viewed.read_byte_view().empty());
    EXPECT_EQ(viewed.finish(), EncodingError::UnexpectedEnd);

    CompactReader copied(in, c.zero_tail);
    EXPECT_EQ(copied.read_byte_string(), (Bytes{1, 2, 3}));
    const Bytes second = copied.read_byte_string();
    EXPECT_EQ(copied.failed(), !c.copied_second);
    if (c.copied_second) {
      EXPECT_EQ(second, *c.copied_second);
    }
  }
}

TEST(CompactReader, FirstErrorIsSticky) {
  const Bytes in = {0x02, 0x05, 0x07};
  CompactReader r(in);
  EXPECT_FALSE(r.read_bool());  // BadBool
  EXPECT_EQ(r.read_byte(), 0);  // later reads give zero and consume nothing
  EXPECT_EQ(r.read_unsigned<uint32_t>(), 0u);
  EXPECT_EQ(r.remaining(), 2u);
  r.fail(EncodingError::DecodeRejected);
  EXPECT_EQ(r.finish(), EncodingError::BadBool);
}

// Every kind of value the encoding has, for reading one input in two ways.
struct EveryKind {
  uint16_t small = 0;
  uint32_t middle = 0;
  uint64_t large = 0;
  int32_t signed_value = 0;
  float single = 0.0f;
  double twice = 0.0;
  bool flag = false;
  std::optional<uint32_t> maybe;
  std::string text;
  std::vector<uint8_t> bytes;
  std::vector<uint64_t> numbers;
  std::vector<std::string> texts;

  template <class V>
  void visit(V& v) {
    v(small);
    v(middle);
    v(large);
    v(signed_value);
    v(single);
    v(twice);
    v(flag);
    v(maybe);
    v(text);
    v(bytes);
    v(numbers);
    v(texts);
  }
  bool operator==(const EveryKind&) const = default;
};

EveryKind some_kind(std::mt19937_64& rng, size_t numbers) {
  EveryKind k;
  k.small = static_cast<uint16_t>(rng());
  k.middle = static_cast<uint32_t>(rng() >> (rng() % 32));
  k.large = rng() >> (rng() % 64);
  k.signed_value = static_cast<int32_t>(rng());
  k.single = static_cast<float>(rng() % 1000) / 7.0f;
  k.twice = static_cast<double>(rng() % 100000) / 3.0;
  k.flag = rng() % 2 == 0;
  if (rng() % 2 == 0) k.maybe = static_cast<uint32_t>(rng());
  k.text = std::string(rng() % 40, 'a') + "\u00e9\u6f22";
  k.bytes.assign(rng() % 300, static_cast<uint8_t>(rng()));
  for (size_t i = 0; i < numbers; ++i) k.numbers.push_back(rng() >> (rng() % 64));
  k.texts.assign(rng() % 4, std::string(rng() % 9, 'z'));
  return k;
}

// Reads records until the input ends or a read fails.
std::pair<std::vector<EveryKind>, std::optional<EncodingError>> read_all(CompactReader& r) {
  std::vector<EveryKind> out;
  while (r.remaining() > 0 && !r.failed()) {
    EveryKind k;
    compact_read(r, k);
    if (!r.failed()) out.push_back(std::move(k));
  }
  return {std::move(out), r.finish()};
}

// Read through a window that hands the input over a few bytes at a time and keeps only what the
// reader may still go back to, an input reads as it does whole: the same records and the same
// refusal, whatever the damage; cut short, it reads as the input that ends there.
TEST(CompactReader, ReadsAWindowAsTheWholeInput) {
  std::mt19937_64 rng(0x51DE);
  Bytes sound;
  for (int i = 0; i < 30; ++i) {
    const Bytes one = encode(some_kind(rng, rng() % 20));
    sound.insert(sound.end(), one.begin(), one.end());
  }
  std::vector<Bytes> inputs = {sound};
  for (int i = 0; i < 200; ++i) {
    Bytes b = sound;
    for (int e = 0; e < 3; ++e) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    inputs.push_back(std::move(b));
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Bytes& in = inputs[i];
    CompactReader whole(in);
    const auto expected = read_all(whole);
    for (const size_t step : {size_t{1}, size_t{7}, size_t{300}}) {
      SCOPED_TRACE(testing::Message() << "input " << i << ", step " << step);
      test::TricklingWindow window(in, step);
      CompactReader windowed(window);
      const auto got = read_all(windowed);
      EXPECT_EQ(got.second, expected.second);
      EXPECT_TRUE(got.first == expected.first);
      if (!expected.second) {
        EXPECT_EQ(windowed.position(), in.size());
      }
    }
  }
  for (int i = 0; i < 50; ++i) {
    const size_t cut = rng() % sound.size();
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    CompactReader prefix(std::span<const uint8_t>(sound).first(cut));
    const auto expected = read_all(prefix);
    test::TricklingWindow window(sound, 5, cut);
    CompactReader windowed(window);
    const auto got = read_all(windowed);
    EXPECT_EQ(got.second, EncodingError::UnexpectedEnd);
    EXPECT_TRUE(got.first == expected.first);
  }
}

// A stretch of the input read as an input of its own, with a zero tail, reads as a span of those
// bytes with that tail, whether the outer reader reads a span or a window; the outer reader then
// goes on past the stretch as if it had read it. A stream cut inside the stretch ends it there.
TEST(CompactReader, ReadsAStretchAsASpanWithAZeroTail) {
  std::mt19937_64 rng(0x5712);
  Bytes sound;
  for (int i = 0; i < 12; ++i) {
    const Bytes one = encode(some_kind(rng, rng() % 12));
    sound.insert(sound.end(), one.begin(), one.end());
  }
  constexpr size_t TAIL = 8;
  for (int i = 0; i < 120; ++i) {
    Bytes in = sound;
    if (i > 0) {
      for (int e = 0; e < 2; ++e) in[rng() % in.size()] = static_cast<uint8_t>(rng());
    }
    const std::span<const uint8_t> all(in);
    const size_t from = rng() % in.size();
    const size_t length = rng() % (in.size() - from + 1);
    const bool cut = i % 4 == 3 && length > 0;
    const size_t cut_at = cut ? from + rng() % length : in.size();
    SCOPED_TRACE(testing::Message()
                 << "input " << i << ", bytes " << from << " to " << from + length
                 << (cut ? ", cut at " : "") << (cut ? std::to_string(cut_at) : ""));
    CompactReader alone = cut ? CompactReader(all.subspan(from, cut_at - from))
                              : CompactReader(all.subspan(from, length), TAIL);
    const auto expected = read_all(alone);
    CompactReader rest_alone(all.subspan(from + length));
    const auto expected_rest = read_all(rest_alone);
    for (const size_t step : {size_t{0}, size_t{1}, size_t{7}, size_t{300}}) {
      SCOPED_TRACE(testing::Message() << "step " << step << (step == 0 ? " (a span)" : ""));
      if (step == 0 && cut) continue;
      test::TricklingWindow window(in, step, cut_at);
      CompactReader outer = step == 0 ? CompactReader(all) : CompactReader(window);
      outer.skip_raw(from);
      {
        CompactReader stretch(outer, length, TAIL);
        const auto got = read_all(stretch);
        EXPECT_EQ(got.second, expected.second);
        EXPECT_TRUE(got.first == expected.first);
      }
      if (cut) continue;
      outer.skip_raw(length);
      outer.follow_window();
      EXPECT_EQ(outer.position(), from + length);
      const auto rest = read_all(outer);
      EXPECT_EQ(rest.second, expected_rest.second);
      EXPECT_TRUE(rest.first == expected_rest.first);
    }
  }
}

// A list longer than a reservation is checked before it is kept, then read again from its start:
// the window keeps the whole list for that second read, and lets it go afterwards.
TEST(CompactReader, AWindowKeepsAListThatIsReadTwice) {
  std::mt19937_64 rng(0x7157);
  const size_t count = MAX_RESERVE_BYTES / sizeof(uint64_t) + 1000;
  const EveryKind big = some_kind(rng, count);
  Bytes in = encode(big);
  const EveryKind after = some_kind(rng, 3);
  const Bytes tail = encode(after);
  in.insert(in.end(), tail.begin(), tail.end());
  test::TricklingWindow window(in, 64 * 1024);
  CompactReader r(window);
  EveryKind first;
  EveryKind second;
  compact_read(r, first);
  compact_read(r, second);
  ASSERT_EQ(r.finish(), std::nullopt);
  EXPECT_TRUE(first == big);
  EXPECT_TRUE(second == after);
  EXPECT_GT(window.base(), 0u);
}

// A byte string copied out of a window comes a piece at a time, with the refusals of a view.
TEST(CompactReader, ByteCopiesOfAWindow) {
  Bytes payload(5000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  CompactWriter w;
  w.write_byte_string(payload);
  w.write_length(9);  // nine bytes declared, three there
  w.write_raw(Bytes{1, 2, 3});
  const Bytes in = std::move(w).take();
  test::TricklingWindow window(in, 16);
  CompactReader r(window);
  EXPECT_EQ(r.read_byte_copy(), payload);
  EXPECT_LT(window.held().size(), 100u);
  EXPECT_TRUE(r.read_byte_copy().empty());
  EXPECT_EQ(r.finish(), EncodingError::UnexpectedEnd);
}

TEST(EncodingError, EveryCodeHasItsOwnText) {
  EXPECT_EQ(describe(EncodingError::BufferFull), "The serialize buffer is full");
  EXPECT_EQ(describe(EncodingError::LengthUnknown), "The length of a sequence must be known");
  EXPECT_EQ(describe(EncodingError::UnexpectedEnd), "Hit the end of buffer, expected more data");
  EXPECT_EQ(describe(EncodingError::BadBool), "Found a bool that wasn't 0 or 1");
  EXPECT_EQ(describe(EncodingError::BadChar), "Found an invalid unicode char");
  EXPECT_EQ(describe(EncodingError::BadUtf8), "Tried to parse invalid utf-8");
  EXPECT_EQ(describe(EncodingError::BadPresenceTag),
            "Found an Option discriminant that wasn't 0 or 1");
  EXPECT_EQ(describe(EncodingError::BadEncoding), "The original data was not well encoded");
  EXPECT_EQ(describe(EncodingError::BadChecksum), "Bad CRC while deserializing");
  std::set<std::string_view> texts;
  for (int code = 0; code <= 15; ++code) texts.insert(describe(static_cast<EncodingError>(code)));
  EXPECT_EQ(texts.size(), 16u);
}

TEST(CompactReader, ReserveCapacityFollowsCountInputAndCap) {
  const struct {
    uint64_t count;
    size_t element_size;
    size_t input;  // bytes left after the count
    size_t reserved;
  } cases[] = {
      {0, 4, 0, 0},
      {1'000'000, 4, 100, 0},              // the input cannot hold the elements
      {1'000'000, 4, 4'000'000, 262'144},  // capped at 1 MiB of elements
      {1'000, 4, 4'000, 1'000},
      {1'000, 4, 999, 0},
      {2'000'000, 1, 2'000'000, 1'048'576},
      {2'000'000, 6, 2'000'000, 174'762},
      {2'000'000, 12, 2'000'000, 87'381},
      {2'000'000, 16, 2'000'000, 65'536},
      {2'000'000, 32, 2'000'000, 32'768},
      {std::numeric_limits<uint64_t>::max(), 8, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count=" << c.count << " size=" << c.element_size);
    const Bytes in(c.input, 0);
    const CompactReader r(in);
    EXPECT_EQ(r.reserve_capacity(c.count, c.element_size), c.reserved);
  }
}

Bytes counted(uint64_t count, Bytes body) {
  CompactWriter w;
  w.write_length(count);
  w.write_raw(body);
  return std::move(w).take();
}

TEST(CompactSequence, ReadsWhatTheCountDeclares) {
  EXPECT_EQ(from_compact_bytes<std::vector<float>>(counted(3, Bytes(8, 0))).error(),
            EncodingError::UnexpectedEnd);
  EXPECT_TRUE(from_compact_bytes<std::vector<float>>(Bytes{0x00})->empty());

  const size_t n = 1'000'000;
  std::vector<float> many(n);
  for (size_t i = 0; i < n; ++i) many[i] = static_cast<float>(i);
  const auto back = from_compact_bytes<std::vector<float>>(encode(many));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, many);

  // A million floats declared, a hundred bytes given: 25 floats, then the end of the input.
  EXPECT_EQ(from_compact_bytes<std::vector<float>>(counted(n, Bytes(100, 0))).error(),
            EncodingError::UnexpectedEnd);
}

struct Point {
  uint16_t x = 0;
  uint16_t y = 0;
  template <class V>
  void visit(V& v) {
    v(x);
    v(y);
  }
  friend bool operator==(const Point&, const Point&) = default;
};

struct Sample {
  std::string name;
  Bytes blob;
  std::optional<uint32_t> maybe;
  std::vector<Point> points;
  std::map<uint32_t, std::string> labels;
  std::variant<uint8_t, Point, std::string> choice;
  std::tuple<uint8_t, uint16_t, uint64_t> triple{};
  std::array<std::pair<uint8_t, uint32_t>, 2> slots{};
  std::vector<uint8_t> stages;  // enumeration bytes below 3
  std::vector<uint8_t> flags;   // 0 or 1
  int32_t lineage = 0;          // written as its bits
  u128 big = 0;
  int64_t s64 = 0;
  double d = 0.0;
  bool flag = false;
  int8_t heading = 0;
  std::optional<uint8_t> weather;  // enumeration below 6

  template <class V>
  void visit(V& v) {
    v(name);
    v(blob);
    v(maybe);
    v(points);
    v(labels);
    v(choice);
    v(triple);
    v(slots);
    v(stages, IndexBelow{3});
    v(flags, AsBool{});
    v(lineage, AsBits{});
    v(big);
    v(s64);
    v(d);
    v(flag);
    v(heading);
    v(weather, IndexBelow{6});
  }
  friend bool operator==(const Sample&, const Sample&) = default;
};

Sample full_sample() {
  Sample s;
  s.name = "Königin";
  s.blob = {1, 2, 3};
  s.maybe = 300;
  s.points = {{1, 2}, {554, 312}};
  s.labels = {{7, "seven"}, {2, "two"}};
  s.choice = Point{9, 10};
  s.triple = {5, 600, 70000};
  s.slots = {{{1, 100}, {2, 200}}};
  s.stages = {0, 1, 2};
  s.flags = {1, 0, 1};
  s.lineage = -1;
  s.big = (u128{1} << 100) + 5;
  s.s64 = -5;
  s.d = 0.5;
  s.flag = true;
  s.heading = -1;
  s.weather = 5;
  return s;
}

TEST(CompactRecord, WritesFieldsInListedOrder) {
  Sample s;
  s.name = "ab";
  s.labels = {{7, "x"}, {2, "y"}};
  s.choice = std::string("z");
  s.lineage = -1;
  s.heading = -2;
  s.weather = 2;
  const Bytes expected = {
      0x02, 'a',  'b',                             // name
      0x00,                                        // blob
      0x00,                                        // maybe: absent
      0x00,                                        // points
      0x02, 0x02, 0x01, 'y',  0x07, 0x01, 'x',     // labels in ascending key order
      0x02, 0x01, 'z',                             // choice: third alternative
      0x00, 0x00, 0x00,                            // triple
      0x00, 0x00, 0x00, 0x00,                      // slots: two (byte, varint) pairs
      0x00,                                        // stages
      0x00,                                        // flags
      0xFF, 0xFF, 0xFF, 0xFF, 0x0F,                // lineage: its bits, no zigzag
      0x00,                                        // big
      0x00,                                        // s64
      0,    0,    0,    0,    0,    0,    0,   0,  // d
      0x00,                                        // flag
      0xFE,                                        // heading: two's complement
      0x01, 0x02,                                  // weather: Rain
  };
  EXPECT_THAT(encode(s), ElementsAreArray(expected));
}

TEST(CompactRecord, RoundTripsAndIgnoresTrailingBytes) {
  const Sample s = full_sample();
  Bytes bytes = encode(s);
  const auto back = from_compact_bytes<Sample>(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, s);
  bytes.push_back(0xFF);
  bytes.push_back(0x00);
  EXPECT_EQ(*from_compact_bytes<Sample>(bytes), s);
}

// A writer that spills its long runs passes on, in order, the bytes a writer that keeps them all
// holds: what it held before each long run, then the run where it lies, never copied.
TEST(CompactWriter, SpillsLongRunsWhereTheyLieInOrder) {
  struct Collect final : ByteSpill {
    Bytes bytes;
    std::vector<const uint8_t*> from;
    void spill(std::span<const uint8_t> b) override {
      bytes.insert(bytes.end(), b.begin(), b.end());
      from.push_back(b.data());
    }
  };
  const std::string long_text(40, 'a');
  const Bytes long_bytes(17, 7);
  const auto write = [&](CompactWriter& w) {
    w.write_unsigned(uint64_t{300});
    w.write_text("short");
    w.write_text(long_text);
    w.write_text(long_text);
    w.write_bool(true);
    w.write_byte_string(long_bytes);
    w.write_raw(long_bytes);
    w.write_byte_string(Bytes(3, 9));
  };
  CompactWriter whole;
  write(whole);
  Collect collect;
  CompactWriter spilling;
  spilling.spill_long_runs(collect, 17);
  write(spilling);
  Bytes passed = collect.bytes;
  passed.insert(passed.end(), spilling.bytes().begin(), spilling.bytes().end());
  EXPECT_EQ(passed, whole.bytes());
  // The four long runs went on where they lie, each after what the writer held before it.
  const auto is_run = [&](const uint8_t* p) {
    return p == reinterpret_cast<const uint8_t*>(long_text.data()) || p == long_bytes.data();
  };
  EXPECT_EQ(std::count_if(collect.from.begin(), collect.from.end(), is_run), 4);
  EXPECT_EQ(spilling.bytes(), Bytes({3, 9, 9, 9}));
}

TEST(CompactRecord, MapReadingKeepsTheLastOfRepeatedKeys) {
  const Bytes in = {0x03, 0x05, 0x01, 'a', 0x01, 0x01, 'b', 0x05, 0x01, 'c'};
  const auto m = from_compact_bytes<std::map<uint32_t, std::string>>(in);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(*m, (std::map<uint32_t, std::string>{{1, "b"}, {5, "c"}}));
}

TEST(CompactRecord, FormsCheckTheirBounds) {
  const auto stages = [](Bytes in) {
    CompactReader r(in);
    std::vector<uint8_t> v;
    compact_read(r, v, IndexBelow{3});
    return r.finish();
  };
  EXPECT_EQ(stages({0x02, 0x00, 0x02}), std::nullopt);
  EXPECT_EQ(stages({0x02, 0x00, 0x03}), EncodingError::DecodeRejected);
  const auto flags = [](Bytes in) {
    CompactReader r(in);
    std::vector<uint8_t> v;
    compact_read(r, v, AsBool{});
    return r.finish();
  };
  EXPECT_EQ(flags({0x02, 0x01, 0x00}), std::nullopt);
  EXPECT_EQ(flags({0x02, 0x01, 0x02}), EncodingError::BadBool);
  using Choice = std::variant<uint8_t, Point>;
  EXPECT_EQ(from_compact_bytes<Choice>(Bytes{0x02, 0x00}).error(), EncodingError::DecodeRejected);
  EXPECT_EQ(from_compact_bytes<std::optional<uint8_t>>(Bytes{0x02, 0x00}).error(),
            EncodingError::BadPresenceTag);
}

// A count of a billion elements behind a hundred bytes must fail at the end of the input having
// reserved nothing for the count.
TEST(CompactSequence, HugeCountAllocatesLittle) {
  {
    AllocationCounter counter;  // the counter sees what std::vector allocates
    const std::vector<float> probe(1024);
    EXPECT_GE(counter.bytes(), probe.size() * sizeof(float));
  }
  const Bytes in = counted(1'000'000'000, Bytes(100, 0));
  const auto check = [&](auto decode) {
    AllocationCounter counter;
    const std::optional<EncodingError> error = decode();
    const size_t allocated = counter.bytes();
    EXPECT_EQ(error, EncodingError::UnexpectedEnd);
    EXPECT_LE(allocated, MAX_RESERVE_BYTES);
  };
  check([&] { return from_compact_bytes<std::vector<float>>(in).error(); });
  check([&] { return from_compact_bytes<std::vector<uint64_t>>(in).error(); });
  check([&] { return from_compact_bytes<Bytes>(in).error(); });
  check([&] { return from_compact_bytes<std::string>(in).error(); });
  check([&] { return from_compact_bytes<std::vector<Point>>(in).error(); });
  check([&] { return from_compact_bytes<std::vector<std::optional<uint64_t>>>(in).error(); });
  check([&] { return from_compact_bytes<std::map<uint32_t, uint32_t>>(in).error(); });
  check([&] { return from_compact_bytes<std::vector<std::string>>(in).error(); });
}

// A sequence longer than the reservation cap is checked before it is kept: one that fails
// leaves nothing allocated, one that decodes takes its own size and no growth slack.
TEST(CompactSequence, LongSequencesTakeExactlyTheirOwnSize) {
  const auto check = [](auto element, size_t count, Bytes one) {
    using T = decltype(element);
    SCOPED_TRACE(testing::Message() << sizeof(T) << "-byte elements");
    Bytes all;
    for (size_t i = 0; i < count; ++i) all.insert(all.end(), one.begin(), one.end());
    const Bytes whole = counted(count, all);
    const Bytes cut(whole.begin(), whole.end() - 1);
    {
      AllocationCounter counter;
      const auto got = from_compact_bytes<std::vector<T>>(whole);
      const size_t allocated = counter.bytes();
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->size(), count);
      EXPECT_EQ(allocated, count * sizeof(T));
    }
    AllocationCounter counter;
    EXPECT_EQ(from_compact_bytes<std::vector<T>>(cut).error(), EncodingError::UnexpectedEnd);
    EXPECT_EQ(counter.bytes(), 0u);
  };
  check(std::optional<uint64_t>{}, 3 * MAX_RESERVE_BYTES / 16 + 1, {0x00});
  check(uint64_t{}, 3 * MAX_RESERVE_BYTES / 8 + 1, {0x7F});
  check(Point{}, 3 * MAX_RESERVE_BYTES / 4 + 1, {0x01, 0x02});
}

// A zero tail reads exactly as the same zeros appended to a copy of the input would.
template <class T>
void expect_tail_reads_as_zeros(const Bytes& in, size_t tail) {
  Bytes padded = in;
  padded.resize(in.size() + tail, 0);
  CompactReader with_tail(in, tail);
  CompactReader with_copy(padded);
  T a{};
  T b{};
  compact_read(with_tail, a);
  compact_read(with_copy, b);
  EXPECT_EQ(with_tail.finish(), with_copy.finish());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(with_tail.remaining(), with_copy.remaining());
}

TEST(CompactReader, ZeroTailReadsAsAppendedZeros) {
  {
    SCOPED_TRACE("float across the end");
    expect_tail_reads_as_zeros<float>({0x00, 0x00}, 2);
  }
  {
    SCOPED_TRACE("float past the tail");
    expect_tail_reads_as_zeros<float>({0x00}, 2);
  }
  {
    SCOPED_TRACE("double across the end");
    expect_tail_reads_as_zeros<double>({0x01, 0x02, 0x03}, 5);
  }
  {
    SCOPED_TRACE("varint continued into the tail");
    expect_tail_reads_as_zeros<uint64_t>({0x80, 0x81}, 1);
  }
  {
    SCOPED_TRACE("byte string across the end");
    expect_tail_reads_as_zeros<Bytes>({0x04, 'a', 'b'}, 2);
  }
  {
    SCOPED_TRACE("text across the end");
    expect_tail_reads_as_zeros<std::string>({0x03, 'a'}, 2);
  }
  {
    SCOPED_TRACE("text with a character whole before the end");
    expect_tail_reads_as_zeros<std::string>({0x05, 'a', 0xC3, 0xA9}, 2);
  }
  {
    SCOPED_TRACE("text cut inside a character by the end");
    expect_tail_reads_as_zeros<std::string>({0x03, 'a', 0xC3}, 1);
  }
  {
    SCOPED_TRACE("text wholly in the tail");
    expect_tail_reads_as_zeros<std::string>({0x02}, 2);
  }
  {
    SCOPED_TRACE("floats across the end");
    expect_tail_reads_as_zeros<std::vector<float>>({0x02, 0x00, 0x00, 0x80, 0x3F, 0x00}, 3);
  }
  {
    SCOPED_TRACE("record past the tail");
    expect_tail_reads_as_zeros<Sample>(Bytes(3, 0x00), 8);
  }
  {
    SCOPED_TRACE("sequence checked before it is kept");
    expect_tail_reads_as_zeros<std::vector<std::optional<uint64_t>>>(
        counted(MAX_RESERVE_BYTES, Bytes(MAX_RESERVE_BYTES - 3, 0x00)), 4);
  }
}

// Random and mutated inputs: every decode ends with a value or an error code.
TEST(CompactRecord, SurvivesRandomAndMutatedInput) {
  std::mt19937_64 rng(0x5EED);
  const Bytes valid = encode(full_sample());
  size_t decoded = 0;
  for (int i = 0; i < 4000; ++i) {
    Bytes in;
    if (i % 2 == 0) {
      in.resize(rng() % 64);
      for (auto& b : in) b = static_cast<uint8_t>(rng());
    } else {
      in = valid;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        const size_t at = rng() % in.size();
        switch (rng() % 3) {
          case 0:
            in[at] = static_cast<uint8_t>(rng());
            break;
          case 1:
            in.resize(at);
            break;
          default:
            in.insert(in.begin() + static_cast<ptrdiff_t>(at), 0xFF);
            break;
        }
        if (in.empty()) break;
      }
    }
    const auto got = from_compact_bytes<Sample>(in);
    if (got) {
      ++decoded;
      // Whatever decodes, encodes again and decodes to the same value (NaNs aside).
      const auto again = from_compact_bytes<Sample>(encode(*got));
      ASSERT_TRUE(again.has_value());
      if (!std::isnan(got->d)) {
        EXPECT_EQ(*again, *got);
      }
    }
  }
  EXPECT_GT(decoded, 0u);
}

// A column bounded by a count read before it, as entity stores save theirs.
struct BoundedColumns {
  uint32_t rows = 0;
  std::vector<uint16_t> column;
  std::vector<std::string> names;
  std::vector<float> weights;
  std::vector<uint8_t> stages;
  std::vector<uint32_t> few;
  template <class V>
  void visit(V& v) {
    v(rows);
    v(column, StoreColumn<>{rows});
    v(names, StoreColumn<>{rows});
    v(weights, StoreColumn<>{rows});
    v(stages, StoreColumn<IndexBelow>{rows, IndexBelow{3}});
    v(few, CountAtMost{2});
  }
};

// Where a read of T ends, and how, against a skip of the same bytes.
template <class T>
void expect_skip_agrees(const Bytes& in, size_t zero_tail = 0) {
  CompactReader read(in, zero_tail);
  T value{};
  compact_read(read, value);
  CompactReader skipped(in, zero_tail);
  compact_skip<T>(skipped);
  ASSERT_EQ(skipped.finish(), read.finish());
  if (!read.failed()) {
    ASSERT_EQ(skipped.position(), read.position());
  }
}

// Skipping refuses what reading refuses, with the same error, and ends where reading ends.
TEST(CompactSkip, AgreesWithReadingOnRandomAndMutatedInput) {
  std::mt19937_64 rng(0x5C1B);
  BoundedColumns bounded;
  bounded.rows = 2;
  bounded.column = {7, 300};
  bounded.names = {"a", "K\u00f6nigin"};
  bounded.weights = {0.5f, -2.0f};
  bounded.stages = {2, 0};
  bounded.few = {1, 900};
  const Bytes valid[] = {encode(full_sample()), encode(bounded)};
  for (int i = 0; i < 4000; ++i) {
    SCOPED_TRACE(testing::Message() << "round " << i);
    Bytes in = valid[i % 2];
    if (i >= 2) {
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && !in.empty(); ++e) {
        const size_t at = rng() % in.size();
        switch (rng() % 3) {
          case 0:
            in[at] = static_cast<uint8_t>(rng());
            break;
          case 1:
            in.resize(at);
            break;
          default:
            in.insert(in.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng()));
            break;
        }
      }
    }
    const size_t zero_tail = i % 3 == 0 ? rng() % 8 : 0;
    if (i % 2 == 0) {
      expect_skip_agrees<Sample>(in, zero_tail);
    } else {
      expect_skip_agrees<BoundedColumns>(in, zero_tail);
    }
  }
}

template <class T>
std::optional<EncodingError> decode_error(const Bytes& in) {
  auto decoded = from_compact_bytes<T>(in);
  if (decoded) return std::nullopt;
  return decoded.error();
}

// A budget in force is charged the room of what a read builds before it is taken; one byte short
// of a value's room refuses it (DecodeRejected) and marks the budget exhausted.
TEST(DecodeBudget, ChargesWhatAReadBuildsBeforeBuildingIt) {
  const struct {
    const char* what;
    Bytes in;
    uint64_t room;
    std::optional<EncodingError> (*read)(const Bytes&);
  } cases[] = {
      {"a list of 3 u32", encode(std::vector<uint32_t>{1, 2, 3}), 3 * sizeof(uint32_t),
       &decode_error<std::vector<uint32_t>>},
      {"a text of 3 bytes", encode(std::string("abc")), 3, &decode_error<std::string>},
      {"a byte string of 2", encode(Bytes{7, 8}), 2, &decode_error<Bytes>},
      {"2 floats", encode(std::vector<float>{1.0f, 2.0f}), 2 * sizeof(float),
       &decode_error<std::vector<float>>},
      {"a map of one entry", encode(std::map<uint32_t, uint32_t>{{1, 2}}),
       sizeof(std::pair<const uint32_t, uint32_t>) + 4 * sizeof(void*),
       &decode_error<std::map<uint32_t, uint32_t>>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      DecodeBudget budget(c.room);
      const DecodeBudget::Scope in_force(budget);
      EXPECT_EQ(c.read(c.in), std::nullopt);
      EXPECT_EQ(budget.charged(), c.room);
      EXPECT_FALSE(budget.exhausted());
    }
    {
      DecodeBudget budget(c.room - 1);
      const DecodeBudget::Scope in_force(budget);
      EXPECT_EQ(c.read(c.in), EncodingError::DecodeRejected);
      EXPECT_EQ(budget.charged(), 0u);
      EXPECT_TRUE(budget.exhausted());
    }
    EXPECT_EQ(c.read(c.in), std::nullopt);  // no budget in force: nothing refused
  }
}

// An id column refuses an id that repeats the one before it as it reads it, in the short read and
// in both walks of a column longer than a reservation; repeats further apart read.
TEST(CompactReader, OwnIdsRefuseAnIdRepeatedAtOnce) {
  const size_t longer = MAX_RESERVE_BYTES / sizeof(uint32_t) + 10;
  std::vector<uint32_t> ring(longer);
  for (size_t i = 0; i < longer; ++i) ring[i] = static_cast<uint32_t>(i % 1000);
  std::vector<uint32_t> repeat_at_end = ring;
  repeat_at_end.back() = repeat_at_end[longer - 2];
  const struct {
    const char* what;
    std::vector<uint32_t> ids;
    bool refused;
  } cases[] = {
      {"none", {}, false},
      {"one", {7}, false},
      {"each another", {7, 9, 8}, false},
      {"two alike in a row", {7, 9, 9, 8}, true},
      {"alike but apart", {7, 9, 7}, false},
      {"a long column that ends as it starts", ring, false},
      {"a long column that repeats at its end", repeat_at_end, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompactWriter w;
    compact_write(w, c.ids, OwnIds{});
    EXPECT_EQ(w.bytes(), to_compact_bytes(c.ids));
    CompactReader r(w.bytes());
    std::vector<uint32_t> got;
    compact_read(r, got, OwnIds{});
    EXPECT_EQ(r.finish(), c.refused ? std::optional(EncodingError::DecodeRejected) : std::nullopt);
    if (!c.refused) {
      EXPECT_EQ(got, c.ids);
    }
  }
}

// A count whose room the budget cannot cover is refused when it is read, before its elements are
// walked or any room is taken, however much input backs it.
TEST(DecodeBudget, RefusesAHugeCountBeforeWalkingItsElements) {
  const Bytes in = counted(50'000'000, Bytes(4, 0));
  DecodeBudget budget(uint64_t{1} << 28);  // 50 million elements of 16 bytes need 800 MB
  const DecodeBudget::Scope in_force(budget);
  AllocationCounter counter;
  CompactReader r(in);
  std::vector<std::optional<uint64_t>> v;
  compact_read(r, v);
  EXPECT_EQ(r.finish(), EncodingError::DecodeRejected);
  EXPECT_EQ(r.position(), in.size() - 4);
  EXPECT_EQ(counter.bytes(), 0u);
  EXPECT_TRUE(budget.exhausted());
}

// A weighed list is charged its rows' room beyond its elements as its count is read: one byte
// short of rows and elements together refuses it before any element is read; without a budget it
// reads as the plain list, and it is written as the plain list.
TEST(DecodeBudget, WeighedRowsChargeTheirRowsAsTheCountIsRead) {
  constexpr size_t ROW_BYTES = 100;
  const std::vector<uint32_t> ids = {4, 9, 2};
  const Bytes in = encode(ids);
  CompactWriter w;
  compact_write(w, ids, WeighedRows{ROW_BYTES, OwnIds{}});
  EXPECT_EQ(w.bytes(), in);
  const uint64_t rows = ids.size() * ROW_BYTES;
  const uint64_t room = rows + ids.size() * sizeof(uint32_t);
  const struct {
    const char* what;
    std::optional<uint64_t> budget;
    std::optional<EncodingError> error;
    uint64_t charged;
  } cases[] = {
      {"no budget", std::nullopt, std::nullopt, 0},
      {"rows and elements covered", room, std::nullopt, room},
      {"elements one byte short", room - 1, EncodingError::DecodeRejected, rows},
      {"rows one byte short", rows - 1, EncodingError::DecodeRejected, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<DecodeBudget> budget;
    std::optional<DecodeBudget::Scope> in_force;
    if (c.budget) in_force.emplace(budget.emplace(*c.budget));
    CompactReader r(in);
    std::vector<uint32_t> got;
    compact_read(r, got, WeighedRows{ROW_BYTES, OwnIds{}});
    EXPECT_EQ(r.finish(), c.error);
    if (c.error) {
      EXPECT_EQ(r.position(), 1u);  // just past the count
    } else {
      EXPECT_EQ(got, ids);
    }
    if (budget) {
      EXPECT_EQ(budget->charged(), c.charged);
    }
  }
}

// A claimed count far past what the budget covers is refused before the elements are walked,
// with no room taken, even where the elements themselves are cheap.
TEST(DecodeBudget, WeighedRowsRefuseAHugeCountBeforeWalkingIt) {
  const Bytes in = counted(50'000'000, Bytes(4, 0));
  DecodeBudget budget(uint64_t{1} << 30);
  const DecodeBudget::Scope in_force(budget);
  AllocationCounter counter;
  CompactReader r(in);
  std::vector<uint8_t> v;
  compact_read(r, v, WeighedRows{64});
  EXPECT_EQ(r.finish(), EncodingError::DecodeRejected);
  EXPECT_EQ(r.position(), in.size() - 4);
  EXPECT_EQ(counter.bytes(), 0u);
  EXPECT_TRUE(budget.exhausted());
}

// An id column led by another column holds no more ids than its rows and refuses an id repeated
// at once, each as it is read.
TEST(CompactReader, StoreIdColumnsStopAtTheirRowsAndRefuseARepeat) {
  const struct {
    const char* what;
    std::vector<uint32_t> ids;
    size_t rows;
    bool refused;
  } cases[] = {
      {"as many as the rows", {3, 4, 5}, 3, false},  {"fewer than the rows", {3, 4}, 3, false},
      {"more than the rows", {3, 4, 5, 6}, 3, true}, {"alike in a row", {3, 3}, 3, true},
      {"alike but apart", {3, 4, 3}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes in = encode(c.ids);
    CompactReader r(in);
    std::vector<uint32_t> got;
    compact_read(r, got, StoreColumn{c.rows, OwnIds{}});
    EXPECT_EQ(r.finish(), c.refused ? std::optional(EncodingError::DecodeRejected) : std::nullopt);
    if (!c.refused) {
      EXPECT_EQ(got, c.ids);
    }
  }
}

TEST(DecodeBudget, ScopesNestAndRestore) {
  DecodeBudget outer(100);
  DecodeBudget inner(100);
  EXPECT_EQ(DecodeBudget::in_force(), nullptr);
  {
    const DecodeBudget::Scope a(outer);
    {
      const DecodeBudget::Scope b(inner);
      EXPECT_EQ(DecodeBudget::in_force(), &inner);
      EXPECT_TRUE(from_compact_bytes<std::string>(encode(std::string("xy"))));
    }
    EXPECT_EQ(DecodeBudget::in_force(), &outer);
  }
  EXPECT_EQ(DecodeBudget::in_force(), nullptr);
  EXPECT_EQ(inner.charged(), 2u);
  EXPECT_EQ(outer.charged(), 0u);
}

}  // namespace
}  // namespace velmora::sim
