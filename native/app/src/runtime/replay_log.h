#pragma once
// The replay log: every world command the runner applied (or tried to), in order, after an
// optional scenario prologue that records the setup the world was built from. It only grows, and
// it is saved whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "causal_record.h"
#include "result.h"
#include "world_command.h"

namespace velmora::app {

inline constexpr size_t REPLAY_COMMANDS_MAX = 1'000'000;
using records::SCENARIO_PAYLOAD_MAX;
inline constexpr uint16_t REPLAY_SCHEMA = 1;

// Why a command did not enter the log (or a saved log cannot be used). The alternative's index is
// the error's code.
struct ReplayError {
  struct UnsupportedSchema {
    uint16_t schema = 0;
    friend bool operator==(const UnsupportedSchema&, const UnsupportedSchema&) = default;
  };
  struct TooManyCommands {
    friend bool operator==(const TooManyCommands&, const TooManyCommands&) = default;
  };
  struct SequenceNotIncreasing {
    uint64_t previous = 0;
    uint64_t next = 0;
    friend bool operator==(const SequenceNotIncreasing&, const SequenceNotIncreasing&) = default;
  };
  struct InvalidScenarioPrologue {
    friend bool operator==(const InvalidScenarioPrologue&,
                           const InvalidScenarioPrologue&) = default;
  };
  struct ScenarioTooLarge {
    friend bool operator==(const ScenarioTooLarge&, const ScenarioTooLarge&) = default;
  };
  struct Decode {
    std::string text;
    friend bool operator==(const Decode&, const Decode&) = default;
  };
  using Detail = std::variant<UnsupportedSchema, TooManyCommands, SequenceNotIncreasing,
                              InvalidScenarioPrologue, ScenarioTooLarge, Decode>;
  Detail detail;

  // The structural form that command records and load messages show:
  // "SequenceNotIncreasing { previous: 7, next: 7 }", "UnsupportedSchema(2)", "TooManyCommands".
  std::string debug_text() const;
  friend bool operator==(const ReplayError&, const ReplayError&) = default;
};

struct ReplayLog {
  std::vector<records::QueuedWorldCommand> commands;  // in acceptance order
  uint64_t seed = 0;                                  // the world seed the log replays against
  uint16_t schema = REPLAY_SCHEMA;

  // Stores the command at the end, or refuses it (and stores nothing): a full log, a sequence
  // not above the last one, a prologue that is not the first entry with sequence 0 and origin 3,
  // or a prologue payload over 65,536 bytes.
  Result<Unit, ReplayError> append(records::QueuedWorldCommand command);

  friend bool operator==(const ReplayLog&, const ReplayLog&) = default;
};

// "saved replay is invalid: " and the error's debug rendering: why a load refuses a saved log.
std::string replay_invalid_message(const ReplayError& error);

// The receipt of a command the replay log refused; such a command is not applied.
records::CommandReceipt replay_refusal_receipt(const ReplayError& error, uint64_t sequence);

// The source of the causal records written for a command of this origin.
causality::RecordSource record_source_of_origin(uint8_t origin);

}  // namespace velmora::app
