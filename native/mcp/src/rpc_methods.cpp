/*
 * Builds the handshake reply, in which only the protocol version depends on the request.
 */
#include "rpc_methods.h"

#include "json_object.h"

namespace velmora::mcp {

Json initialize_result(const Json& params) {
  // The default stands when params is not an object, or when its version is absent, null or a
  // number.
  Json version = DEFAULT_PROTOCOL_VERSION;
  if (params.is_object()) {
    const auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) version = *it;
  }
  return json_object({
      {"capabilities", json_object({{"tools", json_object({{"listChanged", false}})}})},
      {"instructions",
       "Use run_command for the exact terminal grammar, then step for deterministic observation."},
      {"protocolVersion", std::move(version)},
      {"serverInfo", json_object({{"name", SERVER_NAME}, {"version", SERVER_VERSION}})},
  });
}

}  // namespace velmora::mcp
