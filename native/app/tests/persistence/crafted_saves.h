#pragma once
// Hostile saves, each the envelope of a real session (a default world's, saved as the server
// saves it) with one part replaced by a shape an attacker can write: layout 9, every field in its
// order, deflated at level 9 into a file of about a megabyte at most, inflating to up to a
// gigabyte. A shape has a name and one size; every size lives in the table of shapes
// (crafted_saves.cpp), at three scales: the full size an attacker would send, a smaller one the
// load benchmark runs by default, and a small one for tests.
//
// Every byte goes through the system's own encoders (the compact writer, the record codecs, the
// deflater), and the envelope is streamed into the deflater, so making a gigabyte body takes
// a few megabytes of memory.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crafted_body.h"
#include "envelope_walk.h"
#include "notebook.h"
#include "result.h"
#include "runner.h"

namespace velmora::app::test {

enum class CraftScale : uint8_t { Full, Bench, Test };

// When every base session is saved.
inline constexpr uint64_t CRAFTED_SAVED_AT_MS = 1'700'000'000'000;

// The clocks of every base session: saved at CRAFTED_SAVED_AT_MS, in no local zone.
platform::Clocks crafted_clocks();

// The session every crafted save starts from.
struct BaseSave {
  uint64_t seed = 0;               // the world's, which the replay log must name
  std::vector<uint8_t> container;  // as the server writes it: a save that loads
  std::vector<uint8_t> envelope;   // its body
  EnvelopeWalk walk;               // where the body's fields lie

  static Result<BaseSave, std::string> make();
  // The same for another session and notebook, saved as the server saves them.
  static Result<BaseSave, std::string> from_runner(
      const Runner& runner, const terminal_ui::Notebook& notebook = terminal_ui::Notebook{});
};

struct CraftedShape {
  std::string_view name;    // the file is <name>.velmora-save
  std::string_view counts;  // what the size counts
  uint64_t full = 0;
  uint64_t bench = 0;
  uint64_t test = 0;
  void (*write)(const BaseSave& base, uint64_t size, CraftedBody& out);

  uint64_t size(CraftScale scale) const {
    return scale == CraftScale::Full ? full : scale == CraftScale::Bench ? bench : test;
  }
};

std::span<const CraftedShape> crafted_shapes();
// The shape of that name, or null.
const CraftedShape* find_crafted_shape(std::string_view name);

struct CraftedSave {
  std::vector<uint8_t> file;
  uint64_t body_bytes = 0;  // the envelope's length, as the container declares it
};

// The container of `shape` at `scale`; refused when its body would pass the 1 GiB a container
// may declare, or when the compressor fails.
Result<CraftedSave, std::string> craft_save(const BaseSave& base, const CraftedShape& shape,
                                            CraftScale scale);

// The container of a body written in full, for the shape `name`; refused as craft_save refuses.
Result<CraftedSave, std::string> finish_crafted_save(std::string_view name, CraftedBody&& body);

// Building blocks the shapes share, for tests that check a shape against them.

// The archived-block shape: this many durable records, of which all but the newest 4,096 are
// archived, in two blocks of 4,096; the archived ones carry the long lists of causes.
inline constexpr uint64_t ARCHIVE_SHAPE_RECORDS = 12'288;
inline constexpr uint64_t ARCHIVE_SHAPE_LONG_RECORDS = 8'192;
// Seqs in the first and the second archived block, which the long records' causes alternate
// between.
inline constexpr uint64_t ARCHIVE_SHAPE_CAUSE_A = 1;
inline constexpr uint64_t ARCHIVE_SHAPE_CAUSE_B = 4'097;
// The long-names shape's record count.
inline constexpr uint64_t LONG_NAMES_RECORDS = 20'000;
// The colony the dormant chart history and the bad tail's unfinished entry are keyed by, and the
// colony record's key.
inline constexpr uint32_t CRAFTED_COLONY_ID = 2;

}  // namespace velmora::app::test
