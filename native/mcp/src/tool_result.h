#pragma once
// What every tool answers, and the argument reader that several tools share.
// A failing tool is an ordinary result marked as an error, never a JSON-RPC error.

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"
#include "strict_json.h"

namespace velmora::mcp {

// {"content":[{"text","type":"text"}]} and, only on failure, "isError": true.
struct ToolResult {
  std::string text;
  bool is_error = false;
  Json to_json() const;
};

// The answer to a call that was carried out but whose reply could not be built (memory ran out
// while it was made): a success, since the call took effect.
inline constexpr std::string_view REPLY_NOT_BUILT =
    "the call was carried out, but its reply could not be built (out of memory); read the world "
    "with colony_status";
ToolResult reply_not_built();

// The payload written as the readable JSON of dump_pretty.
ToolResult tool_success(const Json& payload);
// The message itself, not JSON.
ToolResult tool_error(std::string message);

// The largest count any tool accepts in one call.
inline constexpr uint64_t MAX_TICKS_PER_CALL = 10'000;

// An optional count argument: `default_value` when `key` is absent (not tested against the
// limit), else a number the parser held as unsigned 64-bit, at most MAX_TICKS_PER_CALL. 5.0,
// 1e3, -1 and "3" are refused, since a client that sends them has not sent a count.
Result<uint64_t, std::string> read_u64_arg(const Json& args, std::string_view key,
                                           uint64_t default_value);

}  // namespace velmora::mcp
