/*
 * Models a command as nested plain structs and variants. Each verb form has its own payload
 * struct, CommandPayload joins them, and TerminalCommand wraps the result with access by tag or by
 * type. Some payloads hold a further variant, so a reader unwraps one level at a time:
 * SetupCommand, then SetupAction, then for a rival RivalAction. Defaulted equality runs through
 * all levels, which lets whole commands be compared. The static assertions tie the numbers shared
 * with the world at compile time, so a drift stops the build instead of changing what a command
 * means.
 */
#pragma once
// The parsed form of one terminal line: a tag 0 to 34 (the variant index, fixed order) and the
// payload of that tag. A command is a plain value: copied, compared, dropped. Materials,
// predators and map sizes are the world's own enumerations. The overlay and weather choices have
// one value the world lacks ("none", "natural"), so they are the command language's own types,
// and every value they share with the world is pinned to it below.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "conversion_refusal.h"
#include "core/enums.h"
#include "core/tiles.h"
#include "record_enums.h"
#include "result.h"
#include "subject.h"
#include "world_command.h"

namespace velmora::command {

// None sits at 255, away from the spans, so a span can be added after Months without renumbering
// it. ChartsCommand starts out with it.
enum class ChartSpan : uint8_t { Hours = 0, Days = 1, Months = 2, None = 255 };

enum class LegendAction : uint8_t { Toggle = 0, Show = 1, Hide = 2 };

// Values 0 to 12 are the world's overlay layers of the same number; None stands for "no
// overlay" (the world's own number for it differs). The contamination layer has no word.
enum class OverlayChoice : uint8_t {
  Moisture = 0,
  Temperature = 1,
  Oxygen = 2,
  CarbonDioxide = 3,
  SoilStress = 4,
  OrganicLoad = 5,
  MicrobialPressure = 6,
  PheromoneTrail = 7,
  PheromoneAlarm = 8,
  PheromoneNest = 9,
  Trails = 10,
  Activity = 11,
  TopologyDepth = 12,
  None = 13,
};

namespace overlay_pins {
using records::OverlayField;
// The two enums are distinct types and cannot be compared directly, so their underlying numbers
// are.
constexpr bool same(OverlayChoice c, OverlayField f) {
  return static_cast<uint8_t>(c) == static_cast<uint8_t>(f);
}
// One pin for each shared layer. If either enum is renumbered the build stops here; otherwise a
// conversion by number would quietly pick another layer.
static_assert(same(OverlayChoice::Moisture, OverlayField::Moisture));
static_assert(same(OverlayChoice::Temperature, OverlayField::Temperature));
static_assert(same(OverlayChoice::Oxygen, OverlayField::Oxygen));
static_assert(same(OverlayChoice::CarbonDioxide, OverlayField::CarbonDioxide));
static_assert(same(OverlayChoice::SoilStress, OverlayField::SoilStress));
static_assert(same(OverlayChoice::OrganicLoad, OverlayField::OrganicLoad));
static_assert(same(OverlayChoice::MicrobialPressure, OverlayField::MicrobialPressure));
static_assert(same(OverlayChoice::PheromoneTrail, OverlayField::PheromoneTrail));
static_assert(same(OverlayChoice::PheromoneAlarm, OverlayField::PheromoneAlarm));
static_assert(same(OverlayChoice::PheromoneNest, OverlayField::PheromoneNest));
static_assert(same(OverlayChoice::Trails, OverlayField::Trails));
static_assert(same(OverlayChoice::Activity, OverlayField::Activity));
static_assert(same(OverlayChoice::TopologyDepth, OverlayField::TopologyDepth));
// Contamination (no word) and the world's own None follow TopologyDepth; a new layer must be
// given a word or listed here.
static_assert(static_cast<uint8_t>(OverlayField::Contamination) == 13);
// OverlayChoice::None is 13, which on the world's side is Contamination. None therefore has to be
// mapped to 14 explicitly; a plain cast would select the contamination layer.
static_assert(static_cast<uint8_t>(OverlayField::None) == 14);
// 13 shared layers plus Contamination and None make 15. The pins above look only at names they
// know, so this count is what notices an added layer.
static_assert(sim::enum_count<OverlayField> == 15);
}  // namespace overlay_pins

enum class MarkAction : uint8_t { ExcavateRect = 0, ClearMarks = 1 };

using sim::TileMaterial;

// Natural, then the world's weather values plus one.
enum class WeatherChoice : uint8_t {
  // Natural takes 0 and pushes the world's values up by one. Rule out Natural before subtracting:
  // Rain, 3, becomes the world's 2, but 0 has no counterpart below it.
  Natural = 0,
  Clear = 1,
  Overcast = 2,
  Rain = 3,
  Wind = 4,
  Heatwave = 5,
  ColdSnap = 6,
};

namespace weather_pins {
using sim::Weather;
// The addition is done in int after promotion, so it cannot wrap at 255 and match by accident.
constexpr bool plus_one(WeatherChoice c, Weather w) {
  return static_cast<uint8_t>(c) == static_cast<uint8_t>(w) + 1;
}
// These pins check only the weathers they name; a seventh would pass them all, which is why the
// count follows.
static_assert(plus_one(WeatherChoice::Clear, Weather::Clear));
static_assert(plus_one(WeatherChoice::Overcast, Weather::Overcast));
static_assert(plus_one(WeatherChoice::Rain, Weather::Rain));
static_assert(plus_one(WeatherChoice::Wind, Weather::Wind));
static_assert(plus_one(WeatherChoice::Heatwave, Weather::Heatwave));
static_assert(plus_one(WeatherChoice::ColdSnap, Weather::ColdSnap));
static_assert(sim::enum_count<Weather> == 6);  // a new weather needs its choice
}  // namespace weather_pins

using sim::PredatorKind;

// 0 is never produced by the parser.
enum class UpgradeKind : uint8_t {
  Feeder = 1,
  Heater = 2,
  Humidifier = 3,
  TimeLapse = 4,
  Goggles = 5,
  Thermal = 6,
};

// Decides whether the coordinates of UpgradeCommand mean anything.
enum class UpgradeAction : uint8_t { Buy = 0, Place = 1 };

// Runs from less through equal to greater. There is no "not equal", so a single Comparison cannot
// exclude one value.
enum class CompareOp : uint8_t { Lt = 0, Le = 1, Eq = 2, Ge = 3, Gt = 4 };

// Shifted by one like WeatherChoice, with Seed in the place of Natural: Wetland is 4 here and 3 in
// the world. Handle Seed before subtracting.
enum class SetupBiome : uint8_t {
  Seed = 0,  // the landscape is drawn from the world seed
  Meadow = 1,
  WoodlandEdge = 2,
  SandyHeath = 3,
  Wetland = 4,
};

namespace biome_pins {
using sim::Landscape;
// Landscape is brought in by name only inside this namespace, so the pins add no such name to
// velmora::command.
constexpr bool plus_one(SetupBiome b, Landscape l) {
  return static_cast<uint8_t>(b) == static_cast<uint8_t>(l) + 1;
}
static_assert(plus_one(SetupBiome::Meadow, Landscape::Meadow));
static_assert(plus_one(SetupBiome::WoodlandEdge, Landscape::WoodlandEdge));
static_assert(plus_one(SetupBiome::SandyHeath, Landscape::SandyHeath));
static_assert(plus_one(SetupBiome::Wetland, Landscape::Wetland));
static_assert(sim::enum_count<Landscape> == 4);  // a new landscape needs its biome
}  // namespace biome_pins

using sim::MapSize;

// Watch and unwatch carry this same type, so a target from one can be compared with a target from
// the other by ==. The form counts too: an entity and one metric of that entity are different
// targets.
struct WatchTarget {
  struct Field {
    std::string field;  // canonical habitat field name
    friend bool operator==(const Field&, const Field&) = default;
  };
  struct Entity {
    Subject subject;  // always an entity subject
    friend bool operator==(const Entity&, const Entity&) = default;
  };
  struct EntityMetric {
    // Subject as a type also admits a tile or a word, and entity() returns null for those, so test
    // the pointer before using it.
    Subject subject;
    std::string metric;  // canonical metric name
    friend bool operator==(const EntityMetric&, const EntityMetric&) = default;
  };
  std::variant<Field, Entity, EntityMetric> form;
  friend bool operator==(const WatchTarget&, const WatchTarget&) = default;
};

// Number and Percent both hold a float but stay separate forms, so 20 and 20% are unequal and code
// that evaluates a query can tell them apart. Equality compares the floats by value; a NaN would
// make a command unequal to its own copy.
struct QueryValue {
  struct Number {
    float value = 0.0f;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct Text {
    std::string text;  // exactly as typed
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Percent {
    float value = 0.0f;  // the number before the sign: "20%" holds 20
    friend bool operator==(const Percent&, const Percent&) = default;
  };
  std::variant<Number, Text, Percent> form;
  friend bool operator==(const QueryValue&, const QueryValue&) = default;
};

// Either a field test or a bare tag without an operator. A test of the form "field <= 20%" is held
// as the field name, Le and a Percent of 20.
struct QueryPredicate {
  struct Comparison {
    std::string field;  // canonical snake_case field name
    CompareOp op = CompareOp::Eq;
    QueryValue value;
    friend bool operator==(const Comparison&, const Comparison&) = default;
  };
  struct KindTag {
    std::string tag;  // "alate"
    friend bool operator==(const KindTag&, const KindTag&) = default;
  };
  std::variant<Comparison, KindTag> form;
  friend bool operator==(const QueryPredicate&, const QueryPredicate&) = default;
};

// Sort, Limit and Group carry an argument; Count, Chart and Pin are empty, and the active
// alternative is their whole meaning. The empty structs still need ==, because the variant's own
// comparison requires it of each alternative.
struct PipelineStage {
  struct Sort {
    std::string field;
    friend bool operator==(const Sort&, const Sort&) = default;
  };
  struct Limit {
    // The type itself does not bar 0.
    uint32_t count = 1;
    friend bool operator==(const Limit&, const Limit&) = default;
  };
  struct Group {
    std::string field;
    friend bool operator==(const Group&, const Group&) = default;
  };
  struct Count {
    friend bool operator==(const Count&, const Count&) = default;
  };
  struct Chart {
    friend bool operator==(const Chart&, const Chart&) = default;
  };
  struct Pin {
    friend bool operator==(const Pin&, const Pin&) = default;
  };
  std::variant<Sort, Limit, Group, Count, Chart, Pin> form;
  friend bool operator==(const PipelineStage&, const PipelineStage&) = default;
};

// With no predicates nothing is filtered out. Equality compares both lists in order, so two
// queries with the same predicates in a different order are unequal, even though all predicates
// must hold either way.
struct QuerySpec {
  TargetKind family = TargetKind::Ant;
  std::vector<QueryPredicate> predicates;  // all must hold
  std::vector<PipelineStage> stages;       // applied in order
  friend bool operator==(const QuerySpec&, const QuerySpec&) = default;
};

// Predator and Hazard are aimed at a tile, Disease at a subject. Code that needs a position must
// therefore look at the form first.
struct Intervention {
  struct Predator {
    PredatorKind kind = PredatorKind::GroundBeetle;
    uint16_t x = 0;
    uint16_t y = 0;
    friend bool operator==(const Predator&, const Predator&) = default;
  };
  struct Disease {
    Subject subject;  // an ant entity subject
    friend bool operator==(const Disease&, const Disease&) = default;
  };
  struct Hazard {
    uint16_t x = 0;
    uint16_t y = 0;
    // The field could hold up to 255; the range is a rule for whoever fills it in, not one the
    // type enforces.
    uint8_t intensity = 1;  // 1 to 100
    friend bool operator==(const Hazard&, const Hazard&) = default;
  };
  std::variant<Predator, Disease, Hazard> form;
  friend bool operator==(const Intervention&, const Intervention&) = default;
};

struct ColonyAction {
  struct List {
    friend bool operator==(const List&, const List&) = default;
  };
  struct Found {
    uint64_t id = 0;
    friend bool operator==(const Found&, const Found&) = default;
  };
  struct Introduce {
    uint64_t id = 0;
    friend bool operator==(const Introduce&, const Introduce&) = default;
  };
  struct Switch {
    // Narrower than the 64-bit ids of Found and Introduce. Copying one of those into this field
    // would cut it: 4294967297 would become 1.
    uint32_t id = 0;
    friend bool operator==(const Switch&, const Switch&) = default;
  };
  struct Add {
    std::string species;  // exactly as typed
    uint16_t x = 0;
    uint16_t y = 0;
    friend bool operator==(const Add&, const Add&) = default;
  };
  std::variant<List, Found, Introduce, Switch, Add> form;
  friend bool operator==(const ColonyAction&, const ColonyAction&) = default;
};

// Stands before SetupAction because SetupAction::Rival holds it by value and needs the complete
// type.
struct RivalAction {
  struct List {
    friend bool operator==(const List&, const List&) = default;
  };
  struct Add {
    std::string species;  // exactly as typed
    uint16_t x = 0;
    uint16_t y = 0;
    friend bool operator==(const Add&, const Add&) = default;
  };
  struct Move {
    // Not bounded here by the number of rivals; check it against the list before using it as a
    // position.
    uint64_t index = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    friend bool operator==(const Move&, const Move&) = default;
  };
  struct Remove {
    uint64_t index = 0;
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  std::variant<List, Add, Move, Remove> form;
  friend bool operator==(const RivalAction&, const RivalAction&) = default;
};

// One action carries one change. Show is the first alternative, so a default-constructed action is
// Show, which has no data.
struct SetupAction {
  struct Show {
    friend bool operator==(const Show&, const Show&) = default;
  };
  struct Mode {
    bool sandbox = false;
    friend bool operator==(const Mode&, const Mode&) = default;
  };
  struct Species {
    std::string species;  // exactly as typed
    friend bool operator==(const Species&, const Species&) = default;
  };
  struct Founding {
    bool claustral = false;
    friend bool operator==(const Founding&, const Founding&) = default;
  };
  struct Pacing {
    bool quickened = false;
    friend bool operator==(const Pacing&, const Pacing&) = default;
  };
  struct Time {
    // Since 0 is taken as the marker, tick 0 cannot be expressed as an ordinary start;
    // format_setup writes it as "invented".
    uint64_t start_tick = 0;  // 0 is the invented calendar start
    friend bool operator==(const Time&, const Time&) = default;
  };
  struct Biome {
    SetupBiome biome = SetupBiome::Seed;
    friend bool operator==(const Biome&, const Biome&) = default;
  };
  struct Map {
    MapSize size = MapSize::Standard;
    friend bool operator==(const Map&, const Map&) = default;
  };
  // The seed number itself. SetupBiome::Seed is something else: a biome choice that leaves the
  // landscape to this kind of number.
  struct Seed {
    uint64_t seed = 0;
    friend bool operator==(const Seed&, const Seed&) = default;
  };
  struct Nest {
    uint16_t x = 0;
    uint16_t y = 0;
    friend bool operator==(const Nest&, const Nest&) = default;
  };
  // Adds a second level: reading a rival's species means unwrapping this form and then the form
  // inside action.
  struct Rival {
    RivalAction action;
    friend bool operator==(const Rival&, const Rival&) = default;
  };
  struct Start {
    friend bool operator==(const Start&, const Start&) = default;
  };
  struct Wizard {
    friend bool operator==(const Wizard&, const Wizard&) = default;
  };
  std::variant<Show, Mode, Species, Founding, Pacing, Time, Biome, Map, Seed, Nest, Rival, Start,
               Wizard>
      form;
  friend bool operator==(const SetupAction&, const SetupAction&) = default;
};

// One payload type per tag, in tag order.
struct InspectCommand {
  Subject subject;
  friend bool operator==(const InspectCommand&, const InspectCommand&) = default;
};
struct FollowCommand {
  Subject subject;
  friend bool operator==(const FollowCommand&, const FollowCommand&) = default;
};
struct RelocateCommand {
  Subject subject;
  uint16_t x = 0;
  uint16_t y = 0;
  friend bool operator==(const RelocateCommand&, const RelocateCommand&) = default;
};
struct ActsCommand {
  friend bool operator==(const ActsCommand&, const ActsCommand&) = default;
};
struct LogCommand {
  friend bool operator==(const LogCommand&, const LogCommand&) = default;
};
struct ChartsCommand {
  ChartSpan span = ChartSpan::None;
  friend bool operator==(const ChartsCommand&, const ChartsCommand&) = default;
};
struct QueryCommand {
  QuerySpec query;
  friend bool operator==(const QueryCommand&, const QueryCommand&) = default;
};
struct WatchCommand {
  WatchTarget target;
  friend bool operator==(const WatchCommand&, const WatchCommand&) = default;
};
// Same content as WatchCommand but a separate type, so the two get different tags and never
// compare equal.
struct UnwatchCommand {
  WatchTarget target;
  friend bool operator==(const UnwatchCommand&, const UnwatchCommand&) = default;
};
struct OverlayCommand {
  OverlayChoice choice = OverlayChoice::None;
  friend bool operator==(const OverlayCommand&, const OverlayCommand&) = default;
};
// One struct serves both actions. The corners must stay zero for ClearMarks, or two clear commands
// would compare unequal. For a rectangle, take the minimum and maximum of each axis before
// looping: 295,102 281,94 is kept with x0 = 295 and x1 = 281.
struct MarkCommand {
  MarkAction action = MarkAction::ClearMarks;
  // Corners of ExcavateRect exactly as typed (not ordered); zero for ClearMarks.
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  uint16_t x1 = 0;
  uint16_t y1 = 0;
  friend bool operator==(const MarkCommand&, const MarkCommand&) = default;
};
struct FoodCommand {
  bool insect = false;
  uint16_t x = 0;
  uint16_t y = 0;
  friend bool operator==(const FoodCommand&, const FoodCommand&) = default;
};
struct TileCommand {
  TileMaterial material = TileMaterial::Air;
  uint16_t x = 0;
  uint16_t y = 0;
  friend bool operator==(const TileCommand&, const TileCommand&) = default;
};
// A rectangle whose corners coincide covers one tile but is still not equal to a TileCommand, as
// the tags differ. The corners need ordering before use, as in MarkCommand.
struct TileRectCommand {
  TileMaterial material = TileMaterial::Air;
  uint16_t x0 = 0;  // as typed, not ordered
  uint16_t y0 = 0;
  uint16_t x1 = 0;
  uint16_t y1 = 0;
  friend bool operator==(const TileRectCommand&, const TileRectCommand&) = default;
};
struct WeatherCommand {
  WeatherChoice choice = WeatherChoice::Natural;
  friend bool operator==(const WeatherCommand&, const WeatherCommand&) = default;
};
struct IntroduceCommand {
  Intervention intervention;
  friend bool operator==(const IntroduceCommand&, const IntroduceCommand&) = default;
};
// The zero coordinates of Buy matter for equality: leftover values would make two identical
// purchases differ.
struct UpgradeCommand {
  UpgradeAction action = UpgradeAction::Buy;
  UpgradeKind kind = UpgradeKind::Feeder;
  uint16_t x = 0;  // Place only; zero for Buy
  uint16_t y = 0;
  friend bool operator==(const UpgradeCommand&, const UpgradeCommand&) = default;
};
struct StatusCommand {
  friend bool operator==(const StatusCommand&, const StatusCommand&) = default;
};
struct MinimapCommand {
  friend bool operator==(const MinimapCommand&, const MinimapCommand&) = default;
};
struct TimeCommand {
  // The type does not enforce this range, and a rate within it may still be refused by
  // to_world_command if the world cannot take it.
  float rate = 1.0f;  // finite, 0 to 64
  friend bool operator==(const TimeCommand&, const TimeCommand&) = default;
};
struct AdvanceCommand {
  uint32_t ticks = 1;  // 1 to 10,000
  friend bool operator==(const AdvanceCommand&, const AdvanceCommand&) = default;
};
struct ColonyCommand {
  ColonyAction action;
  friend bool operator==(const ColonyCommand&, const ColonyCommand&) = default;
};
struct WhyCommand {
  Subject subject;
  // Absent and empty are different: nullopt means no outcome was given, and it is unequal to an
  // empty string.
  std::optional<std::string> outcome;  // as typed
  friend bool operator==(const WhyCommand&, const WhyCommand&) = default;
};
struct ExplainCommand {
  std::string record;  // as typed; not read as a number here
  friend bool operator==(const ExplainCommand&, const ExplainCommand&) = default;
};
struct PinCommand {
  Subject subject;
  friend bool operator==(const PinCommand&, const PinCommand&) = default;
};
struct UnpinCommand {
  Subject subject;
  friend bool operator==(const UnpinCommand&, const UnpinCommand&) = default;
};
// Addresses a cause by number where PinCommand addresses a subject, so the two keep separate tags
// rather than sharing a payload.
struct PinCauseCommand {
  uint64_t cause = 1;  // at least 1
  friend bool operator==(const PinCauseCommand&, const PinCauseCommand&) = default;
};
struct UnpinCauseCommand {
  uint64_t cause = 1;
  friend bool operator==(const UnpinCauseCommand&, const UnpinCauseCommand&) = default;
};
struct HelpCommand {
  std::optional<std::string> topic;  // as typed
  friend bool operator==(const HelpCommand&, const HelpCommand&) = default;
};
struct SaveCommand {
  std::string name;  // the quoted value
  friend bool operator==(const SaveCommand&, const SaveCommand&) = default;
};
struct LoadCommand {
  std::string name;
  friend bool operator==(const LoadCommand&, const LoadCommand&) = default;
};
// Normalising the key lets different spellings of one setting compare equal, while the value
// compares by its exact text. A key without a value is possible and differs from a bare
// "settings", which has neither.
struct SettingsCommand {
  std::optional<std::string> key;    // normalised; absent only for a bare "settings"
  std::optional<std::string> value;  // exactly as typed
  friend bool operator==(const SettingsCommand&, const SettingsCommand&) = default;
};
struct SetupCommand {
  SetupAction action;
  friend bool operator==(const SetupCommand&, const SetupCommand&) = default;
};
struct LegendCommand {
  LegendAction action = LegendAction::Toggle;
  friend bool operator==(const LegendCommand&, const LegendCommand&) = default;
};
struct WikiCommand {
  std::optional<std::string> topic;  // as typed
  friend bool operator==(const WikiCommand&, const WikiCommand&) = default;
};

// Each number must equal the position of its payload in CommandPayload, because tag() casts the
// variant index straight to this enum. WhyCommand is the 23rd alternative, index 22, and Why is
// 22. Add a command at the end of both lists.
enum class CommandTag : uint8_t {
  Inspect = 0,
  Follow = 1,
  Relocate = 2,
  Acts = 3,
  Log = 4,
  Charts = 5,
  Query = 6,
  Watch = 7,
  Unwatch = 8,
  Overlay = 9,
  Mark = 10,
  Food = 11,
  Tile = 12,
  TileRect = 13,
  Weather = 14,
  Introduce = 15,
  Upgrade = 16,
  Status = 17,
  Minimap = 18,
  Time = 19,
  Advance = 20,
  Colony = 21,
  Why = 22,
  Explain = 23,
  Pin = 24,
  Unpin = 25,
  PinCause = 26,
  UnpinCause = 27,
  Help = 28,
  Save = 29,
  Load = 30,
  Settings = 31,
  Setup = 32,
  Legend = 33,
  Wiki = 34,
};

using CommandPayload =
    std::variant<InspectCommand, FollowCommand, RelocateCommand, ActsCommand, LogCommand,
                 ChartsCommand, QueryCommand, WatchCommand, UnwatchCommand, OverlayCommand,
                 MarkCommand, FoodCommand, TileCommand, TileRectCommand, WeatherCommand,
                 IntroduceCommand, UpgradeCommand, StatusCommand, MinimapCommand, TimeCommand,
                 AdvanceCommand, ColonyCommand, WhyCommand, ExplainCommand, PinCommand,
                 UnpinCommand, PinCauseCommand, UnpinCauseCommand, HelpCommand, SaveCommand,
                 LoadCommand, SettingsCommand, SetupCommand, LegendCommand, WikiCommand>;
// Tags 0 to 34 make 35. This checks the count but not the order: two swapped alternatives would
// still compile and each would answer to the other's tag.
static_assert(std::variant_size_v<CommandPayload> == 35);

// Default construction gives an InspectCommand whose subject is an ant with an empty id, since
// those are the first alternatives.
struct TerminalCommand {
  CommandPayload payload;

  // Derived on each call, so it cannot disagree with the payload. A variant left valueless by a
  // throwing assignment would give 255, which matches no tag.
  CommandTag tag() const { return static_cast<CommandTag>(payload.index()); }
  template <typename T>
  const T* get() const {
    // Null when another payload is active. The pointer leads into this command, so it must not
    // outlive it or be used after payload is assigned. T has to be one of the payload types
    // themselves; asking for Subject does not compile.
    return std::get_if<T>(&payload);
  }

  // The one canonical text of this command; parsing it gives this command back.
  std::string fmt() const;

  // The world command of a world-changing or world-addressing command; every other command, and
  // a subject or rate the world cannot take, is refused. Consults nothing but the command.
  Result<records::WorldCommand, ConversionRefusal> to_world_command() const;

  // The active alternative is compared before its content, so pinning and unpinning the same
  // subject are unequal.
  friend bool operator==(const TerminalCommand&, const TerminalCommand&) = default;
};

}  // namespace velmora::command
