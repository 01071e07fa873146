#pragma once
// The user's pins and watches, each kept as the canonical text of the command that made it. Both
// lists hold at most 64 distinct entries of at most 512 bytes, oldest first; every save carries
// them as a small blob in the compact encoding.
//
// Blob, in order: schema (u16 varint; written 2, read 1 or 2), pins (count, then each entry as
// a length-counted UTF-8 text), watches (the same). Bytes after the watches are not read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/compact.h"
#include "result.h"

namespace velmora::terminal_ui {

inline constexpr size_t MAX_NOTEBOOK_ENTRIES = 64;
inline constexpr size_t MAX_NOTEBOOK_ENTRY_BYTES = 512;
inline constexpr uint16_t NOTEBOOK_SCHEMA = 2;

struct Notebook {
  std::vector<std::string> pins;
  std::vector<std::string> watches;

  // Appends `entry` to `list` and returns true, dropping the oldest entry when 64 are held.
  // Returns false and changes nothing for an entry already held or longer than 512 bytes.
  static bool add(std::vector<std::string>& list, std::string entry);

  // Remove the first entry equal to `text`, keeping the order of the rest; false when none is.
  bool remove_pin(std::string_view text);
  bool remove_watch(std::string_view text);

  // Rewrites every entry of `list` in its current canonical form for the active colony, keeping
  // the order; entries that become equal collapse into the first of them. An entry whose new
  // form would pass 512 bytes keeps its old text, so the list always stays loadable.
  static void recanonicalise(std::vector<std::string>& list, uint32_t colony_id);

  std::vector<uint8_t> encode() const;

  // The whole blob is read before anything is checked: an encoding failure gives the encoding's
  // own text, then "unsupported notebook schema N", then "notebook exceeds its bounded limits".
  static Result<Notebook, std::string> decode(std::span<const uint8_t> blob);
  // The same for the next `length` bytes of a reader's input (length <= in.remaining()), read as
  // they arrive when the reader reads a window; the reader then moves past them.
  static Result<Notebook, std::string> decode(sim::CompactReader& in, size_t length);

  friend bool operator==(const Notebook&, const Notebook&) = default;
};

// The text under which a notebook entry is kept. A pin or unpin of a subject, or a watch or
// unwatch of an entity, is rendered canonically, and an ant, queen or brood id without a colony
// gets the active colony in front ("pin ant 0:1" with colony 1 is kept as "pin ant 1/0:1").
// Every other text, and one that does not parse, comes back unchanged.
std::string canonical_notebook_entry(std::string_view text, uint32_t colony_id);

}  // namespace velmora::terminal_ui
