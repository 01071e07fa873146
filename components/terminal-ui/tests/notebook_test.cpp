/*
 * These tests check the notebook's blob format, its list limits and the canonical form of its
 * entries. The blob tests compare exact bytes and error texts, using a hand-written encoder to
 * build lists that add would refuse, then run random round trips and damaged blobs through decode.
 * The list tests call add, the remove methods and recanonicalise directly. The last test joins
 * both halves: a list rewritten for a colony must still encode to a blob that decodes.
 */
#include "notebook.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velmora::terminal_ui {
namespace {

using Bytes = std::vector<uint8_t>;
using List = std::vector<std::string>;

// The encoding's own wording, which decode passes on unchanged. The tests compare whole texts, so
// a reworded message fails them.
constexpr std::string_view END_OF_INPUT = "Hit the end of buffer, expected more data";
constexpr std::string_view TOO_BIG = "notebook exceeds its bounded limits";

// Mutation rounds; the sanitizer build runs a tenth of them.
#if defined(__SANITIZE_ADDRESS__)
constexpr int MUTATION_ROUNDS = 3000;
#else
constexpr int MUTATION_ROUNDS = 30000;
#endif

// Makes n distinct entries, "pin tile 0,1", "pin tile 1,1" and so on. Other prefixes may give
// texts that are no valid command, which is fine for decode because it checks sizes and UTF-8, not
// grammar.
List numbered(size_t n, std::string_view prefix = "pin tile ") {
  List out;
  for (size_t i = 0; i < n; ++i) out.push_back(std::string(prefix) + std::to_string(i) + ",1");
  return out;
}

// Writes seven bits at a time, lowest first, with the top bit set while more follow; the cast
// drops the higher bits. 513 becomes 0x81 0x04: its low seven bits are 1, and 513 >> 7 is 4.
void append_varint(Bytes& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// A blob written by hand, so that lists beyond the limits can be built.
Bytes blob(uint64_t schema, const List& pins, const List& watches) {
  // Lengths count bytes, not characters, and schema, counts and lengths are written as given,
  // without any limit.
  Bytes out;
  append_varint(out, schema);
  for (const List* list : {&pins, &watches}) {
    append_varint(out, list->size());
    for (const std::string& e : *list) {
      append_varint(out, e.size());
      out.insert(out.end(), e.begin(), e.end());
    }
  }
  return out;
}

// Fixes the layout itself: schema 2, one pin, length 3, "abc", no watches. A round trip alone
// would miss a change made to encode and decode alike, which would break blobs already saved.
TEST(NotebookBlob, GoldenBytes) {
  EXPECT_EQ(Notebook{}.encode(), (Bytes{0x02, 0x00, 0x00}));
  EXPECT_EQ((Notebook{{"abc"}, {}}.encode()), (Bytes{0x02, 0x01, 0x03, 0x61, 0x62, 0x63, 0x00}));
}

// Several rows settle which error wins when more than one applies. A lone schema byte 3 reports
// the missing data, 65 pins in schema 3 report the schema, and 65 pins followed by a cut report
// the limit. The bytes 0x80 0x80 0x04 spell 65536, one more than the u16 schema can hold.
TEST(NotebookBlob, Decode) {
  // A count of a billion with no entries behind it must give the limit error, not the end-of-input
  // one.
  Bytes big_count = {0x02};
  append_varint(big_count, 1'000'000'000);
  // 65 pins whose watches then end early: the limit is judged on the count, before the entries
  // or anything after them are read.
  Bytes too_many_then_cut = blob(2, numbered(65), {});
  // With no watches the last byte is their count, 0. Making it 1 promises an entry that is not
  // there.
  too_many_then_cut.back() = 0x01;
  const struct {
    const char* name;
    Bytes blob;
    std::optional<Notebook> notebook;
    std::string error;
  } cases[] = {
      {"schema 2", {0x02, 0x00, 0x00}, Notebook{}, ""},
      {"schema 1", {0x01, 0x00, 0x00}, Notebook{}, ""},
      {"bytes after the watches", {0x02, 0x00, 0x01, 0x01, 0x78, 0xFF}, Notebook{{}, {"x"}}, ""},
      {"schema 3", {0x03, 0x00, 0x00}, std::nullopt, "unsupported notebook schema 3"},
      {"schema 0", {0x00, 0x00, 0x00}, std::nullopt, "unsupported notebook schema 0"},
      {"schema beyond 16 bits",
       {0x80, 0x80, 0x04, 0x00, 0x00},
       std::nullopt,
       "A variable-length integer did not terminate. Is the value too large for the "
       "platform's size type?"},
      // The whole blob is read before the schema is looked at.
      {"schema byte alone", {0x03}, std::nullopt, std::string(END_OF_INPUT)},
      {"entry cut short", {0x02, 0x01, 0x05, 0x61}, std::nullopt, std::string(END_OF_INPUT)},
      {"entry not UTF-8",
       {0x02, 0x01, 0x01, 0xFF, 0x00},
       std::nullopt,
       "Tried to parse invalid utf-8"},
      {"a billion pins in five bytes", big_count, std::nullopt, std::string(TOO_BIG)},
      {"65 pins", blob(2, numbered(65), {}), std::nullopt, std::string(TOO_BIG)},
      {"65 watches", blob(1, {}, numbered(65, "watch ant ")), std::nullopt, std::string(TOO_BIG)},
      {"a 513-byte entry", blob(2, {std::string(513, 'p')}, {}), std::nullopt,
       std::string(TOO_BIG)},
      {"65 pins, then cut", too_many_then_cut, std::nullopt, std::string(TOO_BIG)},
      {"65 pins in schema 3", blob(3, numbered(65), {}), std::nullopt,
       "unsupported notebook schema 3"},
      {"a 512-byte pin and 64 watches", blob(2, List(1, std::string(512, 'p')), numbered(64)),
       Notebook{List(1, std::string(512, 'p')), numbered(64)}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Notebook::decode(c.blob);
    if (c.notebook) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *c.notebook);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

// The expected value is the notebook as add left it, not the n entries offered, since add may
// refuse some.
TEST(NotebookBlob, EncodeThenDecodeKeepsBothLists) {
  std::mt19937_64 rng(0x0b00c);
  const std::string pieces[] = {"pin ant 1/0:1",      "watch oxygen", "", "\xc3\xa9", "q",
                                std::string(511, 'z')};
  for (int round = 0; round < 200; ++round) {
    Notebook notebook;
    for (List* list : {&notebook.pins, &notebook.watches}) {
      const size_t n = rng() % (MAX_NOTEBOOK_ENTRIES + 1);
      // The appended index keeps entries distinct. It also brings the 511-byte piece to exactly
      // 512 bytes for i up to 9 and to 513 from i = 10 on, which add refuses.
      for (size_t i = 0; i < n; ++i)
        Notebook::add(*list, pieces[rng() % std::size(pieces)] + std::to_string(i));
    }
    auto back = Notebook::decode(notebook.encode());
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, notebook);
  }
}

// Damaged blobs give a notebook or a text, and a notebook they give is within the limits.
TEST(NotebookBlob, MutatedBlobsNeverBreakTheDecoder) {
  // The fixed seed repeats the same damage on each run, so the round number in a failure is enough
  // to find the blob again.
  std::mt19937_64 rng(0x5eed'0b00c);
  // Two seeds sit right at a limit, with 64 pins and with a 512-byte pin, so a single changed
  // count or length byte can cross it.
  const Bytes seeds[] = {
      Notebook{}.encode(),
      Notebook{{"pin ant 1/0:1", "pin tile 3,4"}, {"watch oxygen"}}.encode(),
      blob(2, numbered(64), numbered(3, "watch brood ")),
      blob(1, {std::string(512, 'x')}, {"\xc3\xa9"}),
  };
  for (int i = 0; i < MUTATION_ROUNDS; ++i) {
    Bytes b = seeds[rng() % std::size(seeds)];
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // Earlier edits can empty the blob. Position 0 then avoids a remainder by zero, overwriting
      // and erasing are skipped, and an insert can make it grow again.
      const size_t at = b.empty() ? 0 : rng() % b.size();
      switch (rng() % 4) {
        case 0:
          if (!b.empty()) b[at] = static_cast<uint8_t>(rng());
          break;
        case 1:
          if (!b.empty()) b.erase(b.begin() + static_cast<long>(at));
          break;
        case 2:
          b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
          break;
        default:
          // Cuts the blob before `at`, which loses at least one byte unless it is already empty.
          b.resize(at);
          break;
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << i);
    auto got = Notebook::decode(b);
    if (got) {
      ASSERT_LE(got->pins.size(), MAX_NOTEBOOK_ENTRIES);
      ASSERT_LE(got->watches.size(), MAX_NOTEBOOK_ENTRIES);
      // Compares notebooks, not bytes: an accepted blob may carry schema 1 or extra bytes at its
      // end, and encode reproduces neither.
      ASSERT_EQ(Notebook::decode(got->encode()).value(), *got);
    } else {
      ASSERT_FALSE(got.error().empty());
    }
  }
}

TEST(Notebook, AddKeepsTheLimits) {
  List pins = numbered(64);
  EXPECT_TRUE(Notebook::add(pins, "pin tile 99,1"));
  EXPECT_EQ(pins.size(), 64u);
  EXPECT_EQ(pins.front(), "pin tile 1,1");  // the oldest went
  EXPECT_EQ(pins.back(), "pin tile 99,1");

  // A discarded entry never evicts anything.
  const List before = pins;
  // The first entry is already held and the second is one byte too long. Both are tried on a full
  // list, so dropping the oldest before these checks would lose an entry for nothing.
  EXPECT_FALSE(Notebook::add(pins, "pin tile 5,1"));
  EXPECT_FALSE(Notebook::add(pins, std::string(513, 'p')));
  EXPECT_EQ(pins, before);

  List small;
  EXPECT_TRUE(Notebook::add(small, std::string(512, 'p')));
}

// Each remove method looks in its own list only, and a second removal of the same text finds
// nothing.
TEST(Notebook, RemoveTakesTheEqualEntry) {
  Notebook notebook{{"pin tile 10,12"}, {"watch oxygen"}};
  EXPECT_FALSE(notebook.remove_pin("watch oxygen"));
  EXPECT_TRUE(notebook.remove_pin("pin tile 10,12"));
  EXPECT_TRUE(notebook.pins.empty());
  EXPECT_FALSE(notebook.remove_pin("pin tile 10,12"));
  EXPECT_TRUE(notebook.remove_watch("watch oxygen"));
  EXPECT_TRUE(notebook.watches.empty());
}

// The active colony is 1 throughout. An id that already names a colony keeps it, as "pin ant
// 2/0:1" does, and food, tiles and predators get no prefix.
TEST(Notebook, CanonicalEntryTiesColonyIdsToTheColony) {
  const struct {
    const char* text;
    const char* kept;
  } cases[] = {
      {"pin ant 0:1", "pin ant 1/0:1"},
      {"PIN Ant 0:1", "pin ant 1/0:1"},
      {"pin ant 2/0:1", "pin ant 2/0:1"},
      {"pin brood 17", "pin brood 1/17"},
      {"unpin queen W-04F2", "unpin queen 1/W-04F2"},
      {"watch ant 1:0 energy", "watch ant 1/1:0 energy"},
      {"unwatch brood 5", "unwatch brood 1/5"},
      {"pin food 5", "pin food 5"},
      {"pin tile 10,12", "pin tile 10,12"},
      {"PIN TILE 10 , 12", "pin tile 10,12"},
      {"watch predator 3 health", "watch predator 3 health"},
      // Anything else comes back exactly as given.
      {"watch  oxygen", "watch  oxygen"},
      {"pin cause 42", "pin cause 42"},
      {"query ants | pin", "query ants | pin"},
      {"no such verb", "no such verb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(canonical_notebook_entry(c.text, 1), c.kept);
  }
}

// The first entry turns into the text of the second, so the two become one at the first one's
// place and the tile pin moves up.
TEST(Notebook, RecanonicaliseCollapsesEqualEntries) {
  List pins = {"pin ant 0:1", "pin ant 1/0:1", "pin tile 1,1"};
  Notebook::recanonicalise(pins, 1);
  EXPECT_EQ(pins, (List{"pin ant 1/0:1", "pin tile 1,1"}));
}

// The colony prefix must not take an entry past what a load accepts: such an entry keeps its
// text, and the notebook still encodes to a blob that decodes.
TEST(Notebook, RecanonicaliseNeverPassesTheEntryLimit) {
  const std::string fits = "pin ant 0:" + std::string(499, '1');      // 509 bytes, 511 prefixed
  const std::string too_long = "pin ant 0:" + std::string(501, '2');  // 511 bytes, 513 prefixed
  ASSERT_EQ(fits.size(), 509u);
  ASSERT_EQ(too_long.size(), 511u);
  // The same overlong pin stands in both lists: recanonicalise works on whichever list it is
  // given, and duplicates count within that list alone.
  Notebook notebook{{fits, too_long}, {too_long}};
  Notebook::recanonicalise(notebook.pins, 1);
  Notebook::recanonicalise(notebook.watches, 1);
  EXPECT_EQ(notebook.pins, (List{"pin ant 1/0:" + std::string(499, '1'), too_long}));
  EXPECT_EQ(notebook.watches, List{too_long});
  auto back = Notebook::decode(notebook.encode());
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, notebook);
}

}  // namespace
}  // namespace velmora::terminal_ui
