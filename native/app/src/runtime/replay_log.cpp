/*
 * Guards entry to the command log and renders its refusals. A command passes the capacity,
 * sequence and prologue checks in that order and is stored only after the last, so a refusal
 * leaves the log as it was. The error can then become debug text, with any free text quoted, or a
 * receipt with a fixed message and an outcome code. A separate mapping picks the record source for
 * a command's origin.
 */
#include "replay_log.h"

#include <cstdio>
#include <type_traits>

namespace velmora::app {

namespace {

// Merges several lambdas into one visitor for std::visit. Neither visit below has a catch-all, so
// a new alternative in ReplayError::Detail does not compile until both handle it.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A text as a quoted literal: quotes, backslashes and control characters escaped, the rest
// (UTF-8 included) as it is.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // UTF-8 lead and continuation bytes are 0x80 and up; as a signed char they would be negative,
    // pass the c < 0x20 test below and be escaped.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string ReplayError::debug_text() const {
  return std::visit(
      Overloaded{
          [](const UnsupportedSchema& e) {
            return "UnsupportedSchema(" + std::to_string(e.schema) + ")";
          },
          [](const TooManyCommands&) { return std::string("TooManyCommands"); },
          [](const SequenceNotIncreasing& e) {
            return "SequenceNotIncreasing { previous: " + std::to_string(e.previous) +
                   ", next: " + std::to_string(e.next) + " }";
          },
          [](const InvalidScenarioPrologue&) { return std::string("InvalidScenarioPrologue"); },
          [](const ScenarioTooLarge&) { return std::string("ScenarioTooLarge"); },
          [](const Decode& e) { return "Decode(" + quoted(e.text) + ")"; },
      },
      detail);
}

std::string replay_invalid_message(const ReplayError& error) {
  return "saved replay is invalid: " + error.debug_text();
}

Result<Unit, ReplayError> ReplayLog::append(records::QueuedWorldCommand command) {
  if (commands.size() >= REPLAY_COMMANDS_MAX) {
    return Fail{ReplayError{ReplayError::TooManyCommands{}}};
  }
  // An equal sequence is refused as well, while gaps are allowed: after 7, both 6 and 7 fail and 9
  // passes.
  if (!commands.empty() && commands.back().sequence >= command.sequence) {
    return Fail{ReplayError{
        ReplayError::SequenceNotIncreasing{commands.back().sequence, command.sequence}}};
  }
  // A late prologue gets this far only with a rising sequence; with an old one it has already been
  // refused as SequenceNotIncreasing.
  if (const auto* prologue = command.command.get<records::WorldCommand::ReplayScenario>()) {
    if (!commands.empty() || command.sequence != 0 ||
        command.origin != records::ORIGIN_SCENARIO_PROLOGUE) {
      return Fail{ReplayError{ReplayError::InvalidScenarioPrologue{}}};
    }
    if (prologue->payload.size() > SCENARIO_PAYLOAD_MAX) {
      return Fail{ReplayError{ReplayError::ScenarioTooLarge{}}};
    }
  }
  // The prologue pointer refers into the command, so the move must come after the payload check.
  commands.push_back(std::move(command));
  return Unit{};
}

records::CommandReceipt replay_refusal_receipt(const ReplayError& error, uint64_t sequence) {
  using records::CommandOutcome;
  const auto receipt = [&](const char* message, CommandOutcome code) {
    return records::CommandReceipt{message, sequence, code};
  };
  return std::visit(
      Overloaded{
          [&](const ReplayError::UnsupportedSchema&) {
            return receipt("replay log is not writable by this build", CommandOutcome::Unsupported);
          },
          [&](const ReplayError::TooManyCommands&) {
            return receipt("replay command limit reached", CommandOutcome::RejectedInputLimit);
          },
          [&](const ReplayError::SequenceNotIncreasing&) {
            return receipt("replay command sequence is not increasing",
                           CommandOutcome::RejectedSequence);
          },
          [&](const ReplayError::InvalidScenarioPrologue&) {
            return receipt("replay scenario context is invalid", CommandOutcome::Unsupported);
          },
          [&](const ReplayError::ScenarioTooLarge&) {
            return receipt("replay scenario context is invalid", CommandOutcome::Unsupported);
          },
          [&](const ReplayError::Decode&) {
            return receipt("replay log is not writable by this build", CommandOutcome::Unsupported);
          },
      },
      error.detail);
}

causality::RecordSource record_source_of_origin(uint8_t origin) {
  // The origin's number is not carried over: 3 and 5 share source 4, 4 becomes 5, and all others
  // fall to 0.
  switch (origin) {
    case 3:
    case 5:
      return static_cast<causality::RecordSource>(4);
    case 4:
      return static_cast<causality::RecordSource>(5);
    default:
      return static_cast<causality::RecordSource>(0);
  }
}

}  // namespace velmora::app
