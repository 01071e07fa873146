#pragma once
// A whole session as the bytes of a save and back: the container of a runner and the terminal's
// notebook, and a save decoded and checked on copies, then built into a new runner that keeps of
// the old one only what a load keeps.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "load_failure.h"
#include "notebook.h"
#include "replay_log.h"
#include "result.h"
#include "runner.h"
#include "save_container.h"

namespace velmora::app {

// Why a save failed when memory ran out while it was encoded or stored: short enough to be made
// without taking memory.
inline constexpr std::string_view SAVE_OUT_OF_MEMORY = "out of memory";

// The container of the whole session, or the encoding failure's message.
Result<std::vector<uint8_t>, std::string> encode_session(const Runner& runner,
                                                         const terminal_ui::Notebook& notebook,
                                                         uint64_t envelope_limit);

// Everything a load installs, decoded and checked.
struct DecodedSave {
  NativeSaveEnvelope envelope;  // its byte views are emptied once decoded
  terminal_ui::Notebook notebook;
  sim::World world;
  std::optional<sim::EcosystemSession> ecosystem;
  ReplayLog replay_log;
  // What the load was charged for all of this: its budget's charge but for the body's room.
  uint64_t kept_bytes = 0;
};

// The failure a load reports when memory runs out while the save is decoded, before the budget
// does.
inline constexpr std::string_view DECODE_OUT_OF_MEMORY = "not enough memory to decode the save";

// The session of a container or bare envelope, every part decoded and checked within `budget`
// bytes, or why not.
Result<DecodedSave, LoadFailure> decode_save(std::span<const uint8_t> bytes,
                                             uint64_t budget = LOAD_BUDGET_BYTES);

// The runner of a loaded session, built afresh from the save beside `previous`, which it does
// not change. It publishes no frame: the first waits for the pace and calendar the load sets. Of
// `previous` it copies the time rate, the clocks, the last step's timings and the frame
// generation, which goes on rising; the named saves and the backend log stay with `previous`
// for the load to hand over. The notebook is the terminal's, not the runner's: a caller takes it
// out first.
Runner runner_from_save(DecodedSave save, const Runner& previous);

}  // namespace velmora::app
