#pragma once
// Saves that each make one list of a real session long: every list of every record a save carries
// (sequences, maps, rings, texts and byte strings), found by walking the records' own field lists
// with a visitor, so that a list added to a field list later is found the same way.
//
// The session is a small Sandbox world with a rival colony asleep beside it, a few ticks old, with
// a pin and a watch in its notebook. Its envelope is decoded into its parts and written again by
// the walk, which writes the base byte for byte except for the one list a case names. A list
// met inside a list (a record's causes inside a causal store's records) is made long in the
// first element of the outer list; where the outer list is empty, one element of its defaults is
// added to hold it. Maps of colony data are keyed by the dormant colony. A variant's lists are
// found in each of its alternatives, the one it holds and the others through their defaults (a
// fact's text, a cause origin's texts, the payload of a replay log's first command).
//
// A causal store's records are three lists, one per tier: durable records, and the two rings,
// whose elements are bounded by the ring's saved capacity. New records follow the store's own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crafted_saves.h"
#include "result.h"

namespace velmora::app::test {

enum class ListShape : uint8_t {
  Copies,    // every element the model element
  Distinct,  // element i the model with its first free value moved on by i (a narrow value
             // wraps, so a byte comes round again every 256 elements); tiles and positions kept,
             // so elements that have one all lie on the model's tile
};
std::string_view shape_name(ListShape shape);

// A list the walk met.
struct ListSite {
  std::string path;              // envelope field, then fields by name or number, "[0]" inside
  std::string element;           // the element's C++ type
  std::optional<size_t> parent;  // the list whose first element holds this one
  size_t end = 0;                // one past the last site inside this one's first element
  uint64_t bound = UINT64_MAX;   // the most elements the list's form lets a load read
  uint64_t element_bytes = 0;    // the model element, encoded
  bool positioned = false;       // an element holds a tile or a position
  bool distinct = false;         // an element has a value that can vary
  bool spread = false;           // nothing but its tile does: distinct elements take other tiles
  bool durable_records = false;  // a causal store's durable records, archived past the kept ones
};

struct CensusCase {
  size_t site = 0;
  ListShape shape = ListShape::Copies;
  std::string name;  // "<path>/<shape>"
};

class ListCensus {
 public:
  static Result<ListCensus, std::string> make();

  const BaseSave& base() const;
  const std::vector<ListSite>& sites() const;
  const std::vector<CensusCase>& cases() const;
  const CensusCase* find(std::string_view name) const;
  // Fields the walk met whose type it neither knows to hold no list nor can walk, as
  // "<path>: <type>": none, or a list may hide in one.
  const std::vector<std::string>& unclassified() const;

  // The base save with the case's list holding `count` elements of its shape, deflated at
  // `level`.
  Result<CraftedSave, std::string> craft(const CensusCase& c, uint64_t count,
                                         int level = CRAFTED_DEFLATE_LEVEL) const;
  // The base envelope as the walk writes it with no list changed.
  std::vector<uint8_t> rewrite_base() const;

  struct Parts;

 private:
  std::shared_ptr<const Parts> parts_;
};

// The most elements a case may hold: its form's bound, and what fits the 1 GiB a container may
// declare beside the rest of the base.
uint64_t census_max_count(const ListCensus& census, const CensusCase& c);

// The count a test crafts: small, shorter still in the sanitizer build, and within a body of a
// few megabytes.
uint64_t census_test_count(const ListCensus& census, const CensusCase& c);

struct FittedSave {
  uint64_t count = 0;
  CraftedSave save;
};

// The case with as many elements as fit a file of at most `max_file_bytes` (and the bounds of
// census_max_count), found by crafting and measuring a few times.
Result<FittedSave, std::string> fit_census_case(const ListCensus& census, const CensusCase& c,
                                                uint64_t max_file_bytes);

}  // namespace velmora::app::test
