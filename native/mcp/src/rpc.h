#pragma once
// JSON-RPC 2.0 over lines: one request per line, at most one response line per request. Lines
// that cannot be served get the error codes below; notifications (a method and no id) are
// neither answered nor run.

#include <optional>
#include <string>
#include <string_view>

#include "line_io.h"
#include "server_state.h"
#include "strict_json.h"

namespace velmora::mcp {

inline constexpr int RPC_PARSE_ERROR = -32700;
inline constexpr int RPC_INVALID_REQUEST = -32600;
inline constexpr int RPC_METHOD_NOT_FOUND = -32601;
inline constexpr int RPC_INTERNAL_ERROR = -32603;

// {"error":{"code","message"},"id","jsonrpc":"2.0"}
Json rpc_error(int code, std::string message, Json id);
// The same with RPC_INVALID_REQUEST as its code.
Json invalid_request_error(std::string_view message, Json id);
// {"id","jsonrpc":"2.0","result"}
Json rpc_success(Json id, Json result);

// The response to one input line, or nothing for a notification. Never fails: every fault of
// the line becomes an error response.
std::optional<Json> respond_to_line(ServerState& state, const InputLine& line);

// The compact line, a line feed, written in full; the system's text on failure. A response whose
// line memory cannot hold is written as its request's internal error, "internal error: out of
// memory", or, when the request was `carried_out` (ServerState::call_carried_out), as a success
// that says so (reply_not_built).
Result<Unit, std::string> write_response(int fd, const Json& response, bool carried_out = false);

// Serves lines from `in` until the end of input, a failed or non-UTF-8 read, or a failed write;
// the last two leave a line on standard error.
void run_line_loop(ServerState& state, LineReader& in, int out_fd);

}  // namespace velmora::mcp
