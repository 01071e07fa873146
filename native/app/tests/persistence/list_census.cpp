/*
 * Finds the lists in a saved session's envelope and writes saves in which one chosen list is made
 * long. ListCensus::make builds a small base save, decodes it into EnvelopeParts, and sends a
 * Walker over it that records a site for each list met outside another list's later elements.
 * craft sends the same Walker over the same parts with a Target, which is written as copies of one
 * element or as varied elements. The two passes match sites by WalkState::next_site alone, so both
 * must count the same lists in the same order, also where a list is skipped. Where the base holds
 * no value, a default one is walked so that its lists get sites. The functions at the end pick a
 * count from the list's bound, the envelope's room or the finished file's size.
 */
#include "list_census.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>

#include "causal_store.h"
#include "long_tests.h"
#include "notebook.h"
#include "save_container.h"
#include "save_envelope.h"
#include "save_records.h"
#include "scenario_context.h"
#include "session_save.h"
#include "session_tick.h"
#include "setup/world_setup.h"
#include "snapshot/dormant_colony_record.h"
#include "snapshot/session_codec.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_load.h"

namespace velmora::app::test {

using causality::CausalRecord;
using causality::RecordTier;
using sim::CompactWriter;

// ---- the parts of the base envelope ----

// A causal store's saved form: its head, then its records in ascending seq, every tier merged.
struct StorePart {
  uint64_t diagnostic_capacity = causality::DEFAULT_DIAGNOSTIC_CAPACITY;
  uint64_t frame_capacity = causality::DEFAULT_FRAME_CAPACITY;
  uint64_t diagnostic_evicted = 0;
  uint64_t frame_evicted = 0;
  uint64_t next_seq = 1;
  std::vector<CausalRecord> records;
};

// The byte fields of the envelope, decoded.
struct SnapshotPart {
  // A struct of its own for each byte field lets Walker::value pick it out by type and write it as
  // a counted byte string instead of a plain record.
  sim::DecodedSnapshot snapshot;
};
struct NotebookPart {
  terminal_ui::Notebook notebook;
};
struct SessionPart {
  sim::EcosystemSession session;
};

// The envelope's fields in wire order (envelope_walk.h names them), each as the part or value it
// holds.
struct EnvelopeParts {
  uint16_t schema = 0;
  uint64_t saved_at_ms = 0;
  SnapshotPart snapshot;
  NotebookPart notebook;
  std::optional<ReplayLog> replay_log;
  StorePart causal_store;
  bool causal_store_intact = false;
  std::map<uint32_t, StorePart> dormant_causal_stores;
  std::map<uint32_t, bool> dormant_causal_flags;
  std::map<uint32_t, uint64_t> dormant_event_watermarks;
  uint32_t active_colony_id = 0;
  std::optional<uint32_t> active_lineage;
  bool active_introduced = false;
  uint32_t next_colony_id = 0;
  std::map<uint32_t, ColonyRecord> colony_records;
  std::optional<SessionPart> ecosystem;
  std::optional<sim::WorldSetup> scenario;
  Charts chart_history;
  std::map<uint32_t, Charts> dormant_chart_histories;

  // The order of these calls is the order of the bytes written. It also gives the names:
  // Walker::field_name turns the index of a call here into a BodyField, so a field added or moved
  // here must be moved there as well.
  template <class V>
  void visit(V& v) {
    v(schema);
    v(saved_at_ms);
    v(snapshot);
    v(notebook);
    v(replay_log);
    v(causal_store);
    v(causal_store_intact);
    v(dormant_causal_stores);
    v(dormant_causal_flags);
    v(dormant_event_watermarks);
    v(active_colony_id);
    v(active_lineage);
    v(active_introduced);
    v(next_colony_id);
    v(colony_records);
    v(ecosystem);
    v(scenario);
    v(chart_history);
    v(dormant_chart_histories);
  }
};

// Field names by the record type and the field's offset in it, for readable paths. A field
// without one is named by its place in its record's list ("#7").
using NameKey = std::pair<std::type_index, std::ptrdiff_t>;
using FieldNames = std::map<NameKey, std::string>;

// Filled by ListCensus::make. Later walks read it through a const pointer and leave it as it is,
// so one census can craft any number of saves.
struct ListCensus::Parts {
  BaseSave base;
  EnvelopeParts envelope;
  // The key given to the entry that is added to an empty map, so that a map keyed by colony gets
  // the id of the base's rival.
  uint32_t dormant_id = 0;
  FieldNames names;
  std::vector<ListSite> sites;
  std::vector<CensusCase> cases;
  std::vector<std::string> unclassified;
};

namespace {

constexpr uint64_t CENSUS_SEED = 1;
// Serves twice: as the rival's id in the setup and as Parts::dormant_id. The two must agree, or
// added map entries would name a colony the base lacks.
constexpr uint32_t CENSUS_RIVAL_ID = 2;
constexpr uint64_t BASE_TICKS = 30;

// Marks a value written with no form. write_value then calls the two-argument compact_write, and
// the walk may enter records, variants and optionals, which it does not do under another form.
struct PlainForm {};

// ---- types ----

template <class T>
struct VectorOf : std::false_type {};
template <class E, class A>
struct VectorOf<std::vector<E, A>> : std::true_type {
  using Element = E;
};
template <class T>
struct MapOf : std::false_type {};
template <class K, class V, class C, class A>
struct MapOf<std::map<K, V, C, A>> : std::true_type {
  using Key = K;
  using Value = V;
};
template <class T>
struct OptionalOf : std::false_type {};
template <class T>
struct OptionalOf<std::optional<T>> : std::true_type {
  using Inner = T;
};
template <class T>
struct PairOf : std::false_type {};
template <class A, class B>
struct PairOf<std::pair<A, B>> : std::true_type {};
template <class T>
struct TupleOf : std::false_type {};
template <class... Ts>
struct TupleOf<std::tuple<Ts...>> : std::true_type {};
template <class T>
struct ArrayOf : std::false_type {};
template <class T, size_t N>
struct ArrayOf<std::array<T, N>> : std::true_type {};

// The types the walk has code of its own for. The first four get a branch in Walker::value; a
// Colony is walked as a record, but through sim::visit_colony.
template <class T>
constexpr bool is_part = std::is_same_v<T, StorePart> || std::is_same_v<T, SnapshotPart> ||
                         std::is_same_v<T, NotebookPart> || std::is_same_v<T, SessionPart> ||
                         std::is_same_v<T, sim::Colony>;

template <class T>
constexpr bool is_record = sim::CompactRecord<T> || sim::CompactFieldList<T>;

// Walked field by field rather than written whole.
template <class T>
constexpr bool walkable = is_part<T> || is_record<T>;

// Any other container of elements, written as their count and then each element.
template <class T>
concept OtherList = requires(T& t) {
  // A type with these members counts as a list even if nothing here names it, so a new container
  // type gets sites without a change. std::array is shut out because its length is fixed and no
  // count is written for it.
  typename T::value_type;
  t.begin();
  t.end();
  t.size();
}
&&!ArrayOf<T>::value;

// Strings, chart rings and pheromone cells also have branches of their own in Walker::list, since
// their elements are reached or written in another way than those of a general container.
template <class T>
constexpr bool is_list =
    VectorOf<T>::value || MapOf<T>::value || std::is_same_v<T, std::string> ||
    std::is_same_v<T, ChartRing> || std::is_same_v<T, sim::PheromoneCells> || OtherList<T>;

template <class T>
struct VariantOf : std::false_type {};
template <class... Ts>
struct VariantOf<std::variant<Ts...>> : std::true_type {};

// Written whole by its codec with nothing of a list in it: numbers, flags, enumerations and the
// fixed groups of them. A variant counts as one here; the walk goes into its alternatives.
template <class T>
constexpr bool is_fixed();
// Declared ahead of is_fixed because the two call each other: an optional of a pair of numbers
// asks is_fixed for the optional, then the pair, then each number.
template <class T>
constexpr bool fixed_or_walked() {
  return is_fixed<T>() || walkable<T>;
}
template <class T>
constexpr bool is_fixed() {
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, velmora::u128> ||
                VariantOf<T>::value) {
    return true;
  } else if constexpr (OptionalOf<T>::value) {
    return fixed_or_walked<typename OptionalOf<T>::Inner>();
  } else if constexpr (PairOf<T>::value) {
    return fixed_or_walked<typename T::first_type>() && fixed_or_walked<typename T::second_type>();
  } else if constexpr (TupleOf<T>::value) {
    // The null tuple pointer is there to deduce the element types and is never read through. An
    // empty tuple folds to true.
    return []<class... Ts>(std::tuple<Ts...>*) {
      return (fixed_or_walked<Ts>() && ...);
    }(static_cast<T*>(nullptr));
  } else if constexpr (ArrayOf<T>::value) {
    return fixed_or_walked<typename T::value_type>();
  } else {
    return false;
  }
}

template <class T>
constexpr bool is_position = std::is_same_v<T, sim::TilePos> || std::is_same_v<T, sim::Vec2f>;

// The form each element of a list is written in, and the most elements the list's form reads.
template <class Form>
struct ElementForm {
  using type = Form;
  // A form with no specialization below is handed on to the elements unchanged, and sets no limit
  // on their number.
  static type of(const Form& f) { return f; }
  // UINT64_MAX stands for no bound from the form; census_max_count then limits the list by the
  // envelope's room alone.
  static uint64_t bound(const Form&) { return UINT64_MAX; }
};
template <>
struct ElementForm<PlainForm> {
  using type = PlainForm;
  static type of(const PlainForm&) { return {}; }
  static uint64_t bound(const PlainForm&) { return UINT64_MAX; }
};
// A column's elements are read in its inner form, itself perhaps a list's (ids of their own).
template <class G>
struct ElementForm<sim::StoreColumn<G>> {
  using inner = ElementForm<std::conditional_t<std::is_same_v<G, sim::ByType>, PlainForm, G>>;
  using type = typename inner::type;
  static type of(const sim::StoreColumn<G>& f) {
    if constexpr (std::is_same_v<G, sim::ByType>) {
      // ByType asks for the elements' ordinary encoding, so they are treated as having no form.
      // Any other inner form is passed on, after its own ElementForm has been applied.
      return {};
    } else {
      return inner::of(f.form);
    }
  }
  // A column can be no longer than the row count its form carries, so this becomes the site's
  // bound.
  static uint64_t bound(const sim::StoreColumn<G>& f) { return f.rows; }
};
template <>
struct ElementForm<sim::CountAtMost> {
  using type = PlainForm;
  static type of(const sim::CountAtMost&) { return {}; }
  static uint64_t bound(const sim::CountAtMost& f) { return f.count; }
};
template <>
struct ElementForm<sim::OwnIds> {
  using type = PlainForm;
  static type of(const sim::OwnIds&) { return {}; }
  static uint64_t bound(const sim::OwnIds&) { return UINT64_MAX; }
};
// A weighed list is bounded by the load's budget alone; its elements are read in its inner form.
template <class G>
struct ElementForm<sim::WeighedRows<G>> {
  using inner = ElementForm<std::conditional_t<std::is_same_v<G, sim::ByType>, PlainForm, G>>;
  using type = typename inner::type;
  static type of(const sim::WeighedRows<G>& f) {
    if constexpr (std::is_same_v<G, sim::ByType>) {
      return {};
    } else {
      return inner::of(f.form);
    }
  }
  static uint64_t bound(const sim::WeighedRows<G>&) { return UINT64_MAX; }
};
template <>
struct ElementForm<ChartListOf> {
  using type = PlainForm;
  static type of(const ChartListOf&) { return {}; }
  static uint64_t bound(const ChartListOf& f) { return list_bound(f); }
};
template <>
struct ElementForm<LoggedCommands> {
  using type = PlainForm;
  static type of(const LoggedCommands&) { return {}; }
  static uint64_t bound(const LoggedCommands& f) { return list_bound(f); }
};

// Each value the walk does not enter ends here, so these bytes come from the codec itself and not
// from a second description of it.
template <class T, class Form>
void write_value(CompactWriter& w, const T& value, const Form& form) {
  if constexpr (std::is_same_v<Form, PlainForm>) {
    sim::compact_write(w, value);
  } else {
    sim::compact_write(w, value, form);
  }
}

template <class T>
std::string type_label() {
  // The label is cut from the compiler's text for this function, which holds the type after "T =
  // ". For "[with T = unsigned char; ...]" the cut gives "unsigned char", shortened below to "u8".
  std::string_view f = __PRETTY_FUNCTION__;
  const size_t at = f.find("T = ");
  // The type ends at the first semicolon after it or, where there is none, at the last bracket:
  // find then gives npos, which is greater than any position, and min takes the other.
  const size_t end = std::min(f.find(';', at), f.rfind(']'));
  std::string s(f.substr(at + 4, end - at - 4));
  // The order matters for strings. Taking ", allocator<char> " out first turns the long spelling
  // of a string type into exactly the last entry, which is then erased too.
  for (std::string_view noise : {"velmora::", "{anonymous}::", "test::", "sim::", "causality::",
                                 "records::", "app::", "terminal_ui::", "std::", "__cxx11::",
                                 ", allocator<char> ", "basic_string<char, char_traits<char>>"}) {
    for (size_t p = s.find(noise); p != std::string::npos; p = s.find(noise)) {
      s.erase(p, noise.size());
    }
  }
  for (size_t p = s.find("unsigned char"); p != std::string::npos; p = s.find("unsigned char")) {
    s.replace(p, 13, "u8");
  }
  // An empty result means the whole spelling was erased, which is what happens to a std::string
  // written out in full.
  return s.empty() ? "string" : s;
}

// ---- bodies ----

// Keeps every byte: for the base, and for one element's encoding.
class VectorBody {
 public:
  CompactWriter& w() { return w_; }
  // Nothing to do: whatever was written is already in w_, and put and repeat write there as well.
  void settle() {}
  void put(std::span<const uint8_t> bytes) { w_.write_raw(bytes); }
  void repeat(std::span<const uint8_t> pattern, uint64_t times) {
    for (uint64_t i = 0; i < times; ++i) w_.write_raw(pattern);
  }
  uint64_t size() const { return w_.bytes().size(); }
  // Callable on an rvalue only, since it moves the bytes out and leaves the body spent.
  std::vector<uint8_t> take() && { return std::move(w_).take(); }

 private:
  CompactWriter w_;
};

// What a walk writes to: every byte kept, only counted, or deflated as it comes. One walker serves
// all three through this, so its many field instantiations are compiled once, not once a body.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual CompactWriter& w() = 0;
  // Called by the walker after each value and element, when w() holds whole values. A body that
  // passes its bytes on in pieces can do so here; put and repeat hand it bytes directly.
  virtual void settle() = 0;
  virtual void put(std::span<const uint8_t> bytes) = 0;
  virtual void repeat(std::span<const uint8_t> pattern, uint64_t times) = 0;
};

template <class Body>
class SinkInto final : public Sink {
 public:
  // Keeps a reference, so the body must outlive the sink. Callers make both on the stack, body
  // first.
  explicit SinkInto(Body& body) : body_(body) {}
  CompactWriter& w() override { return body_.w(); }
  void settle() override { body_.settle(); }
  void put(std::span<const uint8_t> bytes) override { body_.put(bytes); }
  void repeat(std::span<const uint8_t> pattern, uint64_t times) override {
    body_.repeat(pattern, times);
  }

 private:
  Body& body_;
};

// ---- varying an element ----

// Sets the first free value of an element from i: a number not held to an enumeration's range
// (the base value plus i; a float by its bits), or a text (i appended). Tiles and positions are
// kept unless the element is nothing else, when they are spread over the grid instead.
class Varier {
 public:
  // i is the element's place in the long list. With spread set, positions may change and numbers
  // and texts may not; without it, the reverse holds.
  Varier(uint64_t i, bool spread) : i_(i), spread_(spread) {}
  bool done() const { return done_; }
  bool positioned() const { return positioned_; }

  template <class T>
  void operator()(T& f) {
    leaf(f, PlainForm{});
  }
  // Records call back here for a field with a form; the form decides in leaf whether a number is
  // free to change.
  template <class T, class Form>
  void operator()(T& f, const Form& form) {
    leaf(f, form);
  }

  // One changed value is enough to tell elements apart, so done_ stops later ones. Positions are
  // tested before done_, so that positioned_ is still set when a number earlier in the element has
  // been changed. A vector or map inside the element matches no branch and stays as it was.
  template <class T, class Form>
  void leaf(T& f, const Form& form) {
    if constexpr (std::is_same_v<T, sim::TilePos>) {
      positioned_ = true;
      if (spread_ && !done_) {
        // Tiles are numbered row by row and i is added to that number. From x = 5, y = 2 with i
        // equal to MAP_WIDTH, the result is x = 5, y = 3. After MAP_WIDTH times MAP_HEIGHT
        // elements the tiles start over.
        const uint64_t at = f.y * uint64_t{sim::MAP_WIDTH} + f.x + i_;
        f.x = static_cast<uint16_t>(at % sim::MAP_WIDTH);
        f.y = static_cast<uint16_t>((at / sim::MAP_WIDTH) % sim::MAP_HEIGHT);
        done_ = true;
      }
    } else if constexpr (std::is_same_v<T, sim::Vec2f>) {
      positioned_ = true;
      if (spread_ && !done_) {
        // Goes through the tile under the point, so that a Vec2f is spread by the same arithmetic
        // as a TilePos; the nested leaf call also sets done_.
        sim::TilePos t{static_cast<uint16_t>(velmora::sat_cast<int32_t>(f.x)),
                       static_cast<uint16_t>(velmora::sat_cast<int32_t>(f.y))};
        leaf(t, form);
        // The half puts the point in the middle of its tile, away from the edges where rounding
        // could move it to a neighbour.
        f.x = static_cast<float>(t.x) + 0.5f;
        f.y = static_cast<float>(t.y) + 0.5f;
      }
    } else if (done_) {
      return;
    } else if constexpr (std::is_same_v<T, bool> || std::is_enum_v<T>) {
      // Left alone, and not counted as done, so that the next field gets its turn: a sum could
      // leave the enumeration's range, and a bool has just two values.
      return;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, velmora::u128>) {
      // A number under a form other than AsBits is passed over, because the form may allow it a
      // narrower range than its type has.
      if constexpr (!std::is_same_v<Form, PlainForm> && !std::is_same_v<Form, sim::AsBits>) return;
      if (spread_) return;
      if constexpr (std::is_same_v<T, float>) {
        // Adding to the bits steps through neighbouring floats: 1.0f is 0x3F800000, and i = 1
        // gives 0x3F800001. Adding i to the value instead would round many large values to the
        // same float.
        f = std::bit_cast<float>(std::bit_cast<uint32_t>(f) + static_cast<uint32_t>(i_));
      } else if constexpr (std::is_same_v<T, double>) {
        f = std::bit_cast<double>(std::bit_cast<uint64_t>(f) + i_);
      } else if constexpr (std::is_same_v<T, velmora::u128>) {
        f += i_;
      } else {
        // In the unsigned type, where the sum wraps rather than overflows.
        using U = std::make_unsigned_t<T>;
        // A narrow type wraps and so repeats: a uint8_t of 250 with i = 10 becomes 4, and at most
        // 256 elements differ by it.
        f = static_cast<T>(static_cast<U>(static_cast<U>(f) + static_cast<U>(i_)));
      }
      done_ = true;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (spread_) return;
      f += std::to_string(i_);
      done_ = true;
    } else if constexpr (OptionalOf<T>::value) {
      // An empty optional stays empty and offers nothing to vary; the search goes on with the next
      // field.
      if (f) leaf(*f, form);
    } else if constexpr (PairOf<T>::value) {
      // The first member comes first, so a map entry with a numeric key is varied by its key and
      // the keys stay distinct until the key's type wraps.
      leaf(f.first, PlainForm{});
      leaf(f.second, PlainForm{});
    } else if constexpr (TupleOf<T>::value) {
      std::apply([&](auto&... e) { (leaf(e, PlainForm{}), ...); }, f);
    } else if constexpr (ArrayOf<T>::value) {
      for (auto& e : f) leaf(e, form);
    } else if constexpr (std::is_same_v<T, sim::Colony>) {
      sim::visit_colony(*this, f);
    } else if constexpr (sim::CompactRecord<T>) {
      // Under a form the record's fields are not visited, so such an element has no free value and
      // counts as unvaried.
      if constexpr (std::is_same_v<Form, PlainForm>) f.visit(*this);
    } else if constexpr (sim::CompactFieldList<T>) {
      if constexpr (std::is_same_v<Form, PlainForm>) sim::CompactFields<T>::visit(*this, f);
    }
  }

 private:
  uint64_t i_;
  bool spread_;
  bool done_ = false;
  bool positioned_ = false;
};

template <class E>
struct ElementTraits {
  // The element holds a tile or a position somewhere the Varier reaches, whether or not it also
  // has a number or text to vary.
  bool positioned = false;
  bool free_value = false;
};

// Finds the traits by trying: a copy of the model is varied once and the Varier is asked what it
// met. This way the answer cannot differ from what varied does later.
template <class E, class Form = PlainForm>
ElementTraits<E> traits_of(const E& model, const Form& form = {}) {
  E probe = model;
  // Without spread a position sets positioned_ but not done_, so done() here means that a number
  // or a text was changed.
  Varier v(1, false);
  v.leaf(probe, form);
  ElementTraits<E> t;
  t.positioned = v.positioned();
  t.free_value = v.done();
  return t;
}

// Element i of a distinct list.
template <class E, class Form = PlainForm>
E varied(const E& model, uint64_t i, bool spread, const Form& form = {}) {
  // Starts from the model each time, so changes do not add up from one element to the next. For i
  // = 0 a number keeps its base value, while a text gets "0" appended.
  E e = model;
  Varier v(i, spread);
  v.leaf(e, form);
  return e;
}

// Letters that follow no short pattern, for texts of distinct characters.
void random_letters(std::vector<uint8_t>& out, uint64_t& state) {
  for (uint8_t& b : out) {
    // The state runs on between calls, so one chunk does not repeat the last, and the same start
    // gives the same letters in each run.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top five bits give 0 to 31, and the remainder by 26 folds 26 to 31 back onto a to f: 31
    // becomes 5, the letter f.
    b = static_cast<uint8_t>('a' + (state >> 59) % 26);
  }
}

// ---- the walk ----

struct Target {
  // An index into Parts::sites, which is also the number the writing walk gives that list when it
  // reaches it.
  size_t site = 0;
  ListShape shape = ListShape::Copies;
  uint64_t count = 0;
};

// What a walk knows: the sites found so far (enumerating) or all of them (writing), the target,
// and where in the list of sites and the path the walk is.
struct WalkState {
  const ListCensus::Parts* parts = nullptr;
  std::vector<ListSite>* found = nullptr;            // enumerating: every site met is added
  std::vector<std::string>* unclassified = nullptr;  // enumerating: fields of unknown types
  std::optional<Target> target;                      // writing: the one list made long
  std::vector<bool> on_chain;                        // the target and the lists around it
  // The number the next list will get. The enumerating walk counts it up; the writing walk must
  // land on the same numbers, so code that passes over lists has to move it on by as many sites as
  // they hold.
  size_t next_site = 0;
  // A count and not a flag, since silent lists nest: each list adds one while it writes its
  // elements and takes it off after.
  int silent = 0;  // inside a list that is written as it is: no sites
  std::vector<std::string> path;
  // The record being walked: its address, from which a field's offset is taken, and how many of
  // its fields have been met.
  struct Level {
    std::type_index type;
    const char* base;
    size_t index;
  };
  std::vector<Level> levels;

  // While enumerating, Parts::sites is still empty, so the list being built is read instead.
  const std::vector<ListSite>& sites() const { return found ? *found : parts->sites; }
};

// Serves both passes: with WalkState::found set it records sites, and without it writes bytes. A
// public call operator receives each field from a record's visit, value picks the way to write it
// by type, and list opens a site and decides whether to copy, enter or lengthen the list. The
// Walker itself holds nothing but references, so all progress is in the WalkState, which can be
// copied for a trial walk.
class Walker {
 public:
  Walker(Sink& out, WalkState& s) : out_(out), s_(s) {}

  template <class T>
  void operator()(T& f) {
    field(f, PlainForm{});
  }
  template <class T, class Form>
  void operator()(T& f, const Form& form) {
    field(f, form);
  }

  // A record's fields, each with its name.
  template <class T>
  void walk_record(T& r) {
    // Pushed before the fields are visited, because field_name measures each field's offset from
    // the record on top of the stack.
    s_.levels.push_back({std::type_index(typeid(T)), reinterpret_cast<const char*>(&r), 0});
    if constexpr (std::is_same_v<T, sim::Colony>) {
      sim::visit_colony(*this, r);
    } else if constexpr (sim::CompactRecord<T>) {
      r.visit(*this);
    } else {
      sim::CompactFields<T>::visit(*this, r);
    }
    s_.levels.pop_back();
  }

  // The branches are tried in order and lists come first, so a list is counted whatever its form.
  // A record, variant or optional under a form falls through to plain and is written whole.
  template <class T, class Form>
  void value(T& f, const Form& form) {
    if constexpr (is_list<T>) {
      list(f, form);
    } else if constexpr (std::is_same_v<T, StorePart>) {
      store(f);
    } else if constexpr (std::is_same_v<T, SnapshotPart>) {
      // The lambda takes the walker as an argument because byte_string may run it twice, first on
      // a counting walker and then on this one.
      byte_string([&](auto& w) { w.snapshot_bytes(f); });
    } else if constexpr (std::is_same_v<T, NotebookPart>) {
      byte_string([&](auto& w) { w.notebook_bytes(f); });
    } else if constexpr (std::is_same_v<T, SessionPart>) {
      byte_string([&](auto& w) { w.session_bytes(f); });
    } else if constexpr (std::is_same_v<Form, PlainForm> && walkable<T>) {
      walk_record(f);
    } else if constexpr (std::is_same_v<Form, PlainForm> && VariantOf<T>::value) {
      alternatives(f, std::make_index_sequence<std::variant_size_v<T>>{});
    } else if constexpr (std::is_same_v<Form, PlainForm> && OptionalOf<T>::value) {
      using Inner = typename OptionalOf<T>::Inner;
      if constexpr (walkable<Inner> || is_list<Inner>) {
        // Inside a silent list no sites are counted, so an absent optional is written as absent
        // with no default walked for it.
        if (f || s_.silent > 0) {
          out_.w().write_presence(f.has_value());
          if (f) value(*f, form);
        } else {
          absent(Inner{}, form);
        }
      } else {
        // An optional with neither a record nor a list directly inside has nothing to enter, so
        // the codec writes presence and value together.
        plain(f, form);
      }
    } else {
      plain(f, form);
    }
    out_.settle();
  }

  // An absent value that would hold lists: one of its defaults stands in for it, present only
  // where the target lies in it, so that its lists are found and made long like the others.
  template <class T, class Form>
  void absent(T phantom, const Form& form) {
    // Enumerating: the default value is walked for its sites though the optional is recorded as
    // absent. The bytes no longer fit together, which does no harm as the enumerating pass keeps
    // none.
    if (s_.found != nullptr) {
      out_.w().write_presence(false);
      value(phantom, form);
      return;
    }
    // Writing: the default's sites are counted before the presence flag goes out, since the flag
    // depends on them. With next_site at 40 and 3 sites inside, target 41 makes the value present;
    // target 50 leaves it absent and moves next_site to 43.
    const size_t first = s_.next_site;
    const size_t count = sites_in(phantom, form);
    const bool holds = targets(first, count);
    out_.w().write_presence(holds);
    if (holds) {
      value(phantom, form);
    } else {
      s_.next_site = first + count;
    }
  }

  // A variant: the index of an alternative, then that alternative, as its codec writes them. The
  // lists of every alternative are sites, the alternatives in their order: the one the base holds
  // is walked as it is, each other through one of its defaults, written only where the target
  // lies in it. Outside the first element of a list there are no sites, and the value is written
  // as it is.
  template <class V, size_t... I>
  void alternatives(V& f, std::index_sequence<I...>) {
    // Takes the alternative's number as a type, because std::get needs it at compile time. It may
    // be called for the held alternative alone; std::get throws for another.
    const auto held = [&]<size_t K>(std::integral_constant<size_t, K>) -> auto& {
      return std::get<K>(f);
    };
    const auto phantom = [&]<size_t K>(std::integral_constant<size_t, K>) {
      return std::variant_alternative_t<K, V>{};
    };
    // Alternative K, named by its index: the value the base holds, or one of its defaults.
    const auto walk = [&]<size_t K>(std::integral_constant<size_t, K> k) {
      // The number in parentheses becomes part of the site's path, so that lists in different
      // alternatives do not share a name.
      named("(" + std::to_string(K) + ")", [&] {
        if (f.index() == K) {
          value(held(k), PlainForm{});
        } else {
          auto stand_in = phantom(k);
          value(stand_in, PlainForm{});
        }
      });
    };
    if (s_.found != nullptr || s_.silent > 0) {
      out_.w().write_variant_index(static_cast<uint32_t>(f.index()));
      const auto met = [&]<size_t K>(std::integral_constant<size_t, K> k) {
        // When silent, the held alternative alone is walked, as its bytes must follow the index
        // just written. When enumerating, each one is walked for its sites.
        if (f.index() == K || s_.silent == 0) walk(k);
      };
      (met(std::integral_constant<size_t, I>{}), ...);
      return;
    }
    // Writing: the sites of each alternative, counted as the enumeration met them, choose the
    // alternative written.
    std::array<size_t, sizeof...(I) + 1> starts{};
    // starts[k] is the first site number of alternative k. From next_site 10 with 0, 2 and 1 sites
    // inside, starts is 10, 10, 12, 13, so target 12 selects alternative 2.
    starts[0] = s_.next_site;
    const auto count = [&]<size_t K>(std::integral_constant<size_t, K> k) {
      named("(" + std::to_string(K) + ")", [&] {
        starts[K + 1] = starts[K] + (f.index() == K ? sites_in(held(k), PlainForm{})
                                                    : sites_in(phantom(k), PlainForm{}));
      });
    };
    (count(std::integral_constant<size_t, I>{}), ...);
    // The held alternative is kept unless the target lies in another one, so with the target
    // elsewhere the variant comes out as the base has it.
    size_t chosen = f.index();
    for (size_t k = 0; k < sizeof...(I); ++k) {
      if (k != f.index() && targets(starts[k], starts[k + 1] - starts[k])) chosen = k;
    }
    out_.w().write_variant_index(static_cast<uint32_t>(chosen));
    const auto written = [&]<size_t K>(std::integral_constant<size_t, K> k) {
      if (chosen != K) return;
      // Counting left next_site untouched, so it is set here to the first site of the chosen
      // alternative before its lists are numbered.
      s_.next_site = starts[K];
      walk(k);
    };
    (written(std::integral_constant<size_t, I>{}), ...);
    // Moves past the sites of the alternatives that were not written too, so that the next field
    // gets the number it had when enumerating.
    s_.next_site = starts.back();
  }

  // How many sites a walk of `v` meets, from where the walk is.
  template <class T, class Form>
  size_t sites_in(const T& v, const Form& form) {
    std::vector<ListSite> inside;
    WalkState probe = s_;
    probe.found = &inside;
    probe.unclassified = nullptr;
    // Counts from zero because open_site uses the site's number as an index into the found list,
    // which is a new, empty one here.
    probe.next_site = 0;
    CountingBody nowhere;
    SinkInto sink(nowhere);
    Walker counter(sink, probe);
    // value takes a reference it could change, and v is const.
    T copy = v;
    counter.value(copy, form);
    return inside.size();
  }
  // Whether the target is one of the `count` sites from `first`.
  bool targets(size_t first, size_t count) const {
    // The range is half open, and with a count of 0 it holds nothing.
    return s_.target && s_.target->site >= first && s_.target->site < first + count;
  }

  // A value written whole. One of a type the census cannot see into is noted: a list in it would
  // never be made long.
  template <class T, class Form>
  void plain(const T& f, const Form& form) {
    if constexpr (!is_fixed<T>() && !walkable<T>) {
      if (s_.unclassified != nullptr && s_.silent == 0) {
        s_.unclassified->push_back(path() + ": " + type_label<T>());
      }
    }
    write_value(out_.w(), f, form);
  }

  void snapshot_bytes(SnapshotPart& p) {
    out_.w().write_raw(sim::SNAPSHOT_MAGIC);
    for (size_t i = 0; i < 4; ++i) {
      // The version takes four whole bytes, lowest first, unlike the compact numbers elsewhere:
      // 0x0102 is written as 02 01 00 00.
      out_.w().write_byte(static_cast<uint8_t>(p.snapshot.version >> (8 * i)));
    }
    walk_record(p.snapshot.record);
  }
  // The notebook's blob: its schema, then the pins and the watches.
  void notebook_bytes(NotebookPart& p) {
    out_.w().write_unsigned(terminal_ui::NOTEBOOK_SCHEMA);
    // Pins and watches are not reached through a record's visit, so field_name is never asked and
    // the path names are given by hand.
    named("pins", [&] { value(p.notebook.pins, PlainForm{}); });
    named("watches", [&] { value(p.notebook.watches, PlainForm{}); });
  }
  void session_bytes(SessionPart& p) {
    // The marker, the colonies and the contact count are written in the order in which the
    // session's blob holds them; the list stands between two plain numbers.
    out_.w().write_byte(p.session.marker);
    named("dormant_colonies", [&] { value(p.session.dormant_colonies, PlainForm{}); });
    out_.w().write_unsigned(p.session.contact_count);
  }

 private:
  template <class T, class Form>
  void field(T& f, const Form& form) {
    // field_name moves the record's field index on, so it must be called once for each field, also
    // where the name goes unused.
    std::string name = field_name(&f);
    named(std::move(name), [&] { value(f, form); });
  }

  template <class Fn>
  void named(std::string name, Fn fn) {
    s_.path.push_back(std::move(name));
    fn();
    s_.path.pop_back();
  }

  std::string field_name(const void* f) {
    // No record is open, so there is no base address to measure from.
    if (s_.levels.empty()) return "?";
    WalkState::Level& level = s_.levels.back();
    // The index moves for named fields as well, so "#7" is the eighth field of its record whatever
    // the others are called.
    const size_t index = level.index++;
    // The envelope's own fields are named by their position. The level count is tested too, so
    // that this holds for the outermost record alone.
    if (s_.levels.size() == 1 && level.type == std::type_index(typeid(EnvelopeParts))) {
      return std::string(app::test::field_name(static_cast<BodyField>(index)));
    }
    // The offset and the record's type together make the key that name_field stored. A field that
    // has no entry gets its index as a name.
    const auto offset = reinterpret_cast<const char*>(f) - level.base;
    const auto it = s_.parts->names.find({level.type, offset});
    if (it != s_.parts->names.end()) return it->second;
    return "#" + std::to_string(index);
  }

  std::string path() const {
    std::string p;
    for (const std::string& part : s_.path) {
      // Parts in brackets or parentheses follow without a dot: "hours", "[0]", "x" joins to
      // hours[0].x.
      if (!p.empty() && part.front() != '[' && part.front() != '(') p += '.';
      p += part;
    }
    return p;
  }

  // A byte string whose bytes `write` walks, led by their count: counted by a walk of the same
  // state first. An enumerating walk writes nothing anyone reads, so it counts nothing.
  template <class Write>
  void byte_string(Write write) {
    if (s_.found == nullptr) {
      // The trial walk gets a copy of the state, so next_site and the path are untouched when the
      // real walk starts. If the target lies inside, both walks lengthen it, and the count written
      // covers the long list.
      WalkState copy = s_;
      CountingBody counted;
      SinkInto sink(counted);
      Walker counter(sink, copy);
      write(counter);
      out_.w().write_length(counted.size());
    } else {
      // A length keeps the order of calls the same; its value does not matter in this pass.
      out_.w().write_length(0);
    }
    write(*this);
  }

  // ---- lists ----

  // A new site for a list met outside every silent list; its index, or none when silent.
  template <class E, class EForm>
  std::optional<size_t> open_site(uint64_t bound, const E& model, const EForm& form, bool durable) {
    // Lists inside a silent list get no number in either pass, which keeps the two counts equal.
    if (s_.silent > 0) return std::nullopt;
    // The number is taken before the elements are walked, so a list has a lower number than the
    // lists inside it.
    const size_t index = s_.next_site++;
    if (s_.found != nullptr) {
      ListSite site;
      site.path = path();
      site.element = type_label<E>();
      // The innermost list still open holds this one.
      for (size_t p = index; p-- > 0;) {
        // end is 0 until close_site sets it, so the nearest earlier site with end 0 is the
        // enclosing list. With site 4 open and 5 closed, a new site 6 gets 4 as its parent.
        if ((*s_.found)[p].end == 0) {
          site.parent = p;
          break;
        }
      }
      site.bound = bound;
      if constexpr (std::is_same_v<E, char>) {
        // A text's element is one byte, so no encoding is needed to find its size.
        site.element_bytes = 1;
      } else {
        VectorBody one;
        WalkState quiet = s_;
        // With found cleared and silent set, the walk below writes the model's bytes and adds no
        // sites. The size measured is that of this one model; other elements of the list may be
        // larger or smaller.
        quiet.found = nullptr;
        quiet.silent = 1;
        SinkInto sink(one);
        Walker w(sink, quiet);
        E copy = model;
        w.element(copy, form);
        site.element_bytes = one.size();
      }
      const ElementTraits<E> t = traits_of(model, form);
      site.positioned = t.positioned;
      // A distinct case is possible if there is a number or text to vary, or failing that a
      // position to move.
      site.distinct = t.free_value || t.positioned;
      // Positions are moved only when nothing else can vary, so elements with a free number stay
      // where the base has them.
      site.spread = t.positioned && !t.free_value;
      site.durable_records = durable;
      s_.found->push_back(std::move(site));
    }
    return index;
  }
  void close_site(size_t index) {
    // The end is one past the last site inside the list, and at least index + 1, which also marks
    // the site as closed for the parent search in open_site.
    if (s_.found != nullptr) {
      (*s_.found)[index].end = std::max<size_t>(s_.next_site, index + 1);
    } else {
      // Writing: jumps over the sites inside this list, whether or not they were walked. Without
      // this a list copied whole would leave each later list with too low a number.
      s_.next_site = s_.sites()[index].end;
    }
  }
  bool is_target(size_t index) const { return s_.target && s_.target->site == index; }
  // Whether the first element is walked for the sites inside it.
  bool descends(size_t index) const {
    // When writing, a list is entered only if it encloses the target. The target itself is not
    // entered, as craft_sequence replaces its elements. With no target, on_chain is empty and is
    // not read.
    return s_.found != nullptr || (s_.target && s_.on_chain[index] && !is_target(index));
  }

 public:
  // One element: walked when it has fields, else written in its form.
  template <class E, class Form>
  void element(E& e, const Form& form) {
    // A pair is a map's entry: the key is written as it is and the value is walked, so a list
    // within a value can become a site and one within a key cannot.
    if constexpr (PairOf<E>::value) {
      write_value(out_.w(), e.first, PlainForm{});
      element(e.second, PlainForm{});
    } else if constexpr (std::is_same_v<Form, PlainForm> && (walkable<E> || is_list<E>)) {
      // A list inside a list goes through value again, where it opens a site of its own or, in a
      // silent list, none.
      value(e, form);
    } else {
      write_value(out_.w(), e, form);
    }
    out_.settle();
  }

 private:
  template <class T, class Form>
  void list(T& f, const Form& form) {
    using EF = ElementForm<Form>;
    const uint64_t bound = EF::bound(form);
    if constexpr (std::is_same_v<T, std::string>) {
      // An empty text has no letter to repeat, so the copies are then of the letter a.
      const char model = f.empty() ? 'a' : f.front();
      const auto site = open_site(bound, model, PlainForm{}, false);
      if (site && is_target(*site)) {
        craft_text(static_cast<uint8_t>(model));
      } else {
        write_value(out_.w(), f, form);
      }
      // Closed also for a text, which has no sites inside: open_site would otherwise take it for
      // the parent of the lists that follow.
      if (site) close_site(*site);
    } else if constexpr (std::is_same_v<T, ChartRing>) {
      // The ring's samples are copied into a vector so that sequence can treat them like any other
      // list; the ring is not changed.
      std::vector<ChartSample> samples = f.samples();
      sequence(samples, PlainForm{}, bound, false, ChartSample{});
    } else if constexpr (std::is_same_v<T, sim::PheromoneCells>) {
      std::vector<float> values = f.vector();
      sequence(values, PlainForm{}, bound, false, 0.0f);
    } else if constexpr (MapOf<T>::value) {
      using K = typename MapOf<T>::Key;
      using V = typename MapOf<T>::Value;
      // The entries are copied in the map's key order, and keys lose their const, which lets
      // varied change them.
      std::vector<std::pair<K, V>> entries(f.begin(), f.end());
      sequence(entries, PlainForm{}, bound, false,
               std::pair<K, V>{static_cast<K>(s_.parts->dormant_id), V{}});
    } else if constexpr (VectorOf<T>::value) {
      using E = typename VectorOf<T>::Element;
      // The vector itself is passed on without a copy. An empty default element serves as the
      // model if it has none.
      sequence(f, EF::of(form), bound, false, E{});
    } else {
      using E = typename T::value_type;
      std::vector<E> items(f.begin(), f.end());
      sequence(items, EF::of(form), bound, false, E{});
    }
  }

  // A sequence of elements (a map's as key-value pairs), its count first.
  template <class E, class EForm>
  void sequence(std::vector<E>& items, const EForm& form, uint64_t bound, bool durable,
                const E& phantom) {
    // The model is the first element held, so a lengthened list repeats real content where the
    // base has any. It refers into items or to the phantom, and both outlast this call.
    const E& model = items.empty() ? phantom : items.front();
    const auto site = open_site(bound, model, form, durable);
    if (site && is_target(*site)) {
      craft_sequence(model, form);
    } else if (site && descends(*site)) {
      // An empty list that must be entered gets one default element to hold the lists inside, and
      // the count written is 1 instead of 0.
      const bool added = items.empty();
      out_.w().write_length(items.size() + (added ? 1 : 0));
      E first = model;
      // The first element alone is walked for sites. The rest follow silently, so a list of a
      // thousand records adds the sites of one.
      named("[0]", [&] { element(first, form); });
      ++s_.silent;
      for (size_t i = added ? 0 : 1; i < items.size(); ++i) element(items[i], form);
      --s_.silent;
    } else if constexpr (std::is_same_v<E, float> && std::is_same_v<EForm, PlainForm>) {
      // The grids of every colony, most of a save's values, written as one run as the codec
      // writes them: element by element they were most of a crafted save's time.
      sim::compact_write(out_.w(), items);
      out_.settle();
    } else {
      // Neither the target nor a list around it: written as held, silently, since close_site
      // accounts for the sites inside.
      out_.w().write_length(items.size());
      ++s_.silent;
      for (E& e : items) element(e, form);
      --s_.silent;
    }
    if (site) close_site(*site);
  }

  // ---- the long list ----

  template <class E, class EForm>
  void craft_sequence(const E& model, const EForm& form) {
    const Target& t = *s_.target;
    out_.w().write_length(t.count);
    // Raised before the state is copied below, so that the walk of the single element is silent
    // too and does not take the next lists for sites.
    ++s_.silent;
    if (t.shape == ListShape::Copies) {
      VectorBody one;
      WalkState quiet = s_;
      SinkInto sink(one);
      Walker w(sink, quiet);
      E copy = model;
      w.element(copy, form);
      // The element is encoded once and its bytes are repeated, so a long list of copies costs no
      // walk for each element.
      out_.repeat(std::move(one).take(), t.count);
    } else {
      // Decided again from the model in the way the site's spread is: positions move only if there
      // is no free number or text.
      const bool spread = !traits_of(model, form).free_value;
      for (uint64_t i = 0; i < t.count; ++i) {
        E e = varied(model, i, spread, form);
        element(e, form);
      }
    }
    --s_.silent;
  }

  void craft_text(uint8_t model) {
    const Target& t = *s_.target;
    out_.w().write_length(t.count);
    if (t.shape == ListShape::Copies) {
      out_.repeat(std::vector<uint8_t>{model}, t.count);
      return;
    }
    // Letters go out in pieces of 64 KiB, which keeps memory small for a long text: 100,000
    // letters are written as 65,536 and then 34,464.
    std::vector<uint8_t> chunk(64 * 1024);
    uint64_t state = 1;
    for (uint64_t left = t.count; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      // The whole chunk is refilled even when fewer letters are left, and first(n) cuts it to
      // size.
      random_letters(chunk, state);
      out_.put(std::span<const uint8_t>(chunk).first(n));
      left -= n;
    }
  }

  // ---- causal stores ----

  static constexpr RecordTier TIERS[] = {RecordTier::Durable, RecordTier::Diagnostic,
                                         RecordTier::Frame};

  // In parentheses, so that path sets the tier directly after the store's name with no dot.
  static std::string_view tier_name(RecordTier tier) {
    return tier == RecordTier::Durable      ? "(durable records)"
           : tier == RecordTier::Diagnostic ? "(diagnostic records)"
                                            : "(frame records)";
  }

  // The tier's first record, or a record of its defaults numbered after the store's.
  static CausalRecord model_of(const StorePart& p, RecordTier tier, bool* held = nullptr) {
    for (const CausalRecord& r : p.records) {
      if (r.tier == tier) {
        if (held) *held = true;
        return r;
      }
    }
    if (held) *held = false;
    CausalRecord r;
    // The next free number is above those the store has given out, so this record can be written
    // last without breaking the ascending order.
    r.seq = p.next_seq;
    r.tier = tier;
    return r;
  }

  // Every tier's records are one list: the durable records, held for good and archived past the
  // kept ones, and the two rings, each bounded by its capacity.
  void store(StorePart& p) {
    if (s_.silent > 0) {
      write_store(p, nullptr, 0, {});
      return;
    }
    if (s_.found != nullptr) {
      for (RecordTier tier : TIERS) {
        named(std::string(tier_name(tier)), [&] {
          const CausalRecord model = model_of(p, tier);
          // open_site returns a number here because the silent case has returned above. The tier's
          // capacity is the bound, so a ring is not made longer than its own head allows.
          const auto site =
              open_site(capacity_of(p, tier), model, PlainForm{}, tier == RecordTier::Durable);
          CausalRecord first = model;
          named("[0]", [&] { element(first, PlainForm{}); });
          close_site(*site);
        });
      }
      return;
    }
    // Writing: the sites of the three tiers come one after another, each followed by those
    // inside its first record.
    const size_t first = s_.next_site;
    // The three site numbers are found by following each tier's end. If the first is 20 and the
    // ends are 24, 31 and 33, the tiers sit at 20, 24 and 31, and the store ends at 33.
    size_t tier_site[3];
    size_t at = first;
    for (size_t k = 0; k < 3; ++k) {
      tier_site[k] = at;
      at = s_.sites()[at].end;
    }
    std::optional<size_t> crafted;
    std::optional<size_t> descended;
    for (size_t k = 0; k < 3; ++k) {
      // The tiers' ranges do not overlap, so at most one of crafted and descended is set. With the
      // target outside this store both stay empty and the store is written as it is.
      if (is_target(tier_site[k])) crafted = k;
      if (s_.target && s_.on_chain[tier_site[k]] && !is_target(tier_site[k])) descended = k;
    }
    write_store(p, crafted ? &TIERS[*crafted] : nullptr,
                crafted     ? tier_site[*crafted]
                : descended ? tier_site[*descended]
                            : 0,
                descended ? std::optional(TIERS[*descended]) : std::nullopt);
    // Set last, because entering a record moves next_site, and the fields after the store must
    // start from the same number either way.
    s_.next_site = at;
  }

  static uint64_t capacity_of(const StorePart& p, RecordTier tier) {
    return tier == RecordTier::Diagnostic ? p.diagnostic_capacity
           : tier == RecordTier::Frame    ? p.frame_capacity
                                          : UINT64_MAX;
  }

  // The store with the records of `crafted` replaced by the target's, or the first record of
  // `descended` walked for the sites inside it (one of its defaults added where it has none).
  void write_store(StorePart& p, const RecordTier* crafted, size_t site,
                   std::optional<RecordTier> descended) {
    bool held = true;
    CausalRecord model;
    if (crafted || descended) model = model_of(p, crafted ? *crafted : *descended, &held);
    uint64_t next_seq = p.next_seq;
    uint64_t count = p.records.size();
    if (crafted) {
      // A model taken from the middle of the store would carry an old number; it is given the next
      // one because the crafted records are written after those kept.
      model.seq = p.next_seq;
      const uint64_t n = s_.target->count;
      count = n;
      // The records of the other tiers stay, so they count too: 5 durable and 3 diagnostic records
      // with 100 crafted durable ones give 103.
      for (const CausalRecord& r : p.records) count += r.tier != *crafted ? 1 : 0;
      // The head's next number must lie past those used. From 9, copies all carry 9 and the head
      // says 10; 100 distinct records make it 109.
      next_seq = p.next_seq + (s_.target->shape == ListShape::Copies ? 1 : n);
    } else if (descended && !held) {
      // The added default record took the store's next number, so both the count and the head move
      // on by one.
      count += 1;
      next_seq += 1;
    }
    // The head goes out before the records, which is why count and next_seq are worked out in full
    // above.
    CompactWriter& w = out_.w();
    w.write_unsigned(p.diagnostic_capacity);
    w.write_unsigned(p.frame_capacity);
    w.write_unsigned(p.diagnostic_evicted);
    w.write_unsigned(p.frame_evicted);
    w.write_unsigned(next_seq);
    w.write_length(count);
    bool first_seen = false;
    for (CausalRecord& r : p.records) {
      // The tier's own records are left out; the crafted ones that replace them follow after the
      // loop.
      if (crafted && r.tier == *crafted) continue;
      // The record is entered at its own place in the list, so the numbers stay in ascending
      // order; later records of the tier are written as they are.
      if (descended && held && !first_seen && r.tier == *descended) {
        first_seen = true;
        descend_record(r, site, *descended);
        continue;
      }
      ++s_.silent;
      element(r, PlainForm{});
      --s_.silent;
    }
    // An added record goes last, since its number is the highest in the store.
    if (descended && !held) descend_record(model, site, *descended);
    if (crafted) {
      ++s_.silent;
      const Target& t = *s_.target;
      if (t.shape == ListShape::Copies) {
        // Copies share one encoding, number included, so it is made once and repeated.
        out_.repeat(sim::to_compact_bytes(model), t.count);
      } else {
        for (uint64_t i = 0; i < t.count; ++i) {
          sim::compact_write(out_.w(), varied(model, i, false));
          out_.settle();
        }
      }
      --s_.silent;
    }
  }

  void descend_record(CausalRecord& r, size_t site, RecordTier tier) {
    // The tier's own site is not opened in this pass, so the number is set by hand to the first
    // site inside the record.
    s_.next_site = site + 1;
    named(std::string(tier_name(tier)), [&] {
      CausalRecord copy = r;
      named("[0]", [&] { element(copy, PlainForm{}); });
    });
  }

  Sink& out_;
  WalkState& s_;
};

// ---- names ----

template <class R, class F>
void name_field(FieldNames& names, const R& r, const F& f, std::string name) {
  // Offsets are measured on a sample object and hold for each object of that type. The field must
  // lie inside r itself; an address elsewhere would give an offset that field_name never asks for.
  names[{std::type_index(typeid(R)),
         reinterpret_cast<const char*>(&f) - reinterpret_cast<const char*>(&r)}] = std::move(name);
}

// The snapshot's columns by their stores' column lists, where the snapshot has them.
template <class S>
void name_snapshot(FieldNames& names, const S& s) {
#define VELMORA_NAME(field) name_field(names, s, s.field, #field);
// A column list may name columns the snapshot does not have. The requires test drops those, and it
// can do so only because this function is a template and s has a dependent type.
#define VELMORA_NAME_COLUMN(prefix, name) \
  if constexpr (requires { s.prefix##_##name; }) VELMORA_NAME(prefix##_##name)
#define VELMORA_NAME_ANT(type, name, ...) VELMORA_NAME_COLUMN(ant, name)
#define VELMORA_NAME_BROOD(type, name, ...) VELMORA_NAME_COLUMN(brood, name)
#define VELMORA_NAME_FOOD(type, name, ...) VELMORA_NAME_COLUMN(food, name)
#define VELMORA_NAME_CORPSE(type, name, ...) VELMORA_NAME_COLUMN(corpse, name)
#define VELMORA_NAME_PREDATOR(type, name, ...) VELMORA_NAME_COLUMN(predator, name)
#define VELMORA_NAME_ALATE(type, name, ...) VELMORA_NAME_COLUMN(alate, name)
  VELMORA_ANT_COLUMNS(VELMORA_NAME_ANT)
  VELMORA_BROOD_COLUMNS(VELMORA_NAME_BROOD)
  VELMORA_FOOD_COLUMNS(VELMORA_NAME_FOOD)
  VELMORA_CORPSE_COLUMNS(VELMORA_NAME_CORPSE)
  VELMORA_PREDATOR_COLUMNS(VELMORA_NAME_PREDATOR)
  VELMORA_ALATE_COLUMNS(VELMORA_NAME_ALATE)
  VELMORA_NAME(tiles)
  VELMORA_NAME(moisture)
  VELMORA_NAME(temperature)
  VELMORA_NAME(oxygen)
  VELMORA_NAME(carbon_dioxide)
  VELMORA_NAME(soil_stress)
  VELMORA_NAME(organic_load)
  VELMORA_NAME(microbial_pressure)
  VELMORA_NAME(trail_grid)
  VELMORA_NAME(alarm_grid)
  VELMORA_NAME(nest_grid)
  VELMORA_NAME(dig_marks)
  VELMORA_NAME(sand_collapse_queue)
  VELMORA_NAME(placed_upgrades)
  VELMORA_NAME(flood_flags)
  VELMORA_NAME(flood_counters)
  VELMORA_NAME(pending_tile_commands)
  VELMORA_NAME(ant_trail_deposits)
  VELMORA_NAME(ant_alarm_deposits)
  VELMORA_NAME(ant_predator_assists)
#undef VELMORA_NAME
}

FieldNames field_names() {
  FieldNames names;
  // The samples exist for their addresses alone; their values are never read.
  static const sim::SaveSnapshot snapshot;
  name_snapshot(names, snapshot);
  {
    static const sim::Colony c;
#define VELMORA_NAME(field) name_field(names, c, c.field, #field);
// The columns lie inside the colony's stores, so their offsets are taken from the colony itself
// and their names come out as "ants.x" for a column x, where the snapshot's would be ant_x.
#define VELMORA_NAME_STORE(store, name) VELMORA_NAME(store.name)
#define VELMORA_NAME_ANT_STORE(type, name, ...) VELMORA_NAME_STORE(ants, name)
#define VELMORA_NAME_BROOD_STORE(type, name, ...) VELMORA_NAME_STORE(brood, name)
#define VELMORA_NAME_ALATE_STORE(type, name, ...) VELMORA_NAME_STORE(alates, name)
    VELMORA_ANT_COLUMNS(VELMORA_NAME_ANT_STORE)
    VELMORA_BROOD_COLUMNS(VELMORA_NAME_BROOD_STORE)
    VELMORA_ALATE_COLUMNS(VELMORA_NAME_ALATE_STORE)
    VELMORA_NAME(trail)
    VELMORA_NAME(alarm)
    VELMORA_NAME(nest)
    VELMORA_NAME(foreign_trail)
    VELMORA_NAME(dig_marks)
    VELMORA_NAME(sand_collapse_queue)
    VELMORA_NAME(previous_positions)
    VELMORA_NAME(current_positions)
    VELMORA_NAME(changed_tiles)
    VELMORA_NAME(eclosion_sites)
    VELMORA_NAME(pending_tile_commands)
    VELMORA_NAME(placed_upgrades)
#undef VELMORA_NAME
  }
  {
    static const CausalRecord r;
    name_field(names, r, r.factors, "factors");
    name_field(names, r, r.causes, "causes");
    name_field(names, r, r.related, "related");
    name_field(names, r, r.origins, "origins");
    name_field(names, r, r.event_name, "event_name");
    name_field(names, r, r.facts, "facts");
  }
  {
    static const sim::PheromoneLayer p;
    name_field(names, p, p.values, "values");
    name_field(names, p, p.scratch, "scratch");
  }
  {
    static const ColonyRecord r;
    name_field(names, r, r.text, "text");
    name_field(names, r, r.bytes, "bytes");
  }
  {
    static const Charts c;
    name_field(names, c, c.hours, "hours");
    name_field(names, c, c.days, "days");
    name_field(names, c, c.months, "months");
    name_field(names, c, c.pending_days, "pending_days");
    name_field(names, c, c.pending_months, "pending_months");
  }
  {
    static const causality::CauseOrigin o;
    name_field(names, o, o.value, "value");
    static const causality::CausalFact f;
    name_field(names, f, f.key, "key");
    name_field(names, f, f.value, "value");
  }
  {
    static const ReplayLog l;
    name_field(names, l, l.commands, "commands");
    // Each record type along a path needs an entry of its own, because a field is looked up by the
    // record directly around it.
    static const records::QueuedWorldCommand q;
    name_field(names, q, q.command, "command");
    static const records::WorldCommand c;
    name_field(names, c, c.form, "form");
    static const records::WorldCommand::ReplayScenario r;
    name_field(names, r, r.payload, "payload");
  }
  {
    static const sim::WorldSetup s;
    name_field(names, s, s.rivals, "rivals");
  }
#undef VELMORA_NAME_STORE
#undef VELMORA_NAME_ANT_STORE
#undef VELMORA_NAME_BROOD_STORE
#undef VELMORA_NAME_ALATE_STORE
#undef VELMORA_NAME_COLUMN
#undef VELMORA_NAME_ANT
#undef VELMORA_NAME_BROOD
#undef VELMORA_NAME_FOOD
#undef VELMORA_NAME_CORPSE
#undef VELMORA_NAME_PREDATOR
#undef VELMORA_NAME_ALATE
  return names;
}

// ---- the base ----

// A Sandbox world with a rival asleep beside it and a food item, a corpse and a predator on the
// surface, ticked a little so that its logs and charts hold something.
Result<Runner, std::string> base_runner() {
  sim::WorldSetup setup;
  setup.world_seed = CENSUS_SEED;
  setup.primary = sim::ColonySetup{1, 1, CENSUS_SEED, 0, 0, sim::FoundingMode::Established};
  setup.rivals = {sim::ColonySetup{CENSUS_RIVAL_ID, 1, 7, 100, 40, sim::FoundingMode::Established}};
  setup.mode = sim::WorldMode::Sandbox;
  auto r = Runner::from_setup(setup, crafted_clocks());
  if (!r) return Fail{std::string("the base session cannot be set up")};
  // The rival has to be asleep in the session, or its lists and the maps keyed by its id would
  // have nothing to be modelled on.
  if (!r->ecosystem || r->ecosystem->dormant_colonies.empty()) {
    return Fail{std::string("the base session has no dormant colony")};
  }
  sim::World& w = r->world;
  // Six tiles from the entrance, on the surface row of that column, or on the entrance's row if
  // surface_row finds none.
  const auto x = static_cast<uint16_t>(w.nest_entrance.x + 6);
  const auto y = sim::surface_row(w.site.tiles, x).value_or(w.nest_entrance.y);
  // One row in each of the three stores gives their columns a first element, which the walk then
  // uses as the model. They are added before the ticks, so they pass through the simulation and
  // may change there.
  w.site.food.add(x, y, sim::ItemKind::FoodSeed);
  w.site.corpses.add(x, y, w.colony_id);
  w.site.predators.add(x, y, sim::PredatorKind::GroundBeetle);
  for (uint64_t i = 0; i < BASE_TICKS; ++i) tick_active(*r, true, true, true);
  return std::move(*r);
}

StorePart store_part(const causality::CausalStore& store) {
  StorePart p;
  p.diagnostic_capacity = store.diagnostic_capacity();
  p.frame_capacity = store.frame_capacity();
  p.diagnostic_evicted = store.diagnostic_evicted();
  p.frame_evicted = store.frame_evicted();
  p.next_seq = store.next_seq();
  // The iterator hands out pointers to the store's own records, so each is cloned to give the part
  // records that outlast the store.
  auto it = store.iter();
  while (const CausalRecord* r = it.next()) p.records.push_back(r->clone());
  return p;
}

Result<EnvelopeParts, std::string> envelope_parts(const BaseSave& base) {
  // The parts are read back from the written envelope rather than taken from the runner, so they
  // hold what a load would find in it.
  LayoutRead read = decode_native_envelope(base.envelope);
  if (read.kind != LayoutRead::Kind::Decoded || !read.envelope) {
    return Fail{std::string("the base envelope does not decode")};
  }
  NativeSaveEnvelope& env = *read.envelope;
  EnvelopeParts e;
  e.schema = env.schema;
  e.saved_at_ms = env.saved_at_ms;
  // This field, the notebook and the session are bytes within the envelope and need a second
  // decoding. A failure in any of them ends the census with the reader's own message.
  auto snapshot = sim::read_save_snapshot(env.world_snapshot);
  if (!snapshot) return Fail{"the base snapshot does not read: " + snapshot.error()};
  e.snapshot.snapshot = std::move(*snapshot);
  auto notebook = terminal_ui::Notebook::decode(env.notebook);
  if (!notebook) return Fail{"the base notebook does not read: " + notebook.error()};
  e.notebook.notebook = std::move(*notebook);
  e.replay_log = env.replay_log;
  e.causal_store = store_part(env.causal_store);
  e.causal_store_intact = env.causal_store_intact;
  for (const auto& [id, store] : env.dormant_causal_stores) {
    e.dormant_causal_stores[id] = store_part(store);
  }
  e.dormant_causal_flags = env.dormant_causal_flags;
  e.dormant_event_watermarks = env.dormant_event_watermarks;
  e.active_colony_id = env.active_colony_id;
  e.active_lineage = env.active_lineage;
  e.active_introduced = env.active_introduced;
  e.next_colony_id = env.next_colony_id;
  e.colony_records = env.colony_records;
  // A base without a session leaves the optional empty, and the walk then finds the session's
  // lists through a default one.
  if (env.ecosystem) {
    auto session = sim::EcosystemSession::decode(*env.ecosystem);
    if (!session) return Fail{"the base session does not read: " + session.error()};
    e.ecosystem = SessionPart{std::move(*session)};
  }
  e.scenario = env.scenario;
  e.chart_history = env.chart_history;
  e.dormant_chart_histories = env.dormant_chart_histories;
  return e;
}

std::vector<bool> chain_of(const std::vector<ListSite>& sites, size_t target) {
  std::vector<bool> chain(sites.size(), false);
  // Follows the parents up to the outermost list. If site 6 lies in 4 and 4 in 1, then 6, 4 and 1
  // are marked. It ends because a parent's number is always lower than its child's.
  for (std::optional<size_t> s = target; s; s = sites[*s].parent) chain[*s] = true;
  return chain;
}

template <class Body>
void walk_envelope_parts(const ListCensus::Parts& parts, WalkState& state, Body& out) {
  state.parts = &parts;
  SinkInto sink(out);
  Walker w(sink, state);
  // visit needs a mutable object. The Walker itself changes only copies of elements, which is what
  // lets one census be walked many times.
  w.walk_record(const_cast<EnvelopeParts&>(parts.envelope));
}

}  // namespace

std::string_view shape_name(ListShape shape) {
  return shape == ListShape::Copies ? "copies" : "distinct";
}

Result<ListCensus, std::string> ListCensus::make() {
  auto runner = base_runner();
  if (!runner) return Fail{runner.error()};
  terminal_ui::Notebook notebook;
  // A pin and a watch, so that both of the notebook's lists have an element to take as the model.
  terminal_ui::Notebook::add(notebook.pins, "pin colony 1");
  terminal_ui::Notebook::add(notebook.watches, "watch colony 2");
  auto base = BaseSave::from_runner(*runner, notebook);
  if (!base) return Fail{base.error()};
  // Shared, so a copy of the census refers to the same parts instead of copying the base save.
  auto parts = std::make_shared<Parts>();
  parts->base = std::move(*base);
  auto envelope = envelope_parts(parts->base);
  if (!envelope) return Fail{envelope.error()};
  parts->envelope = std::move(*envelope);
  parts->dormant_id = CENSUS_RIVAL_ID;
  // Must come before the walk, which builds the sites' paths, and from them the case names, as it
  // goes.
  parts->names = field_names();

  std::vector<ListSite> sites;
  WalkState state;
  state.found = &sites;
  state.unclassified = &parts->unclassified;
  CountingBody nowhere;
  walk_envelope_parts(*parts, state, nowhere);
  parts->sites = std::move(sites);
  for (size_t i = 0; i < parts->sites.size(); ++i) {
    const ListSite& site = parts->sites[i];
    // Each site gets a case of copies. The distinct one is added only where the elements can be
    // told apart, since it would otherwise write the same bytes.
    parts->cases.push_back({i, ListShape::Copies, site.path + "/copies"});
    if (site.distinct) parts->cases.push_back({i, ListShape::Distinct, site.path + "/distinct"});
  }
  ListCensus census;
  census.parts_ = std::move(parts);
  return census;
}

const BaseSave& ListCensus::base() const { return parts_->base; }
const std::vector<ListSite>& ListCensus::sites() const { return parts_->sites; }
const std::vector<CensusCase>& ListCensus::cases() const { return parts_->cases; }
const std::vector<std::string>& ListCensus::unclassified() const { return parts_->unclassified; }

const CensusCase* ListCensus::find(std::string_view name) const {
  for (const CensusCase& c : parts_->cases) {
    if (c.name == name) return &c;
  }
  // Null for an unknown name. A pointer returned above lasts as long as the shared parts do.
  return nullptr;
}

Result<CraftedSave, std::string> ListCensus::craft(const CensusCase& c, uint64_t count,
                                                   int level) const {
  auto body = CraftedBody::open(level);
  if (!body) return Fail{c.name + ": " + body.error()};
  WalkState state;
  // The count is taken as given and not checked against the site's bound; census_max_count gives
  // the most a caller should ask for.
  state.target = Target{c.site, c.shape, count};
  state.parts = parts_.get();
  // Worked out before the walk, which looks up each list it meets to decide whether to enter it.
  state.on_chain = chain_of(parts_->sites, c.site);
  walk_envelope_parts(*parts_, state, *body);
  return finish_crafted_save(c.name, std::move(*body));
}

std::vector<uint8_t> ListCensus::rewrite_base() const {
  VectorBody out;
  // With neither a target nor a found list, no list is lengthened and no default value is made
  // present, so this gives the base envelope as the Walker writes it.
  WalkState state;
  walk_envelope_parts(*parts_, state, out);
  return std::move(out).take();
}

uint64_t census_max_count(const ListCensus& census, const CensusCase& c) {
  const ListSite& site = census.sites()[c.site];
  // The base is counted in full and 4096 bytes are kept back, which leaves space for longer length
  // fields and for the elements added around the target.
  const uint64_t room = ENVELOPE_BYTES_MAX - census.base().envelope.size() - 4096;
  // Whichever is less: a bound of 1,000 with room for 2,500 elements gives 1,000. An element of no
  // bytes is counted as one, to avoid dividing by zero.
  return std::min(site.bound, room / std::max<uint64_t>(site.element_bytes, 1));
}

uint64_t census_test_count(const ListCensus& census, const CensusCase& c) {
  const ListSite& site = census.sites()[c.site];
  // About 2 MiB of elements: at 8 bytes each that is 262,144. An element larger than that still
  // gives a count of 1.
  const uint64_t bytes = uint64_t{2} << 20;
  const uint64_t by_bytes =
      std::max<uint64_t>(bytes / std::max<uint64_t>(site.element_bytes, 1), 1);
  return std::min(
      {census_max_count(census, c), by_bytes, velmora::test::long_test_size<uint64_t>(1000, 100)});
}

Result<FittedSave, std::string> fit_census_case(const ListCensus& census, const CensusCase& c,
                                                uint64_t max_file_bytes) {
  const uint64_t most = census_max_count(census, c);
  const uint64_t base_file = census.base().container.size();
  // The subtraction below is unsigned, so a limit under the base's size has to be turned away
  // first.
  if (max_file_bytes <= base_file) return Fail{c.name + ": the base alone fills the file"};
  const ListSite& site = census.sites()[c.site];
  // A probe of a few megabytes tells what an element costs in the file; each round aims at 97%
  // of the room by what the last one cost.
  const uint64_t probe = (uint64_t{8} << 20) / std::max<uint64_t>(site.element_bytes, 1);
  // The upper limit is raised to 1 because clamp needs it to be no less than the lower one. With
  // 8-byte elements the probe is 1,048,576 of them, if the list may be that long.
  uint64_t count = std::clamp<uint64_t>(probe, 1, std::max<uint64_t>(most, 1));
  auto save = census.craft(c, count);
  if (!save) return Fail{save.error()};
  for (int round = 0; round < 6; ++round) {
    const uint64_t file = save->file.size();
    // The cost of one element in the file, after compression. If the file did not grow, a tiny
    // cost is used instead of zero, and the next count becomes very large.
    const double per = file > base_file ? double(file - base_file) / double(count) : 1e-4;
    const double room = double(max_file_bytes - base_file) * 0.97;
    // If 1,000,000 elements added 500,000 bytes, each costs 0.5; with 10,000,000 bytes free the
    // aim is 9,700,000 and the next count 19,400,000. The cap of 1e18 keeps the conversion to an
    // integer in range.
    uint64_t next = std::min<uint64_t>(most, static_cast<uint64_t>(std::min(room / per, 1e18)));
    next = std::max<uint64_t>(next, 1);
    // Stops when the file fits and another round would add at most 2%: from 1,000 elements, a next
    // count of 1,020 or less is not worth a new save.
    if (file <= max_file_bytes && (next <= count + count / 50)) break;
    auto again = census.craft(c, next);
    // Past the 1 GiB a container may declare: back off.
    for (int back = 0; !again && back < 4; ++back) {
      // Each failed try takes off a tenth, four times at most: 1,000 goes to 900, 810, 729 and
      // 656. If the last one fails too, its error is returned.
      next = next * 9 / 10;
      again = census.craft(c, next);
    }
    if (!again) return Fail{again.error()};
    count = next;
    save = std::move(again);
  }
  // The rounds can run out while the last save is still too large, so the size is tested once more
  // before it is handed over.
  if (save->file.size() > max_file_bytes) {
    return Fail{c.name + ": no count fits a file of " + std::to_string(max_file_bytes) + " bytes"};
  }
  return FittedSave{count, std::move(*save)};
}

}  // namespace velmora::app::test
