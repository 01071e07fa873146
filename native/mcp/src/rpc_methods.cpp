#include "rpc_methods.h"

namespace velmora::mcp {

Json initialize_result(const Json& params) {
  Json version = DEFAULT_PROTOCOL_VERSION;
  if (params.is_object()) {
    const auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) version = *it;
  }
  return Json{
      {"capabilities", {{"tools", {{"listChanged", false}}}}},
      {"instructions",
       "Use run_command for the exact terminal grammar, then step for deterministic observation."},
      {"protocolVersion", std::move(version)},
      {"serverInfo", {{"name", SERVER_NAME}, {"version", SERVER_VERSION}}},
  };
}

}  // namespace velmora::mcp
