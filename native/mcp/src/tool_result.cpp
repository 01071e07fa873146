/*
 * Turns a tool's outcome into text with an error flag and then into the JSON a client receives,
 * and reads optional count arguments.
 */
#include "tool_result.h"

#include <utility>

#include "json_object.h"
#include "json_writer.h"

namespace velmora::mcp {

Json ToolResult::to_json() const {
  Json result =
      json_object({{"content", Json::array({json_object({{"text", text}, {"type", "text"}})})}});
  if (is_error) result["isError"] = true;
  return result;
}

ToolResult tool_success(const Json& payload) { return ToolResult{dump_pretty(payload), false}; }

ToolResult tool_error(std::string message) { return ToolResult{std::move(message), true}; }

ToolResult reply_not_built() { return ToolResult{std::string(REPLY_NOT_BUILT), false}; }

Result<uint64_t, std::string> read_u64_arg(const Json& args, std::string_view key,
                                           uint64_t default_value) {
  const auto it = args.find(key);
  if (it == args.end()) return default_value;
  // This test must come before get, which converts between number types without complaint: -1
  // would turn into 18446744073709551615 and 5.5 into 5.
  if (!it->is_number_unsigned()) return Fail{std::string(key) + " must be a non-negative integer"};
  const auto value = it->get<uint64_t>();
  // 10000 passes, 10001 is refused.
  if (value > MAX_TICKS_PER_CALL) {
    return Fail{std::string(key) + " must not exceed " + std::to_string(MAX_TICKS_PER_CALL)};
  }
  return value;
}

}  // namespace velmora::mcp
