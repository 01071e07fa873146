#pragma once
// Carrying out one queued world command on the runner's World: the interventions act at once,
// food and dig marks wait in the World's pending tile queue for its next step, and the read-only
// kinds only check their target. Every refusal is a receipt and leaves the world as it was.

#include <cstdint>
#include <string_view>

#include "runner.h"
#include "world_command.h"

namespace velmora::app {

// Upgrade prices in observation points, by upgrade kind 1 to 6 (index 0 unused).
inline constexpr uint32_t UPGRADE_COSTS[7] = {0, 60, 120, 120, 100, 60, 60};

// The rectangle a terminal's "clear every dig mark" arrives as: it names no tile of its own and
// means every marked tile of the map.
inline constexpr records::TileRect CLEAR_ALL_MARKS{0, 0, 65535, 65535};

// The receipt of a relocation result: codes 0 to 9 refuse with their reason, 10 and above are
// success ("ant relocation applied" with the word "ant").
records::CommandReceipt relocation_receipt(uint64_t sequence, std::string_view entity_word,
                                           uint8_t code);

// Applies the command and returns its receipt, carrying the command's sequence.
records::CommandReceipt apply_world_command(Runner& runner,
                                            const records::QueuedWorldCommand& command);

}  // namespace velmora::app
