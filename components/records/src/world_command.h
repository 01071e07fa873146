#pragma once
// A change or check addressed to the world, as the runner queues, logs, applies and saves it.
// Values that come from outside (a saved replay log) may hold any byte in their enumeration
// fields; whoever reads them checks the range before applying them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/enums.h"
#include "record_enums.h"
#include "subject_ref.h"

namespace velmora::records {

// One tile of the world.
struct TilePosition {
  uint16_t x = 0;
  uint16_t y = 0;
  friend bool operator==(const TilePosition&, const TilePosition&) = default;
};

// Two inclusive corners. The commands the terminal builds always hold them ordered (x0 <= x1,
// y0 <= y1); nothing checks them against the size of the world before they are applied.
struct TileRect {
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  uint16_t x1 = 0;
  uint16_t y1 = 0;
  friend bool operator==(const TileRect&, const TileRect&) = default;
};

// The kind byte of a world command: its variant index, its index in saves.
enum class WorldCommandKind : uint8_t {
  Inspect = 0,
  Follow = 1,
  RelocateAnt = 2,
  RelocateEntity = 3,
  SetTimeRate = 4,
  SetWeather = 5,
  SetOverlay = 6,
  PlaceFood = 7,
  MarkDig = 8,
  ClearDig = 9,
  SetTile = 10,
  SetTileRect = 11,
  IntroducePredator = 12,
  IntroduceDisease = 13,
  IntroduceHazard = 14,
  BuyUpgrade = 15,
  PlaceUpgrade = 16,
  ReplayScenario = 17,
  ObserveWeather = 18,
};
inline constexpr uint8_t WORLD_COMMAND_KINDS = 19;

// The operation names of the kinds, in kind order: causal event names ("command.{name}.applied")
// and saves use them.
inline constexpr std::array<std::string_view, WORLD_COMMAND_KINDS> WORLD_COMMAND_OPERATIONS = {
    "inspect",     "follow",        "relocate_ant",       "relocate_entity",   "set_time_rate",
    "set_weather", "set_overlay",   "place_food",         "mark_dig",          "clear_dig",
    "set_tile",    "set_tile_rect", "introduce_predator", "introduce_disease", "introduce_hazard",
    "buy_upgrade", "place_upgrade", "replay_scenario",    "observe_weather",
};

constexpr std::string_view operation_name(WorldCommandKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < WORLD_COMMAND_OPERATIONS.size() ? WORLD_COMMAND_OPERATIONS[i] : std::string_view{};
}

// The time-rate code of half speed; every other code is the integral rate itself.
inline constexpr uint8_t HALF_SPEED_RATE_CODE = 255;

// The most bytes the setup heading a replay log may take; a longer one is refused as its length
// is read.
inline constexpr size_t SCENARIO_PAYLOAD_MAX = 65'536;

struct WorldCommand {
  // Read-only: does the target still exist?
  struct Inspect {
    SubjectRef target;
    friend bool operator==(const Inspect&, const Inspect&) = default;
  };
  struct Follow {
    SubjectRef target;
    friend bool operator==(const Follow&, const Follow&) = default;
  };
  struct RelocateAnt {
    SubjectRef target;
    TilePosition position;
    friend bool operator==(const RelocateAnt&, const RelocateAnt&) = default;
  };
  // Brood, items and predators.
  struct RelocateEntity {
    SubjectRef target;
    TilePosition position;
    friend bool operator==(const RelocateEntity&, const RelocateEntity&) = default;
  };
  struct SetTimeRate {
    uint8_t code = 1;  // the integral rate, or HALF_SPEED_RATE_CODE
    friend bool operator==(const SetTimeRate&, const SetTimeRate&) = default;
  };
  struct SetWeather {
    std::optional<sim::Weather> weather;  // none restores natural weather (the byte 255)
    friend bool operator==(const SetWeather&, const SetWeather&) = default;
  };
  struct SetOverlay {
    OverlayField field = OverlayField::None;
    friend bool operator==(const SetOverlay&, const SetOverlay&) = default;
  };
  struct PlaceFood {
    TilePosition position;
    bool insect = false;
    friend bool operator==(const PlaceFood&, const PlaceFood&) = default;
  };
  struct MarkDig {
    TileRect rect;
    friend bool operator==(const MarkDig&, const MarkDig&) = default;
  };
  struct ClearDig {
    TileRect rect;
    friend bool operator==(const ClearDig&, const ClearDig&) = default;
  };
  struct SetTile {
    TilePosition position;
    sim::TileMaterial material = sim::TileMaterial::Air;
    friend bool operator==(const SetTile&, const SetTile&) = default;
  };
  struct SetTileRect {
    TileRect rect;
    sim::TileMaterial material = sim::TileMaterial::Air;
    friend bool operator==(const SetTileRect&, const SetTileRect&) = default;
  };
  struct IntroducePredator {
    TilePosition position;
    sim::PredatorKind kind = sim::PredatorKind::GroundBeetle;
    friend bool operator==(const IntroducePredator&, const IntroducePredator&) = default;
  };
  struct IntroduceDisease {
    SubjectRef target;  // a live ant when applied
    friend bool operator==(const IntroduceDisease&, const IntroduceDisease&) = default;
  };
  struct IntroduceHazard {
    TilePosition position;
    uint8_t intensity = 1;  // 1 to 100
    friend bool operator==(const IntroduceHazard&, const IntroduceHazard&) = default;
  };
  struct BuyUpgrade {
    uint8_t upgrade = 1;  // 1 to 6
    friend bool operator==(const BuyUpgrade&, const BuyUpgrade&) = default;
  };
  struct PlaceUpgrade {
    uint8_t upgrade = 1;
    TilePosition position;
    friend bool operator==(const PlaceUpgrade&, const PlaceUpgrade&) = default;
  };
  // The setup a logged world was built from; heads a replay log and is never applied.
  struct ReplayScenario {
    std::vector<uint8_t> payload;  // at most SCENARIO_PAYLOAD_MAX bytes
    friend bool operator==(const ReplayScenario&, const ReplayScenario&) = default;
  };
  // Observed weather of a Real world.
  struct ObserveWeather {
    sim::Weather weather = sim::Weather::Clear;
    int16_t air_temp_tenths_c = 0;
    friend bool operator==(const ObserveWeather&, const ObserveWeather&) = default;
  };

  std::variant<Inspect, Follow, RelocateAnt, RelocateEntity, SetTimeRate, SetWeather, SetOverlay,
               PlaceFood, MarkDig, ClearDig, SetTile, SetTileRect, IntroducePredator,
               IntroduceDisease, IntroduceHazard, BuyUpgrade, PlaceUpgrade, ReplayScenario,
               ObserveWeather>
      form;

  WorldCommandKind kind() const { return static_cast<WorldCommandKind>(form.index()); }
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&form);
  }

  friend bool operator==(const WorldCommand&, const WorldCommand&) = default;
};
static_assert(std::variant_size_v<decltype(WorldCommand::form)> == WORLD_COMMAND_KINDS);

// Where a queued command came from. Saved logs may carry the other values up to 5, which are
// kept as they are.
inline constexpr uint8_t ORIGIN_TERMINAL = 0;
inline constexpr uint8_t ORIGIN_SCENARIO_PROLOGUE = 3;

// One queue entry, and the same record as one replay-log entry.
struct QueuedWorldCommand {
  WorldCommand command;
  uint64_t sequence = 0;             // strictly increasing across accepted commands
  uint64_t issued_at_tick = 0;       // world tick at submission; the start tick for the prologue
  uint8_t origin = ORIGIN_TERMINAL;  // 0 to 5
  friend bool operator==(const QueuedWorldCommand&, const QueuedWorldCommand&) = default;
};

// How one command ended, with a fixed English sentence.
struct CommandReceipt {
  std::string message;
  uint64_t sequence = 0;
  CommandOutcome code = CommandOutcome::Applied;
  friend bool operator==(const CommandReceipt&, const CommandReceipt&) = default;
};

}  // namespace velmora::records
