#include "rpc.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <utility>

#include "json_object.h"
#include "json_writer.h"
#include "rpc_methods.h"
#include "tools.h"

namespace velmora::mcp {

Json rpc_error(int code, std::string message, Json id) {
  return json_object({{"error", json_object({{"code", code}, {"message", std::move(message)}})},
                      {"id", std::move(id)},
                      {"jsonrpc", "2.0"}});
}

Json invalid_request_error(std::string_view message, Json id) {
  return rpc_error(RPC_INVALID_REQUEST, std::string(message), std::move(id));
}

Json rpc_success(Json id, Json result) {
  return json_object({{"id", std::move(id)}, {"jsonrpc", "2.0"}, {"result", std::move(result)}});
}

namespace {

// The result of a method, or the error response when the method is not served.
std::optional<Json> dispatch(ServerState& state, const std::string& method, const Json& params) {
  if (method == "ping") return Json::object();
  if (method == "initialize") return initialize_result(params);
  if (method == "tools/list") return tools_list_result();
  if (method == "tools/call") {
    const ToolResult result = call_tool(state, params);
    try {
      return result.to_json();
    } catch (const std::bad_alloc&) {
      if (!state.call_carried_out) throw;
    }
    return reply_not_built().to_json();
  }
  return std::nullopt;
}

// The response to a request carried out whose own response could not be made.
Json carried_out_response(Json id) {
  return rpc_success(std::move(id), reply_not_built().to_json());
}

// The response to a line within the size limit.
std::optional<Json> respond_to_request(ServerState& state, const std::string& text) {
  auto parsed = parse_json_strict(text);
  if (!parsed)
    return rpc_error(RPC_PARSE_ERROR, "invalid JSON: " + describe(parsed.error()), nullptr);
  const Json& request = *parsed;
  // The method is checked before the id: a message that cannot be a request is answered even
  // without an id, since it cannot be a notification either.
  const bool is_object = request.is_object();
  const auto id_it = is_object ? request.find("id") : request.end();
  const bool has_id = is_object && id_it != request.end();
  const auto method_it = is_object ? request.find("method") : request.end();
  if (!is_object || method_it == request.end() || !method_it->is_string()) {
    return invalid_request_error("request is missing method", has_id ? *id_it : Json(nullptr));
  }
  if (!has_id) return std::nullopt;  // a notification: not answered, not run
  const auto params_it = request.find("params");
  static const Json NO_PARAMS = nullptr;
  const Json& params = params_it != request.end() ? *params_it : NO_PARAMS;
  const std::string& method = method_it->get_ref<const std::string&>();
  std::optional<Json> result;
  // Failures that input can cause are answered as values; what is left (memory running out, say)
  // still ends only the request, never the server.
  try {
    result = dispatch(state, method, params);
  } catch (const std::bad_alloc&) {
    if (state.call_carried_out) return carried_out_response(*id_it);
    return rpc_error(RPC_INTERNAL_ERROR, "internal error: out of memory", *id_it);
  } catch (const std::exception& e) {
    return rpc_error(RPC_INTERNAL_ERROR, std::string("internal error: ") + e.what(), *id_it);
  }
  if (!result) return rpc_error(RPC_METHOD_NOT_FOUND, "unsupported MCP method: " + method, *id_it);
  try {
    return rpc_success(*id_it, std::move(*result));
  } catch (const std::bad_alloc&) {
    if (!state.call_carried_out) throw;
  }
  return carried_out_response(*id_it);
}

}  // namespace

std::optional<Json> respond_to_line(ServerState& state, const InputLine& line) {
  state.call_carried_out = false;
  if (line.over_limit) return invalid_request_error("request exceeds 1 MiB", nullptr);
  // A line whose JSON alone runs memory out is answered too, without the id it may hold.
  try {
    return respond_to_request(state, line.text);
  } catch (const std::bad_alloc&) {
    return rpc_error(RPC_INTERNAL_ERROR, "internal error: out of memory", nullptr);
  }
}

Result<Unit, std::string> write_response(int fd, const Json& response, bool carried_out) {
  // The line is made whole before any of it is written. Memory running out while it is made
  // answers the request with a line small enough to make: that the call was carried out, or
  // else its internal error.
  try {
    return write_line(fd, dump_compact(response));
  } catch (const std::bad_alloc&) {
  }
  const auto id_it = response.find("id");
  Json id = id_it != response.end() ? *id_it : Json();
  if (carried_out) return write_line(fd, dump_compact(carried_out_response(std::move(id))));
  return write_line(fd, dump_compact(rpc_error(RPC_INTERNAL_ERROR, "internal error: out of memory",
                                               std::move(id))));
}

void run_line_loop(ServerState& state, LineReader& in, int out_fd) {
  for (;;) {
    auto line = in.next();
    if (!line) {
      write_diagnostic("velmora-mcp stdin error: " + line.error());
      return;
    }
    if (!line->has_value()) return;
    const auto response = respond_to_line(state, **line);
    if (!response) continue;
    if (auto written = write_response(out_fd, *response, state.call_carried_out); !written) {
      write_diagnostic("velmora-mcp stdout error: " + written.error());
      return;
    }
  }
}

}  // namespace velmora::mcp
