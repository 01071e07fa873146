#include "zlib_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mutation_rounds.h"
#include "support/allocation_counter.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes that barely compress, so the compressed stream spans several staging buffers.
Bytes noise(size_t n, uint64_t seed) {
  test::MutationRng rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng.next() >> 24);
  return out;
}

Bytes compress(const Bytes& in, int level = 3) {
  auto out = deflate_bytes(in, level);
  EXPECT_TRUE(out);
  return out ? *out : Bytes{};
}

TEST(ZlibStream, RoundTripsAtEveryUsedLevel) {
  std::string repeated;
  for (int i = 0; i < 5000; ++i) repeated += "ant " + std::to_string(i % 37) + "; ";
  const struct {
    const char* what;
    Bytes data;
  } inputs[] = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"repetitive text", text_bytes(repeated)},
      {"incompressible 100 KiB", noise(100 * 1024, 7)},
  };
  for (const auto& in : inputs) {
    for (int level : {0, 1, 3, 9}) {
      SCOPED_TRACE(testing::Message() << in.what << " level " << level);
      const Bytes stream = compress(in.data, level);
      // The two-byte header of RFC 1950: deflate with a 32 KiB window, and a valid check value.
      ASSERT_GE(stream.size(), 6u);
      EXPECT_EQ(stream[0], 0x78);
      EXPECT_EQ(((stream[0] << 8) | stream[1]) % 31, 0);
      for (size_t reserve : {size_t{0}, in.data.size()}) {
        auto back = inflate_bytes(stream, in.data.size(), reserve);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, in.data);
      }
    }
  }
}

// A reserved inflate makes its buffer once and fills it in place: what it allocates is the
// reserve and zlib's own state, however large the output, and a reserve short of the output
// still gives all of it.
TEST(ZlibStream, ReservedInflateAllocatesItsReserveOnce) {
  const Bytes data = noise(1 << 20, 3);
  const Bytes stream = compress(data);
  constexpr size_t ZLIB_STATE_BYTES = 64 * 1024;  // the inflate state and its 32 KiB window
  const struct {
    size_t reserve;
    size_t allocated_at_most;
  } cases[] = {
      {data.size(), data.size() + 1 + ZLIB_STATE_BYTES},
      {4 * data.size(), data.size() + 1 + ZLIB_STATE_BYTES},  // capped at max_len + 1
      {data.size() / 2, 4 * data.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reserve " << c.reserve);
    size_t produced = 0;
    size_t allocated = 0;
    const auto counted = [&] {
      const velmora::test::AllocationCounter counter;
      auto inflated = inflate_reserved(stream, data.size(), c.reserve, produced);
      allocated = counter.bytes();
      return inflated;
    };
    const auto back = counted();
    ASSERT_TRUE(back);
    EXPECT_EQ(produced, data.size());
    EXPECT_TRUE(std::equal(back->begin(), back->end(), data.begin(), data.end()));
    EXPECT_LE(allocated, c.allocated_at_most);
  }
}

// A writer feeds the compressor a piece at a time; the stream is the concatenation.
TEST(ZlibStream, PiecewiseWritesMakeOneStream) {
  const Bytes a = noise(40000, 1), b = text_bytes("middle"), c = noise(70000, 2);
  auto deflater = Deflater::open(3);
  ASSERT_TRUE(deflater);
  Bytes stream;
  for (const Bytes* piece : {&a, &b, &c}) ASSERT_TRUE(deflater->write(*piece, stream));
  ASSERT_TRUE(deflater->finish(stream));
  Bytes whole = a;
  whole.insert(whole.end(), b.begin(), b.end());
  whole.insert(whole.end(), c.begin(), c.end());
  auto back = inflate_bytes(stream, whole.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, whole);
}

// However the input is cut into writes, the stream is byte for byte the one the whole input
// makes at once, so a writer may hand the compressor whatever pieces it has.
TEST(ZlibStream, PiecesOfAnySizeMakeTheStreamOfTheWhole) {
  Bytes data = noise(150'000, 5);
  // A long run in the middle, which the compressor takes as matches reaching across pieces.
  data.insert(data.begin() + 60'000, 90'000, uint8_t{'a'});
  for (int level : {1, 3}) {
    const Bytes whole = compress(data, level);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, ZLIB_CHUNK + 1, data.size() / 2}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", pieces of " << piece);
      auto deflater = Deflater::open(level);
      ASSERT_TRUE(deflater);
      Bytes stream;
      for (size_t at = 0; at < data.size(); at += piece) {
        const size_t n = std::min(piece, data.size() - at);
        ASSERT_TRUE(deflater->write(std::span<const uint8_t>(data).subspan(at, n), stream));
      }
      ASSERT_TRUE(deflater->finish(stream));
      EXPECT_EQ(stream, whole);
    }
  }
}

TEST(ZlibStream, DeflaterRefusesMisuse) {
  for (int level : {-1, 10}) {
    SCOPED_TRACE(level);
    auto d = Deflater::open(level);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), ZlibError::Refused);
  }
  auto d = Deflater::open(1);
  ASSERT_TRUE(d);
  Bytes out;
  ASSERT_TRUE(d->finish(out));
  auto write_after = d->write(text_bytes("late"), out);
  ASSERT_FALSE(write_after);
  EXPECT_EQ(write_after.error(), ZlibError::Refused);
  auto finish_again = d->finish(out);
  ASSERT_FALSE(finish_again);
  EXPECT_EQ(finish_again.error(), ZlibError::Unfinished);
}

TEST(ZlibStream, DamagedStreamsAreErrors) {
  const Bytes data = noise(50000, 3);
  const Bytes good = compress(data);
  const auto cut = [&](size_t n) {
    return Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
  };
  const auto flip = [&](size_t at) {
    Bytes out = good;
    out[at] ^= 0x01;
    return out;
  };
  const struct {
    const char* what;
    Bytes stream;
    size_t max_len;
    ZlibError error;
  } cases[] = {
      {"empty input", {}, data.size(), ZlibError::Truncated},
      {"header only", cut(2), data.size(), ZlibError::Truncated},
      {"cut in the middle", cut(good.size() / 2), data.size(), ZlibError::Truncated},
      {"checksum cut short", cut(good.size() - 1), data.size(), ZlibError::Truncated},
      {"bad header", flip(0), data.size(), ZlibError::Corrupt},
      {"bad checksum", flip(good.size() - 1), data.size(), ZlibError::Corrupt},
      {"one byte too long for the bound", good, data.size() - 1, ZlibError::TooLong},
      {"bound of zero", good, 0, ZlibError::TooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = inflate_bytes(c.stream, c.max_len, c.max_len);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(describe(result.error()).empty());
  }
}

// A kept stream is the zlib stream of the same bytes without its two-byte header and its
// checksum, written in pieces as any other and read whole or in pieces; its length bound and its
// end are still checked.
TEST(ZlibStream, KeptStreamsAreTheDeflateDataAlone) {
  const Bytes data = noise(150'000, 4);
  const Bytes zlib_form = compress(data, 1);
  auto deflater = Deflater::open_kept(1);
  ASSERT_TRUE(deflater);
  Bytes kept;
  for (size_t at = 0; at < data.size(); at += 40'000) {
    const size_t n = std::min<size_t>(40'000, data.size() - at);
    ASSERT_TRUE(deflater->write(std::span<const uint8_t>(data).subspan(at, n), kept));
  }
  ASSERT_TRUE(deflater->finish(kept));
  ASSERT_EQ(kept.size() + 6, zlib_form.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), zlib_form.begin() + 2));
  // A reset compressor writes the same stream again, of the same kind.
  ASSERT_TRUE(deflater->reset());
  Bytes again;
  ASSERT_TRUE(deflater->write(data, again));
  ASSERT_TRUE(deflater->finish(again));
  EXPECT_EQ(again, kept);

  auto inflater = Inflater::open_kept(kept);
  ASSERT_TRUE(inflater);
  Bytes out(data.size());
  ASSERT_TRUE(inflater->read(std::span<uint8_t>(out).first(1000)));
  ASSERT_TRUE(inflater->read(std::span<uint8_t>(out).subspan(1000)));
  EXPECT_EQ(out, data);
  uint8_t past = 0;
  EXPECT_EQ(inflater->read(std::span<uint8_t>(&past, 1)).error(), ZlibError::Truncated);

  const auto cut = [&](size_t n) {
    return Bytes(kept.begin(), kept.begin() + static_cast<ptrdiff_t>(n));
  };
  const struct {
    const char* what;
    Bytes stream;
    size_t max_len;
    std::optional<ZlibError> error;  // none: the data comes back
  } cases[] = {
      {"whole", kept, data.size(), std::nullopt},
      {"cut by its last byte", cut(kept.size() - 1), data.size(), ZlibError::Truncated},
      {"cut in the middle", cut(kept.size() / 2), data.size(), ZlibError::Truncated},
      {"one byte too long for the bound", kept, data.size() - 1, ZlibError::TooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t produced = 0;
    auto result = inflate_kept(c.stream, c.max_len, c.max_len, produced);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
    } else {
      ASSERT_TRUE(result);
      EXPECT_TRUE(std::equal(result->begin(), result->end(), data.begin(), data.end()));
    }
  }
}

TEST(ZlibStream, BytesAfterTheStreamAreIgnored) {
  const Bytes data = text_bytes("formicarium");
  Bytes stream = compress(data);
  stream.push_back(0xAB);
  auto back = inflate_bytes(stream, data.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
}

// A small stream that claims nothing and inflates to 16 MiB is stopped at the bound, with output
// storage to match the bound rather than the stream.
TEST(ZlibStream, BoundStopsAnInflationBomb) {
  const Bytes zeros(16u << 20, 0);
  const Bytes bomb = compress(zeros, 1);
  ASSERT_LT(bomb.size(), 100u * 1024);
  size_t allocated = 0;
  {
    velmora::test::AllocationCounter counter;
    auto result = inflate_bytes(bomb, 1000);
    allocated = counter.bytes();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ZlibError::TooLong);
  }
  EXPECT_LT(allocated, 64u * 1024);
}

// Seeded damage to valid streams: each inflates within the bound or fails with a code.
TEST(ZlibStream, MutatedStreamsInflateOrFail) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "record " + std::to_string(i * 7919 % 1000) + "\n";
  const std::vector<Bytes> plain = {text_bytes(text), noise(3000, 11)};
  std::vector<Bytes> seeds;
  for (const Bytes& p : plain) seeds.push_back(compress(p, 1));
  constexpr size_t BOUND = 1 << 16;
  test::MutationRng rng(0x5EED0F2Bull);
  int failures = 0;
  for (int round = 0; round < test::MUTATION_ROUNDS / 4; ++round) {
    Bytes stream = seeds[rng.below(seeds.size())];
    const size_t edits = 1 + rng.below(3);
    for (size_t e = 0; e < edits && !stream.empty(); ++e) {
      const size_t at = rng.below(stream.size());
      switch (rng.below(3)) {
        case 0:
          stream[at] = static_cast<uint8_t>(rng.next());
          break;
        case 1:
          stream[at] ^= static_cast<uint8_t>(1u << rng.below(8));
          break;
        default:
          stream.resize(at);
      }
    }
    auto result = inflate_bytes(stream, BOUND);
    if (result) {
      EXPECT_LE(result->size(), BOUND);
    } else {
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);
}

// Read in pieces of any size, from the start, after a rewind or from a copy taken on the way, the
// stream gives the content it inflates to whole; asked past its end, or over a cut or damaged
// stream, a read fails.
TEST(ZlibStream, InflaterReadsInPiecesAndCarriesOnFromCopies) {
  Bytes content = noise(100'000, 7);
  for (size_t i = 0; i < content.size(); i += 3) content[i] = 'a';
  const Bytes stream = compress(content, 1);
  const size_t pieces[] = {1, 7, 4096, 65536, content.size()};
  for (size_t piece : pieces) {
    SCOPED_TRACE(testing::Message() << "pieces of " << piece);
    auto inflater = Inflater::open(stream);
    ASSERT_TRUE(inflater);
    for (int pass = 0; pass < 2; ++pass) {
      Bytes out(content.size());
      std::optional<Inflater> halfway;
      for (size_t at = 0; at < out.size(); at += piece) {
        const size_t n = std::min(piece, out.size() - at);
        ASSERT_TRUE(inflater->read(std::span<uint8_t>(out.data() + at, n)));
        if (!halfway && at + n >= out.size() / 2) {
          auto copied = inflater->copy();
          ASSERT_TRUE(copied);
          halfway.emplace(std::move(*copied));
        }
      }
      EXPECT_EQ(out, content);
      EXPECT_EQ(inflater->produced(), content.size());
      uint8_t past = 0;
      EXPECT_EQ(inflater->read(std::span<uint8_t>(&past, 1)).error(), ZlibError::Truncated);
      // The copy reads on from where it was taken, by itself.
      const size_t from = static_cast<size_t>(halfway->produced());
      Bytes rest(content.size() - from);
      ASSERT_TRUE(halfway->read(rest));
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(),
                             content.begin() + static_cast<std::ptrdiff_t>(from)));
      ASSERT_TRUE(inflater->rewind());
    }
  }
  // Skipping moves past content as reading does.
  auto skipping = Inflater::open(stream);
  ASSERT_TRUE(skipping);
  uint8_t scratch[100];
  ASSERT_TRUE(skipping->skip(54'321, scratch));
  Bytes tail(content.size() - 54'321);
  ASSERT_TRUE(skipping->read(tail));
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), content.begin() + 54'321));

  const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  Bytes damaged = stream;
  damaged[0] ^= 0xFF;
  const struct {
    const char* what;
    const Bytes& stream;
    ZlibError error;
  } failures[] = {{"cut", cut, ZlibError::Truncated}, {"damaged", damaged, ZlibError::Corrupt}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    auto inflater = Inflater::open(f.stream);
    ASSERT_TRUE(inflater);
    Bytes out(content.size());
    const auto read = inflater->read(out);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), f.error);
  }
}

}  // namespace
}  // namespace velmora::causality
